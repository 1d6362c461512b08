/*
 * Keeps the register of colliders, rigidbodies and vehicles, with a World for each scene, and
 * answers queries about it. Adding a collider or rigidbody creates a record in its scene's world
 * and stores the link to it in the component; that link also makes a second add or remove do
 * nothing. Removing a collider ends its contacts and queues the exits owed for the next delivery,
 * whereas destroying one sends them at once, while the reference is still good. A World clears the
 * links as it goes, so it has to be torn down while its registered components still exist.
 */
#include "platform/physics/physics_system.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "platform/physics/internal/physics_internal.hpp"

namespace hm {

using namespace physics_detail;

// --- world --------------------------------------------------------------------------------

namespace physics_detail {

namespace {

/// Every body is a compound of its solids, so the layers are kept child by child here (a whole
/// body's broadphase filter cannot tell its implement's guard from its hull).
bool child_layers_meet(const btCollisionShape* a, const btCollisionShape* b)
{
    // A shape not built from a collider (user index -1) meets everything.
    auto layer = [](const btCollisionShape* s) {
        // The tag from build_shape holds the layer in the low 16 bits and the mask of layers it
        // meets in the high 16: 0x00030001 reads as layer 1 and mask 3.
        return s->getUserIndex() < 0 ? kLayerDefault
                                     : static_cast<uint16_t>(s->getUserIndex() & 0xFFFF);
    };
    auto meets = [](const btCollisionShape* s) {
        return s->getUserIndex() < 0 ? kLayerAll
                                     : static_cast<uint16_t>((s->getUserIndex() >> 16) & 0xFFFF);
    };
    return layers_meet(layer(a), meets(a), layer(b), meets(b));
}

} // namespace

World::World(Scene* s, const glm::vec3& gravity) : scene(s)
{
    dynamics.setGravity(to_bt(gravity));
    // These Bullet hooks are global to the process, not to this world. Each World sets the same
    // stateless function, so several worlds can exist side by side.
    gCompoundChildShapePairCallback = child_layers_meet;
    gCompoundCompoundChildShapePairCallback = child_layers_meet;
}

// Bodies and solids must leave the simulation here: slots and bodies are declared after dynamics,
// so they are freed before it, and it would be left holding dangling pointers. Drives go first,
// while the bodies they act on still exist.
World::~World()
{
    for (VehicleController* v : vehicles) {
        if (Access::drive_(*v)) {
            PhysicsSystem::destroy_drive(*this, *v);
        }
    }
    for (auto& b : bodies) {
        if (b->in_world) {
            dynamics.removeRigidBody(b->body.get());
        }
        // With the link cleared, a later remove_body for this component returns at once instead of
        // reaching into a freed world. The collider links below are reset for the same reason.
        Access::body_(*b->rb) = nullptr;
    }
    for (ColliderRec& rec : slots) {
        if (rec.solid) {
            dynamics.removeCollisionObject(rec.solid.get());
        }
        if (rec.live && rec.c) {
            Access::slot_(*rec.c) = -1;
            Access::world_(*rec.c) = nullptr;
        }
    }
    tree.clear();
}

} // namespace physics_detail

PhysicsSystem::PhysicsSystem() : PhysicsSystem(Options{}) {}

PhysicsSystem::PhysicsSystem(Options options) : impl_(std::make_unique<Impl>())
{
    impl_->options = options;
    // A cycle of 0 or less is raised to 1.
    impl_->options.static_check_cycle = std::max(1, options.static_check_cycle);
}

PhysicsSystem::~PhysicsSystem() = default;

// Creates the system with default options on first use, so an engine that needs other options must
// add its own system before anything calls this.
PhysicsSystem& PhysicsSystem::of(Engine& engine)
{
    if (PhysicsSystem* s = engine.system<PhysicsSystem>()) {
        return *s;
    }
    return engine.add_system(std::make_unique<PhysicsSystem>());
}

glm::vec3 PhysicsSystem::gravity() const
{
    return impl_->options.gravity;
}

void PhysicsSystem::set_gravity(const glm::vec3& g)
{
    impl_->options.gravity = g;
    for (auto& w : impl_->worlds) {
        w->dynamics.setGravity(to_bt(g));
        // Bullet's world setter passes over sleeping bodies and those flagged to ignore world
        // gravity, so the new value is also set on each body that uses gravity.
        for (auto& b : w->bodies) {
            if (b->rb->use_gravity && !b->kinematic) {
                b->body->setGravity(to_bt(g));
            }
        }
    }
}

uint64_t PhysicsSystem::steps() const
{
    return impl_->steps;
}

size_t PhysicsSystem::collider_count() const
{
    size_t n = 0;
    for (const auto& w : impl_->worlds) {
        n += w->all.size();
    }
    return n;
}

size_t PhysicsSystem::contact_count() const
{
    size_t n = 0;
    for (const auto& w : impl_->worlds) {
        for (const Pair& p : w->active) {
            // A pair counts once deliver has begun it. Dead pairs stay in the list until the next
            // diff_pairs, so they are left out here.
            n += (!p.dead && p.begun) ? 1 : 0;
        }
    }
    return n;
}

void PhysicsSystem::scene_unloading(Scene& scene)
{
    auto& worlds = impl_->worlds;
    for (size_t i = 0; i < worlds.size(); ++i) {
        if (worlds[i]->scene == &scene) {
            // Everything in it dies with the scene: no exits are owed to anyone.
            worlds.erase(worlds.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

// --- registration -------------------------------------------------------------------------

void PhysicsSystem::add_collider(Collider& c)
{
    // A slot of 0 or more means the collider is already registered; a second record would report
    // its contacts twice.
    if (Access::slot_(c) >= 0) {
        return;
    }
    World& w = impl_->world_for(c.go().scene());
    int idx;
    if (!w.free_slots.empty()) {
        idx = w.free_slots.back();
        w.free_slots.pop_back();
    } else {
        idx = static_cast<int>(w.slots.size());
        w.slots.emplace_back();
    }
    // Taken only after emplace_back, which may move the whole vector.
    ColliderRec& rec = w.slots[static_cast<size_t>(idx)];
    // The generation survives the reset of the record, so a reused slot can be told from its
    // earlier holder: a new slot starts at 1 and its next collider gets 2.
    const uint32_t gen = rec.gen + 1;
    rec = ColliderRec{};
    rec.gen = gen;
    rec.c = &c;
    rec.live = true;
    rec.params = read_params(c);
    rec.all_index = static_cast<int>(w.all.size());
    w.all.push_back(idx);
    Access::slot_(c) = idx;
    Access::world_(c) = &w;
    read_pose(rec);
    place(w, idx);
}

void PhysicsSystem::remove_collider(Collider& c)
{
    if (Access::slot_(c) < 0 || !Access::world_(c)) {
        return;
    }
    World& w = *static_cast<World*>(Access::world_(c));
    const int idx = Access::slot_(c);
    ColliderRec& rec = w.slots[static_cast<size_t>(idx)];
    // Its contacts end: those that began are owed an exit, delivered with the next delivery.
    for (Pair& p : w.active) {
        if (p.dead || (p.a != idx && p.b != idx)) {
            continue;
        }
        // The pair is marked rather than erased because events refer to w.active by index, and
        // this may run inside a handler. deliver and diff_pairs both skip dead pairs.
        p.dead = true;
        // No enter was delivered for this pair, so no exit is owed.
        if (!p.begun) {
            continue;
        }
        ColliderRec& ra = w.slots[static_cast<size_t>(p.a)];
        ColliderRec& rb = w.slots[static_cast<size_t>(p.b)];
        PendingExit e;
        e.a = ra.c;
        e.b = rb.c;
        // Read before unplace, while the record still names its rigidbody. Handles are kept
        // because the body's object may be gone by the time the exit is delivered.
        e.a_body = body_object(ra);
        e.b_body = body_object(rb);
        w.exits.push_back(std::move(e));
    }
    unplace(w, idx);
    remove_index(w.all, rec.all_index, w.slots, &ColliderRec::all_index);
    // The record is retired but keeps its generation for add_collider. A slot freed while handlers
    // run waits in free_later until deliver ends, so a collider added by a later handler cannot
    // take it over halfway through.
    rec.live = false;
    rec.c = nullptr;
    rec.shape.reset();
    (w.delivering ? w.free_later : w.free_slots).push_back(idx);
    Access::slot_(c) = -1;
    Access::world_(c) = nullptr;
}

void PhysicsSystem::collider_destroyed(Collider& c)
{
    // Comes first so that exits queued by this call are found by the search below. Exits from an
    // earlier removal may also be waiting, even if the collider is no longer registered.
    remove_collider(c);
    // Exits still owed to or about this collider go out now, to the other side only: this
    // side's components are being torn down.
    for (auto& w : impl_->worlds) {
        // Moved out of the queue before any handler runs, since a handler may switch off other
        // colliders and so add to w->exits. The index only advances when nothing was erased, as
        // erasing brings the next entry to the same place.
        std::vector<PendingExit> owed;
        for (size_t i = 0; i < w->exits.size();) {
            if (w->exits[i].a == &c || w->exits[i].b == &c) {
                owed.push_back(std::move(w->exits[i]));
                w->exits.erase(w->exits.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        for (PendingExit& e : owed) {
            if (e.a == &c && e.b != &c) {
                deliver_side(exit_fn, *e.b, e.b_body.get(), c);
            } else if (e.b == &c && e.a != &c) {
                deliver_side(exit_fn, *e.a, e.a_body.get(), c);
            }
        }
    }
}

void PhysicsSystem::sync_collider(Collider& c)
{
    if (Access::slot_(c) >= 0 && Access::world_(c)) {
        World& w = *static_cast<World*>(Access::world_(c));
        // Forces a rebuild of the shape too (a mesh's points may have been edited in place).
        w.slots[static_cast<size_t>(Access::slot_(c))].params.vertex_count = ~size_t{0};
        resync(w, Access::slot_(c));
    }
}

// Returns null both for an unregistered collider and for a static one, which has no rigidbody.
Rigidbody* PhysicsSystem::rigidbody_of(const Collider& c) const
{
    if (Access::slot_(c) < 0 || !Access::world_(c)) {
        return nullptr;
    }
    const World& w = *static_cast<const World*>(Access::world_(c));
    const BodyRec* b = w.slots[static_cast<size_t>(Access::slot_(c))].body;
    return b ? b->rb : nullptr;
}

void PhysicsSystem::add_body(Rigidbody& rb)
{
    if (Access::body_(rb)) {
        return;
    }
    World& w = impl_->world_for(rb.go().scene());
    auto rec = std::make_unique<BodyRec>();
    BodyRec& b = *rec;
    b.rb = &rb;
    b.world = &w;
    b.kinematic = rb.is_kinematic;
    // Bullet treats a mass of 0 as immovable, which is what a kinematic body needs. A dynamic body
    // with a mass of 0 or less gets 1 so that it still moves.
    const float mass = b.kinematic ? 0.0f : (rb.mass > 0.0f ? rb.mass : 1.0f);
    // The body starts with the empty shape as a placeholder; rebuild_body at the end works on the
    // finished record.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &b.empty, btVector3(0, 0, 0));
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setWorldTransform(object_transform(rb.go()));
    // Bullet derives a kinematic body's velocity from the change since its interpolation
    // transform. Left at the origin, a body placed at x = 10 would seem to have jumped there in
    // its first step.
    b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
    b.body->setUserIndex(kBodyTag);
    b.body->setUserPointer(&b);
    // Bullet's damping is a fraction from 0 to 1, so a drag of 3 acts as 1, which stops all
    // motion.
    b.body->setDamping(std::clamp(rb.drag, 0.0f, 1.0f), std::clamp(rb.angular_drag, 0.0f, 1.0f));
    if (rb.freeze_rotation) {
        b.body->setAngularFactor(0.0f);
    }
    if (b.kinematic) {
        b.body->setCollisionFlags(b.body->getCollisionFlags() |
                                  btCollisionObject::CF_KINEMATIC_OBJECT);
        // A kinematic body is moved from outside and must not fall asleep, or Bullet would stop
        // following its motion.
        b.body->setActivationState(DISABLE_DEACTIVATION);
    } else {
        ++w.dynamic_bodies;
    }
    if (!rb.use_gravity || b.kinematic) {
        // Without this flag Bullet would give the body the world's gravity when it is added and
        // whenever that gravity changes.
        b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    }
    b.version = rb.go().transform_version();
    b.last_pos = rb.go().position();
    b.index = static_cast<int>(w.bodies.size());
    // The pointer stays valid as w.bodies grows, because the vector moves only the unique_ptr and
    // not the record on the heap.
    Access::body_(rb) = &b;
    w.bodies.push_back(std::move(rec));
    adopt_subtree(w, rb.go());
    rebuild_body(w, b);
}

void PhysicsSystem::remove_body(Rigidbody& rb)
{
    auto* b = static_cast<BodyRec*>(Access::body_(rb));
    if (!b) {
        return;
    }
    World& w = *b->world;
    // Drives acting on this body are destroyed while it still exists. The vehicles themselves stay
    // registered.
    for (VehicleController* v : w.vehicles) {
        if (Access::drive_(*v) && Access::body_(*v) == &rb) {
            destroy_drive(w, *v);
        }
    }
    Access::body_(rb) = nullptr;
    // Its colliders go to the next rigidbody up the chain, or become static.
    std::vector<int> owned;
    // Gathered into a separate list first, because unplace and place may change w.movers during
    // the walk.
    for (int idx : w.movers) {
        if (w.slots[static_cast<size_t>(idx)].body == b) {
            owned.push_back(idx);
        }
    }
    for (int idx : owned) {
        unplace(w, idx);
        place(w, idx);
    }
    if (b->in_world) {
        w.dynamics.removeRigidBody(b->body.get());
    }
    // Mirrors the increment in add_body, which counts only bodies that are not kinematic.
    if (!b->kinematic) {
        --w.dynamic_bodies;
    }
    // Fills the gap with the last body to avoid shifting the rest: removing index 1 of 4 moves the
    // body at 3 to 1 and corrects its index. If b is itself the last, the swap changes nothing.
    // pop_back frees b, so nothing may use it afterwards.
    const size_t at = static_cast<size_t>(b->index);
    std::swap(w.bodies[at], w.bodies.back());
    w.bodies[at]->index = static_cast<int>(at);
    w.bodies.pop_back();
}

void PhysicsSystem::add_vehicle(VehicleController& v)
{
    World& w = impl_->world_for(v.go().scene());
    // Adding the same vehicle twice leaves one entry. No drive is built here.
    if (std::find(w.vehicles.begin(), w.vehicles.end(), &v) == w.vehicles.end()) {
        w.vehicles.push_back(&v);
    }
}

void PhysicsSystem::remove_vehicle(VehicleController& v)
{
    // Searches every world instead of asking the vehicle for its scene, and does nothing if the
    // vehicle was never added. The drive is destroyed before the entry goes, since World's
    // destructor finds drives only through this list.
    for (auto& w : impl_->worlds) {
        auto it = std::find(w->vehicles.begin(), w->vehicles.end(), &v);
        if (it != w->vehicles.end()) {
            if (Access::drive_(v)) {
                destroy_drive(*w, v);
            }
            w->vehicles.erase(it);
        }
    }
}

} // namespace hm
