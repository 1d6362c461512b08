/*
 * Passes the component's calls on to its Bullet body through the record in body_, which the
 * physics system sets on registration and clears on removal. Enabling registers the body;
 * disabling or destroying removes it. Without a record, reads give zero, velocities and forces are
 * dropped, and moves go straight to the object. Kinematic bodies ignore velocities and forces too.
 */
#include "platform/physics/rigidbody.hpp"

#include "platform/core/engine.hpp"
#include "platform/physics/internal/physics_internal.hpp"

namespace hm {

using namespace physics_detail;

namespace {
// Looks the system up without adding it, so tearing down a component does not create one; the
// result can be null.
PhysicsSystem* system_of(const Component& c)
{
    return c.go().scene().engine().system<PhysicsSystem>();
}
} // namespace

Rigidbody::~Rigidbody()
{
    if (body_) {
        if (PhysicsSystem* s = system_of(*this)) {
            s->remove_body(*this);
        }
    }
}

void Rigidbody::on_enable()
{
    PhysicsSystem::of(go().scene().engine()).add_body(*this);
}

void Rigidbody::on_disable()
{
    if (PhysicsSystem* s = system_of(*this)) {
        s->remove_body(*this);
    }
}

void Rigidbody::on_destroy()
{
    // Harmless after an earlier disable, since remove_body returns when there is no record.
    on_disable();
}

glm::vec3 Rigidbody::velocity() const
{
    const auto* b = static_cast<const BodyRec*>(body_);
    if (!b) {
        return glm::vec3(0.0f);
    }
    // A kinematic body's velocity is worked out by sync_bodies from its movement; Bullet's own was
    // set to zero.
    return b->kinematic ? b->kin_velocity : to_glm(b->body->getLinearVelocity());
}

void Rigidbody::set_velocity(const glm::vec3& v)
{
    if (auto* b = static_cast<BodyRec*>(body_); b && !b->kinematic) {
        b->body->setLinearVelocity(to_bt(v));
        // Bullet does not move a sleeping body, so it has to be woken for the new velocity to
        // show.
        b->body->activate(true);
    }
}

glm::vec3 Rigidbody::angular_velocity() const
{
    const auto* b = static_cast<const BodyRec*>(body_);
    return b ? to_glm(b->body->getAngularVelocity()) : glm::vec3(0.0f);
}

void Rigidbody::set_angular_velocity(const glm::vec3& w)
{
    if (auto* b = static_cast<BodyRec*>(body_); b && !b->kinematic) {
        b->body->setAngularVelocity(to_bt(w));
        b->body->activate(true);
    }
}

void Rigidbody::add_force(const glm::vec3& force, ForceMode mode)
{
    auto* b = static_cast<BodyRec*>(body_);
    if (!b || b->kinematic) {
        return;
    }
    btRigidBody& body = *b->body;
    // Bullet stores the inverse mass; an inverse of zero gives 0 here instead of a division by
    // zero.
    const float m = body.getInvMass() > 0 ? 1.0f / body.getInvMass() : 0.0f;
    switch (mode) {
    case ForceMode::Force:
        body.applyCentralForce(to_bt(force));
        break;
    case ForceMode::Impulse:
        body.applyCentralImpulse(to_bt(force));
        break;
    case ForceMode::VelocityChange:
        body.setLinearVelocity(body.getLinearVelocity() + to_bt(force));
        break;
    case ForceMode::Acceleration:
        // Multiplying by the mass cancels it out: 2 m/s² on a body of mass 5 is applied as 10 N.
        body.applyCentralForce(to_bt(force * m));
        break;
    }
    body.activate(true);
}

void Rigidbody::add_torque(const glm::vec3& torque, ForceMode mode)
{
    auto* b = static_cast<BodyRec*>(body_);
    if (!b || b->kinematic) {
        return;
    }
    btRigidBody& body = *b->body;
    switch (mode) {
    case ForceMode::Force:
    case ForceMode::Acceleration:
        body.applyTorque(to_bt(torque));
        break;
    case ForceMode::Impulse:
    case ForceMode::VelocityChange:
        body.applyTorqueImpulse(to_bt(torque));
        break;
    }
    body.activate(true);
}

// The target waits for the next sync_bodies, so of several calls before a step the last one wins.
void Rigidbody::move_position(const glm::vec3& p)
{
    if (auto* b = static_cast<BodyRec*>(body_)) {
        b->has_target_pos = true;
        b->target_pos = p;
    } else {
        go().set_position(p);
    }
}

void Rigidbody::move_rotation(const glm::quat& q)
{
    if (auto* b = static_cast<BodyRec*>(body_)) {
        // Flagged apart from the position, so turning a body leaves its place alone.
        b->has_target_rot = true;
        b->target_rot = q;
    } else {
        go().set_rotation(q);
    }
}

} // namespace hm
