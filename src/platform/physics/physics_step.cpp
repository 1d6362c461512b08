// The fixed step: bodies synced from their objects, the simulation stepped and written back,
// then the broad phase, the contacts and their delivery.
#include "platform/physics/physics_system.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "platform/physics/internal/physics_internal.hpp"

namespace hm {

using namespace physics_detail;

namespace {

// Switches a body between dynamic and kinematic and keeps w.dynamic_bodies in step, the count by
// which physics_step decides whether to simulate at all. Call it only on a real change, as
// sync_bodies does; a repeated call would count the body twice.
void set_kinematic(World& w, BodyRec& b, bool kinematic)
{
    btRigidBody& body = *b.body;
    b.kinematic = kinematic;
    int flags = body.getCollisionFlags();
    if (kinematic) {
        --w.dynamic_bodies;
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body.setMassProps(0.0f, btVector3(0, 0, 0));
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        // Measuring starts at the place of the switch, so the first kinematic velocity holds no
        // movement from before it.
        b.last_pos = b.rb->go().position();
    } else {
        ++w.dynamic_bodies;
        flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
        if (b.rb->use_gravity) {
            body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        }
    }
    body.setCollisionFlags(flags);
    body.setActivationState(kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    // sync_bodies tests this flag right after the call, so the rebuild happens in the same pass.
    b.shape_dirty = true;
}

// Brings the bodies into line with their components before the simulation runs: first the
// kinematic switch, then a rebuild if shape, mass or gravity changed, then the pose. Bodies that
// did not move leave the loop early.
void sync_bodies(World& w, float dt)
{
    for (auto& bp : w.bodies) {
        BodyRec& b = *bp;
        GameObject& go = b.rb->go();
        if (b.rb->is_kinematic != b.kinematic) {
            set_kinematic(w, b, b.rb->is_kinematic);
        }
        if (b.shape_dirty || (!b.kinematic && b.rb->mass != b.mass) ||
            b.rb->use_gravity != b.gravity) {
            rebuild_body(w, b);
        }
        // The version was stored at the last sync or write-back, so a difference means something
        // else has moved the object since.
        const bool moved = go.transform_version() != b.version;
        if (b.has_target_pos || b.has_target_rot) {
            if (b.has_target_pos) {
                go.set_position(b.target_pos);
            }
            if (b.has_target_rot) {
                go.set_rotation(b.target_rot);
            }
            b.has_target_pos = b.has_target_rot = false;
        } else if (!moved) {
            // A kinematic body that stayed put must report zero, not the velocity of its last
            // move.
            if (b.kinematic) {
                b.kin_velocity = glm::vec3(0.0f);
            }
            continue;
        }
        const btTransform xf = object_transform(go);
        b.body->setWorldTransform(xf);
        if (b.kinematic) {
            const glm::vec3 p = go.position();
            // Kinematic velocity comes from the distance covered: 0.1 m in a step of 0.02 s gives
            // 5 m/s. A step of zero length gives zero instead of a division by zero.
            b.kin_velocity = dt > 0.0f ? (p - b.last_pos) / dt : glm::vec3(0.0f);
            b.last_pos = p;
        } else {
            // Both poses are set so that none is left at the old place, and the body is woken
            // because a sleeping one would hang where it was put.
            b.body->setInterpolationWorldTransform(xf);
            b.body->activate(true);
        }
        if (b.in_world) {
            // The body was moved outside the simulation, so its broad-phase bounds are out of date
            // until refreshed.
            w.dynamics.updateSingleAabb(b.body.get());
        }
        b.version = go.transform_version();
    }
}

// Copies simulated poses to the objects. Kinematic bodies are led by their objects, and sleeping
// ones have not moved, so both are skipped.
void write_back(World& w)
{
    for (auto& bp : w.bodies) {
        BodyRec& b = *bp;
        if (b.kinematic || !b.body->isActive()) {
            continue;
        }
        GameObject& go = b.rb->go();
        const btTransform& xf = b.body->getWorldTransform();
        go.set_position(to_glm(xf.getOrigin()));
        go.set_rotation(to_glm(xf.getRotation()));
        // Storing the new version keeps sync_bodies from taking the simulation's own move for a
        // script's.
        b.version = go.transform_version();
    }
}

/// Whether `body` is still `go` or one of its ancestors (an ancestor may have been re-parented).
bool still_below(const GameObject& go, const GameObject& body)
{
    for (const GameObject* o = &go; o; o = o->parent()) {
        if (o == &body) {
            return true;
        }
    }
    return false;
}

// Brings the colliders that belong to rigidbodies up to date: a change of parents looks up the
// owner again, a change of transform re-reads the pose.
void refresh_movers(World& w)
{
    for (size_t i = 0; i < w.movers.size(); ++i) {
        const int idx = w.movers[i];
        ColliderRec& rec = w.slots[static_cast<size_t>(idx)];
        GameObject& go = rec.c->go();
        // parent_seen catches a new direct parent; still_below catches a change further up the
        // chain.
        if (go.parent() != rec.parent_seen || !still_below(go, rec.body->rb->go())) {
            refresh_owner(w, idx);
            // Another index may now stand at position i, so the same position is visited again. At
            // i = 0 the decrement wraps round and the loop's increment brings it back to 0, which
            // is well defined for size_t.
            if (w.slots[static_cast<size_t>(idx)].mover_index != static_cast<int>(i)) {
                --i; // it left the list (or moved); look at whatever took its place
                continue;
            }
        }
        if (go.transform_version() != rec.version) {
            const bool rebuilt = read_pose(rec);
            apply_pose(w, rec, rebuilt);
        }
    }
}

// Re-checks a share of the colliders in turns. The share is the count divided by cycle, rounded
// up, but no more than the budget: 100 colliders with cycle 8 and budget 16 check 13 a step, while
// 1000 would need 125 and get 16, so a round takes 63 steps. cycle must be at least 1, which the
// PhysicsSystem constructor sees to.
void check_share(World& w, int cycle, int budget)
{
    if (w.all.empty()) {
        return;
    }
    const size_t n =
        std::min(static_cast<size_t>(std::max(1, budget)),
                 (w.all.size() + static_cast<size_t>(cycle) - 1) / static_cast<size_t>(cycle));
    for (size_t k = 0; k < n && !w.all.empty(); ++k) {
        // Wraps the cursor at the end of the list, and also when the list has shrunk since the
        // last step.
        w.round_robin %= w.all.size();
        const int idx = w.all[w.round_robin++];
        if (needs_resync(w.slots[static_cast<size_t>(idx)])) {
            resync(w, idx);
        }
    }
}

} // namespace

// Steps the worlds that existed at the start; one added meanwhile waits for the next step. The
// size is tested again each round because a world can go away during delivery.
void PhysicsSystem::physics_step(float dt)
{
    ++impl_->steps;
    const size_t count = impl_->worlds.size();
    for (size_t wi = 0; wi < count && wi < impl_->worlds.size(); ++wi) {
        World& w = *impl_->worlds[wi];
        sync_bodies(w, dt);
        for (VehicleController* v : w.vehicles) {
            // A vehicle without a drive is tried again every step, after the bodies are synced,
            // until make_drive finds a usable body.
            if (!Access::drive_(*v)) {
                make_drive(w, *v);
            }
        }
        if (w.dynamic_bodies > 0) {
            // Zero substeps makes Bullet advance by exactly dt, with no time carried over and no
            // interpolation.
            w.dynamics.stepSimulation(dt, 0, dt);
            write_back(w);
        }
        // Runs after write_back, so the colliders are tested where this step has put them.
        // Delivery comes last, and w is not used after it, since the callbacks can change the
        // world.
        refresh_movers(w);
        size_step_lists(w);
        check_share(w, impl_->options.static_check_cycle, impl_->options.static_checks_per_step);
        find_pairs(w);
        diff_pairs(w);
        deliver(w);
    }
}

} // namespace hm
