#pragma once
// Rigidbodies: an object that the simulation moves (dynamic) or that scripts move and that
// pushes dynamic bodies out of its way (kinematic). Its shape is the union of the solid
// (non-trigger) colliders that belong to it: its own and its children's.

#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/component.hpp"

namespace hm {

namespace physics_detail {
struct Access;
struct World;
} // namespace physics_detail

class PhysicsSystem;

enum class ForceMode : uint8_t {
    Force,          ///< newtons, applied over the step
    Impulse,        ///< newton-seconds, applied at once
    VelocityChange, ///< metres per second, mass ignored
    Acceleration,   ///< metres per second squared, mass ignored
};

class Rigidbody : public Component {
  public:
    ~Rigidbody() override;

    float mass = 1.0f;
    /// Moved by scripts (position, move_position) instead of by forces.
    bool is_kinematic = false;
    bool use_gravity = true;
    /// Linear and angular damping, 0..1 per second.
    float drag = 0.0f;
    float angular_drag = 0.05f;
    /// Keeps the body upright (no rotation from contacts or forces).
    bool freeze_rotation = false;

    glm::vec3 velocity() const;
    void set_velocity(const glm::vec3& v);
    glm::vec3 angular_velocity() const;
    void set_angular_velocity(const glm::vec3& w);
    void add_force(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void add_torque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    /// Moves the body to `p` at the next physics step (kinematic bodies sweep there, dynamic
    /// ones are placed there).
    void move_position(const glm::vec3& p);
    void move_rotation(const glm::quat& q);
    /// True while it is registered with a physics world.
    bool registered() const { return body_ != nullptr; }

  protected:
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

  private:
    void* body_ = nullptr; ///< the world's record of this body while registered
    friend class PhysicsSystem;
    friend struct physics_detail::Access;
};

} // namespace hm
