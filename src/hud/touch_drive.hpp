#pragma once
// On-screen driving for mouse and touch, with controls the player can place.

#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"
#include "platform/input/input.hpp"

namespace hud {

/// On-screen driving for mouse and touch: a pad (right and left steer, up is gas, down
/// reverses) and a brake button, feeding the drive input while pointers are held on them: a
/// finger on the pad and another on the brake steer and brake at once.
/// In the placing mode a control follows the pointer that grabbed it and is saved where it
/// is dropped ("game.hud.<name>.x" and ".y").
class TouchDrive : public hm::Component {
  public:
    hm::GameObject* pad = nullptr;
    hm::GameObject* brake = nullptr;
    bool placing = false;
    /// Inside the pad, this share of its half size around the centre does nothing.
    float dead_zone = 0.12f;

    /// The pointer's drive input from the pad and brake rects (window pixels), or nullopt when
    /// the pointer is on neither. Exposed for tests.
    static std::optional<hm::DriveInput> drive_from(glm::vec2 pointer, const glm::vec4* pad_rect,
                                                    const glm::vec4* brake_rect, float dead_zone);

    /// Loads the saved places (call once the controls exist).
    void load_places();

  protected:
    void on_update() override;
    void on_disable() override;

  private:
    glm::ivec2 checked_window_{0, 0}; ///< the window size the controls were last kept inside
    void drag();
    /// The drive of every finger held on the pad or the brake together; nullopt when none is.
    std::optional<hm::DriveInput> fingers_drive();
    void keep_on_screen(hm::GameObject& control);
    bool overriding_ = false;
    hm::GameObject* dragged_ = nullptr;
    hm::PointerId grab_id_ = 0;
    glm::vec2 grab_pointer_{0.0f};
    glm::vec2 grab_anchor_{0.0f};
};

} // namespace hud
