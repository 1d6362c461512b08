#pragma once
// The way from the implement to the field: once the level's implement is on the tractor, a
// beacon (a ring on the ground, a striped pole and a lamp) stands at the field's open side, where
// the tractor drives in, until the tractor first reaches the field. A newcomer who has just
// hitched the plough sees where to take it, not only which way.

#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/component.hpp"

namespace hm {
class GameObject;
}

namespace hud {

/// The middle of the side of a field that faces the yard (the farm's middle), `out` metres
/// beyond the soil: where the fence leaves its gap.
glm::vec2 field_entry_of(glm::vec2 center, glm::vec2 size, float out);

class FieldEntry : public hm::Component {
  public:
    std::vector<hm::GameObject*> tractors;
    /// The level's implement as mounted on each tractor (same order): active once attached.
    std::vector<hm::GameObject*> implements;
    hm::GameObject* beacon = nullptr; ///< placed at the entry, shown while it leads there
    glm::vec2 field_center{0.0f};
    glm::vec2 field_size{0.0f};

    /// Where the guidance leads now: the entry while the beacon is up, else nothing.
    std::optional<glm::vec3> target() const;
    bool reached() const { return reached_; }

  protected:
    void on_late_update() override;

  private:
    bool reached_ = false;
};

} // namespace hud
