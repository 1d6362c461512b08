#pragma once
// The vehicle controller: a Bullet raycast vehicle on the object's Rigidbody (added when the
// object has none), four wheels, rear-wheel drive, front-wheel steering. Input comes from
// hm::input().drive() (keyboard, controller, touch pad, the autopilot's override) while
// player_control is set, or from set_input otherwise. Deterministic: the same inputs at the
// fixed step give the same path on every run.

#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/component.hpp"

namespace hm {

namespace physics_detail {
struct Access;
struct World;
} // namespace physics_detail

class AudioSource;
class Rigidbody;

/// A vehicle's size and drive. The defaults are a mid-size tractor; a game describes its own
/// vehicles in its data files.
struct VehicleSpec {
    std::string name = "Tractor";
    float mass = 1800.0f;         ///< kg
    float engine_force = 5200.0f; ///< newtons at the driven wheels, full throttle
    float top_speed_kmh = 28.0f;
    float reverse_speed_kmh = 10.0f;
    float max_steer_deg = 34.0f;
    float steer_speed_deg = 90.0f; ///< how fast the wheels turn toward the wanted angle
    float brake_force = 90.0f;     ///< wheel brake per wheel (Bullet units)
    float rolling_brake = 8.0f;    ///< brake that slows the tractor with no throttle
    float wheel_radius = 0.55f;    ///< rear (driven) wheels
    float front_wheel_radius = 0.4f;
    glm::vec3 body_size{1.9f, 1.4f, 3.6f}; ///< width, height, length of the chassis box
    float ride_height = 1.278f; ///< height of the object's origin above the ground at rest
    float wheel_base = 2.3f;
    float track_width = 1.7f;
    float suspension_rest = 0.3f;
    float suspension_stiffness = 30.0f;
    float suspension_damping = 4.4f;
    float suspension_compression = 2.3f;
    float friction_slip = 2.2f;
    float roll_influence = 0.1f;
};

class VehicleController : public Component {
  public:
    VehicleController();
    explicit VehicleController(VehicleSpec vehicle_spec);
    ~VehicleController() override;

    VehicleSpec spec;
    /// Reads hm::input().drive() each step when set; otherwise the values of set_input.
    bool player_control = true;
    /// Optional engine sound. Its pitch and loudness follow the speed and the throttle: the
    /// engine labours as the tractor pulls away, settles at a steady speed and drops back to
    /// idle when the pedal is let go.
    AudioSource* engine_sound = nullptr;
    float idle_pitch = 0.7f;
    float full_pitch = 1.6f;
    float idle_volume = 0.2f;
    float full_volume = 0.5f;

    /// The engine sound's pitch and volume at a speed (0..1 of the top speed) and a throttle
    /// (0..1, either way).
    float engine_pitch(float speed, float throttle) const;
    float engine_volume(float speed, float throttle) const;
    /// The throttle applied at the last step, -1..1.
    float throttle() const { return throttle_; }

    /// Throttle -1 (reverse) .. 1, steer -1 (left) .. 1 (right), brake 0..1.
    void set_input(float throttle, float steer, float brake);
    /// Signed speed along the vehicle's forward axis, km/h (negative in reverse).
    float speed_kmh() const;
    /// Current front-wheel angle in degrees (positive right).
    float steer_deg() const;
    /// Wheels touching the ground after the last step.
    int wheels_on_ground() const;
    /// Places the vehicle and stops it (velocities, steering and input cleared).
    void reset_to(const glm::vec3& pos, const glm::quat& rot);
    Rigidbody* body() const { return body_; }

    struct Drive; ///< the Bullet side, owned by the physics system's world

  protected:
    void on_create() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
    void on_physics_step() override;
    void on_update() override;

  private:
    Rigidbody* body_ = nullptr;
    float throttle_ = 0.0f;
    float steer_ = 0.0f;
    float brake_ = 0.0f;
    float steer_deg_ = 0.0f;
    Drive* drive_ = nullptr;
    friend class PhysicsSystem;
    friend struct physics_detail::Access;
};

} // namespace hm
