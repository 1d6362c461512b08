#pragma once
// The chase camera and its per-vehicle configuration. The camera keeps its own list of
// tractors, `tractorArr`, indexed by the saved "SelectedVehicle", and always ends up following
// that entry: when it is created and again after every set_vehicle call. A saved number
// outside the list falls back to entry 0 (an old or tampered store must not crash the level).

#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"

namespace hm {

class GameObject;

/// On a vehicle: how far behind and how high the chase camera sits.
class CameraConfig : public Behaviour {
  public:
    float distance = 6.5f;
    float height = 2.75f;
};

enum class CameraMode { Chase, TopDown, Orbit };

class ChaseCamera : public Behaviour {
  public:
    std::vector<GameObject*> tractorArr;

    CameraMode mode = CameraMode::Chase;
    /// How quickly the camera closes on its wanted place (1/s; higher is stiffer).
    float follow_speed = 4.0f;
    float rotation_speed = 6.0f;
    /// Lowest height above the ground the camera goes.
    float ground_clearance = 0.5f;
    /// The point looked at sits this high above the target's origin.
    float look_height = 1.0f;
    float top_down_height = 22.0f;
    float orbit_speed_deg = 25.0f;
    /// A target that jumps farther than this from the wanted place (placed at level start,
    /// reset) is followed by a jump instead of a long glide.
    float snap_distance = 40.0f;
    /// Used when the target has no CameraConfig.
    float default_distance = 6.5f;
    float default_height = 2.75f;

    GameObject* target() const;
    /// Sets up for `v` (takes its configuration, jumps behind it), then follows
    /// tractorArr["SelectedVehicle"] (entry 0 when the number is outside the list; `v` when
    /// the list is empty).
    void set_vehicle(GameObject* v);
    /// Follows `t` directly, without the saved-vehicle rule.
    void set_target(GameObject* t);
    /// Chase -> TopDown -> Orbit -> Chase; returns the new mode.
    CameraMode cycle_mode();
    /// Jumps to the wanted place at once (no smoothing).
    void snap();
    /// Index into tractorArr the saved vehicle number leads to (with the fallback), or -1
    /// for an empty list.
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
};

} // namespace hm
