#pragma once
// The guidance lines of a field: the planned passes drawn faintly on the ground, the nearest
// one still to work lit, its neighbours numbered, the tractor's distance off it on the HUD
// ("< 0.4 m": steer left) and a marker on the headland where the next turn goes. It keeps the
// field's route plan, which the autopilot drives and the result scores against.

#include <memory>
#include <vector>

#include "missions/field_route.hpp"
#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"
#include "platform/core/handle.hpp"

class BtnsController;

namespace hm {
class Canvas;
class Material;
class Text;
} // namespace hm

namespace hud {

class FieldGuide : public hm::Component {
  public:
    /// The guide of the field being played; empty in bale levels.
    static inline hm::Handle<FieldGuide> instance;

    /// Made when the level is built, from where the tractor hitches the implement.
    route::Plan plan;
    /// The same route with a driver's margin past each pass's last patch: what the autopilot
    /// drives (made with the plan, so driving it takes nothing from the heap).
    route::Plan driven;
    route::FieldGrid grid;
    route::Implement implement;
    glm::vec2 plan_from{0.0f};
    /// The field level, 0..24: its default decides whether the lines show before the player
    /// has chosen.
    int level = 0;

    std::vector<hm::GameObject*> tractors;
    /// The level's implement as mounted on each tractor (same order).
    std::vector<hm::GameObject*> implements;
    /// The field's patches, in the field manager's order (row by row from the low corner).
    std::vector<hm::GameObject*> patches;
    /// The lines and the headland marker: shown while guidance is on.
    hm::GameObject* lines_root = nullptr;
    std::vector<hm::GameObject*> lines; ///< one per pass, in the plan's order
    hm::GameObject* headland = nullptr;
    std::shared_ptr<hm::Material> faint;
    std::shared_ptr<hm::Material> lit;
    /// The HUD's readout: its panel (shown while working with guidance on) and its text.
    hm::GameObject* readout_panel = nullptr;
    hm::Text* readout = nullptr;
    /// The pass numbers over the lit line's neighbours: left, the lit line's own (kept hidden:
    /// the tractor stands over it), right.
    std::vector<hm::Text*> numbers;
    /// The canvas the numbers stand on (window pixels to canvas units).
    hm::Canvas* canvas = nullptr;
    /// The pause dialog's switch: its caption says what it does now.
    hm::Text* switch_text = nullptr;

    /// Guidance shows without a choice of the player's on the first two field levels of each
    /// crop, where a player learns the fields.
    static bool default_on(int level);
    bool on() const { return on_; }
    /// The pause dialog's switch: turns the lines on or off and keeps the choice.
    void Toggle();
    /// A patch (index into `patches`) was worked.
    void patch_worked(size_t index);
    /// Every patch of pass k (index into the plan) has been worked.
    bool pass_done(size_t k) const { return k < todo_.size() && todo_[k] <= 0; }
    /// The pass lit now (index into the plan), -1 when every pass is worked.
    int lit_pass() const { return lit_; }
    /// The readout's text for a tractor this far right (+) or left (-) of its line.
    static void format_offset(float across, char* out, size_t size);

  protected:
    void on_start() override;
    void on_late_update() override;

  private:
    void show(bool visible);
    void light(int pass);
    void place_numbers(glm::vec2 tractor, glm::vec2 heading);
    bool on_ = false;
    int lit_ = -1;
    float shown_offset_ = 1e9f;
    std::vector<int> todo_;         ///< patches still to work, per pass
    std::vector<int> pass_of_;      ///< per patch: the pass whose line lies nearest it
    std::vector<int> order_across_; ///< passes sorted across the field
    std::vector<int> rank_;         ///< each pass's place in order_across_
};

} // namespace hud
