/*
 * Ties a collider's life cycle to the physics system of its scene's engine: enabling registers it,
 * disabling removes it, and destruction is reported separately. The collider does no contact work
 * itself. Apart from enabling, each call looks the system up and does nothing when there is none.
 */
#include "platform/physics/collider.hpp"

#include "platform/core/engine.hpp"
#include "platform/physics/physics_system.hpp"
#include "platform/physics/rigidbody.hpp"

namespace hm {

namespace {
PhysicsSystem* system_of(const Component& c)
{
    return c.go().scene().engine().system<PhysicsSystem>();
}
} // namespace

Collider::~Collider()
{
    // Reached without on_destroy only when the engine is torn down without a shutdown; leave
    // the world without delivering anything.
    if (world_) {
        if (PhysicsSystem* s = system_of(*this)) {
            s->remove_collider(*this);
        }
    }
}

Rigidbody* Collider::attached_rigidbody() const
{
    // A registered collider gets the owner the system has on record; an unregistered one has no
    // record, so the object hierarchy is searched instead.
    if (registered()) {
        if (PhysicsSystem* s = system_of(*this)) {
            return s->rigidbody_of(*this);
        }
    }
    return go().get_in_parent<Rigidbody>();
}

void Collider::sync_transform()
{
    if (PhysicsSystem* s = system_of(*this)) {
        s->sync_collider(*this);
    }
}

void Collider::on_enable()
{
    PhysicsSystem::of(go().scene().engine()).add_collider(*this);
}

void Collider::on_disable()
{
    if (PhysicsSystem* s = system_of(*this)) {
        s->remove_collider(*this);
    }
}

void Collider::on_destroy()
{
    if (PhysicsSystem* s = system_of(*this)) {
        s->collider_destroyed(*this);
    }
}

} // namespace hm
