#pragma once
// The last patches of a field, lit up: once only a few are left to work (2 % of the field, at
// least three), their marks on the field turn gold with a pointer over them, and their marks
// on the minimap turn gold and filled, so a player near the end finds the strays instead of
// combing the whole field for them.

#include <memory>
#include <vector>

#include "platform/core/color.hpp"
#include "platform/core/component.hpp"

namespace hm {
class GameObject;
class Material;
} // namespace hm

namespace hud {

class MapMarks;
class Minimap;

class LastPatches : public hm::Component {
  public:
    std::vector<hm::GameObject*> patches;    ///< the field's patches, in the manager's order
    std::vector<hm::GameObject*> todo_marks; ///< the to-do mark over each, same order
    Minimap* minimap = nullptr;
    /// Pointers placed over the lit patches (as many as there are; the nearest of the
    /// tractors' first active one get them when more are lit).
    std::vector<hm::GameObject*> pointers;
    std::vector<hm::GameObject*> tractors;
    std::shared_ptr<hm::Material> lit_material;
    float pointer_height = 2.2f;
    hm::Color lit_color = hm::Color(1.0f, 0.8f, 0.1f, 1.0f); ///< their minimap marks

    /// How many patches left light up, of a field of `total`.
    static size_t lit_below(size_t total);
    /// Patch `index` was worked.
    void patch_worked(size_t index);
    /// The patches lit now (empty until few are left), in patch order.
    const std::vector<size_t>& lit() const { return lit_; }

  protected:
    void on_start() override;
    void on_late_update() override;

  private:
    void count_from_start();
    void light_up();
    void place_pointers();

    std::vector<bool> worked_;
    size_t left_ = 0;
    std::vector<size_t> lit_;
    bool on_ = false;
};

} // namespace hud
