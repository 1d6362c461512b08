#pragma once
// The chase camera and its per-vehicle configuration. The camera keeps its own list of
// tractors, `tractorArr`, and always ends up following the entry the game names through
// `selected_vehicle`: when it is created and again after every set_vehicle call. A number
// outside the list falls back to entry 0 (an old or tampered save must not crash the level).
// The player's zoom scales the configured distance and height, and a screen taller than wide
// (a phone upright) stands the chase and orbit views farther back: such a screen sees a narrow
// slice across, and the implement and the way ahead must stay in sight.

#include <functional>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"

namespace hm {

class GameObject;

/// On a vehicle: how far behind and how high the chase camera sits.
class CameraConfig : public Component {
  public:
    float distance = 6.5f;
    float height = 2.75f;
};

enum class CameraMode { Chase, TopDown, Orbit };

class ChaseCamera : public Component {
  public:
    std::vector<GameObject*> tractorArr;
    /// Which entry of tractorArr to follow, asked anew at every hand-over; unset: entry 0.
    std::function<int()> selected_vehicle;

    CameraMode mode = CameraMode::Chase;
    /// How quickly the camera closes on its wanted place (1/s; higher is stiffer).
    float follow_speed = 4.0f;
    float rotation_speed = 6.0f;
    /// Lowest height above the ground the camera goes.
    float ground_clearance = 0.5f;
    /// The point looked at sits this high above the target's origin.
    float look_height = 1.0f;
    /// High enough to see a whole field and the road to it.
    float top_down_height = 60.0f;
    /// The top-down view looks this far ahead of the target, so the way on is in view.
    float top_down_lead = 12.0f;
    float orbit_speed_deg = 25.0f;
    /// A target that jumps farther than this from the wanted place (placed at level start,
    /// reset) is followed by a jump instead of a long glide.
    float snap_distance = 40.0f;
    /// Used when the target has no CameraConfig.
    float default_distance = 6.5f;
    float default_height = 2.75f;
    /// The player's zoom: distance and height are multiplied by it (1 = as configured).
    float zoom = 1.0f;
    float min_zoom = 0.6f;
    float max_zoom = 3.0f;
    /// The most a screen taller than wide pulls the view back (it pulls by the square root of
    /// height over width, up to this).
    float max_upright_pull = 1.6f;

    GameObject* target() const;
    /// Sets up for `v` (takes its configuration, jumps behind it), then follows
    /// tractorArr[selected_vehicle()] (entry 0 when the number is outside the list; `v` when
    /// the list is empty).
    void set_vehicle(GameObject* v);
    /// Follows `t` directly, without the saved-vehicle rule.
    void set_target(GameObject* t);
    /// Chase -> TopDown -> Orbit -> Chase; returns the new mode.
    CameraMode cycle_mode();
    /// Jumps to the wanted place at once (no smoothing).
    void snap();
    /// What the screen's shape multiplies the chase and orbit distance and height by: 1 on a
    /// screen at least as wide as high.
    float upright_pull() const;
    /// Multiplies the zoom by `factor` (above 1 farther out), kept within min..max.
    void zoom_by(float factor);
    /// Index into tractorArr that selected_vehicle leads to (with the fallback), or -1 for an
    /// empty list.
    int selected_index() const;

  protected:
    void on_create() override;
    void on_late_update() override;

  private:
    void follow_selected();
    glm::vec3 wanted_position(float dt) const;
    float ground_below(const glm::vec3& p) const;
    void place(float dt, bool jump);

    Handle<GameObject> target_;
    float orbit_angle_ = 0.0f;
    /// Set once the camera has stood behind an active target: until then every frame jumps,
    /// so the first frame of a level already shows the tractor from behind.
    bool placed_ = false;
};

} // namespace hm
