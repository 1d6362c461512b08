#pragma once
// On-screen driving for mouse and touch, with controls the player can place.

#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"
#include "platform/input/input.hpp"

namespace hud {

/// On-screen driving for mouse and touch, in one of two layouts the player chooses (saved as
/// "game.hud.controls"):
/// - pedals (the default): the left thumb steers on a slider, the right thumb holds GAS or
///   BRAKE, which brakes and, once the tractor stands, reverses;
/// - pad: one square pad (sideways steers, up is gas, down reverses) and a BRAKE that only
///   brakes.
/// Each control keeps the finger that pressed it until that finger lifts, wherever it moves
/// (a thumb held at full steering that drifts past the rim still steers fully), and takes one
/// finger at a time. Full input comes before the rim, and a small dead zone round the middle
/// does nothing. In the placing mode a control follows the pointer that grabbed it and is saved
/// where it is dropped ("game.hud.<name>.x" and ".y").
class TouchDrive : public hm::Component {
  public:
    enum class Layout { Pedals = 0, Pad = 1 };

    hm::GameObject* pad = nullptr;
    hm::GameObject* brake = nullptr;
    hm::GameObject* steer = nullptr; ///< the steering slider
    hm::GameObject* gas = nullptr;
    hm::GameObject* steer_knob = nullptr;   ///< moves along the slider with the steering (optional)
    hm::GameObject* reverse_hint = nullptr; ///< BRAKE's "REV", shown with the pedals (optional)
    bool placing = false;
    /// Round the middle of the pad or the slider, this share of its half size does nothing.
    float dead_zone = 0.1f;
    /// From this share of the half size on, the input is full: a thumb need not find the rim.
    float full_at = 0.75f;

    /// The input of a point on a control's axis: `rel` is -1 .. 1 from the middle to the rims
    /// (further out counts as the rim).
    static float axis(float rel, float dead_zone, float full_at);
    /// The pad's drive input at a point (window pixels), clamped to the pad: a held finger
    /// that left it counts at its edge.
    static hm::DriveInput pad_drive(glm::vec2 pointer, const glm::vec4& pad_rect, float dead_zone,
                                    float full_at);

    /// Shows the controls of a layout and saves the choice.
    void set_layout(Layout layout);
    Layout layout() const { return layout_; }
    /// Loads the saved places and the saved layout (call once the controls exist).
    void load_places();

  protected:
    void on_update() override;
    void on_disable() override;

  private:
    /// A finger (or the mouse) on a control, from its press until it lifts.
    struct Hold {
        hm::PointerId id;
        hm::GameObject* control;
    };
    void apply_layout();
    std::vector<hm::GameObject*> controls() const;
    void drag();
    /// The drive of every finger held on a control together; nullopt when none is.
    std::optional<hm::DriveInput> fingers_drive();
    void keep_on_screen(hm::GameObject& control);
    void show_knob(float steer_value);

    Layout layout_ = Layout::Pedals;
    bool layout_loaded_ = false;
    std::vector<Hold> holds_;
    glm::ivec2 checked_window_{0, 0}; ///< the window size the controls were last kept inside
    bool overriding_ = false;
    hm::GameObject* dragged_ = nullptr;
    hm::PointerId grab_id_ = 0;
    glm::vec2 grab_pointer_{0.0f};
    glm::vec2 grab_anchor_{0.0f};
};

} // namespace hud
