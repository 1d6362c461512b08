#pragma once
// Internals of the physics system, shared by its sources (system, shapes, broad phase,
// contacts, step, queries). Only the physics library includes this; the configure step
// refuses it anywhere else.

#include <cstdint>
#include <memory>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <btBulletDynamicsCommon.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include "platform/core/handle.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_system.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/vehicle.hpp"

namespace hm::physics_detail {

inline btVector3 to_bt(const glm::vec3& v)
{
    return {v.x, v.y, v.z};
}
inline glm::vec3 to_glm(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion to_bt(const glm::quat& q)
{
    return {q.x, q.y, q.z, q.w};
}
inline glm::quat to_glm(const btQuaternion& q)
{
    return {q.w(), q.x(), q.y(), q.z()};
}

struct World;
struct BodyRec;

/// The physics sources' way into the components' private fields.
struct Access {
    static int32_t& slot_(Collider& c) { return c.slot_; }
    static int32_t slot_(const Collider& c) { return c.slot_; }
    static void*& world_(Collider& c) { return c.world_; }
    static void* world_(const Collider& c) { return c.world_; }
    static void*& body_(Rigidbody& rb) { return rb.body_; }
    static Rigidbody*& body_(VehicleController& v) { return v.body_; }
    static VehicleController::Drive*& drive_(VehicleController& v) { return v.drive_; }
};

/// Shape fields as last read, to notice edits made after registration.
struct ShapeParams {
    glm::vec3 center{0.0f};
    glm::vec3 size{0.0f};
    glm::vec3 scale{1.0f};
    float radius = 0.0f;
    float height = 0.0f;
    int direction = 0;
    size_t vertex_count = 0;
    bool trigger = false;
    uint16_t layer = kLayerDefault;
    uint16_t meets = kLayerAll;
    bool operator==(const ShapeParams&) const = default;
};

/// One registered collider.
struct ColliderRec {
    Collider* c = nullptr;
    uint32_t gen = 0;
    bool live = false;
    BodyRec* body = nullptr;           ///< the rigidbody it belongs to, or nullptr (static)
    GameObject* parent_seen = nullptr; ///< its object's parent when ownership was last decided
    int mover_index = -1;              ///< place in World::movers
    int all_index = -1;                ///< place in World::all
    btDbvtNode* leaf = nullptr;        ///< static tree leaf
    std::unique_ptr<btCollisionObject> solid; ///< a static solid in the simulation
    uint64_t version = ~uint64_t{0};
    ShapeParams params;
    std::unique_ptr<btConvexShape> shape;
    // World pose.
    btTransform xf;
    glm::vec3 pos{0.0f};
    glm::mat3 rot{1.0f};
    glm::vec3 half{
        0.0f}; ///< box half extents; sphere/capsule radius in x, capsule half-segment in y
    glm::vec3 bmin{0.0f}, bmax{0.0f};
};

struct BodyRec {
    Rigidbody* rb = nullptr;
    World* world = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    std::vector<int> solids;              ///< slots of its solid colliders
    std::vector<btTransform> solid_local; ///< their places in the body's frame, as built
    uint64_t version = ~uint64_t{0};
    bool shape_dirty = true;
    bool kinematic = false;
    float mass = 0.0f;   ///< as last built
    bool gravity = true; ///< use_gravity as last applied
    bool in_world = false;
    bool has_target_pos = false;
    bool has_target_rot = false;
    glm::vec3 target_pos{0.0f};
    glm::quat target_rot{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 kin_velocity{0.0f};
    glm::vec3 last_pos{0.0f};
    int index = -1;
};

struct Pair {
    uint64_t key = 0;
    int a = -1, b = -1;
    uint32_t ga = 0, gb = 0;
    bool begun = false;
    bool dead = false;
};

enum class EventKind : uint8_t { Enter, Stay, Exit };

struct Event {
    int pair = -1; ///< index into World::active (enter, stay)
    Collider* a = nullptr;
    Collider* b = nullptr;
    GameObject* a_body = nullptr; ///< object of a's rigidbody, when not a's own object
    GameObject* b_body = nullptr;
};

/// An exit owed because a collider was switched off: both colliders still exist.
struct PendingExit {
    Collider* a = nullptr;
    Collider* b = nullptr;
    Handle<GameObject> a_body;
    Handle<GameObject> b_body;
};

struct World {
    explicit World(Scene* s, const glm::vec3& gravity);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Scene* scene;
    /// The contact pools sized for this game's worlds (a few dozen solid bodies touching at
    /// once) rather than thousands: each pooled entry is written when the pool is made, so an
    /// unused one still costs resident memory. A pool that runs out hands out heap entries.
    static btDefaultCollisionConstructionInfo pool_sizes()
    {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 512;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
        return info;
    }
    btDefaultCollisionConfiguration config{pool_sizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};

    std::vector<ColliderRec> slots;
    std::vector<int> free_slots;
    std::vector<int> free_later;
    btDbvt tree; ///< static colliders
    std::vector<int> movers;
    std::vector<int> all;
    size_t round_robin = 0;
    std::vector<std::unique_ptr<BodyRec>> bodies;
    std::vector<VehicleController*> vehicles;
    int dynamic_bodies = 0;

    std::vector<Pair> active;
    std::vector<Pair> next;
    std::vector<Pair> merged;
    std::vector<Event> events[3]; ///< exits, enters, stays of the step
    std::vector<PendingExit> exits;
    std::vector<PendingExit> exits_now;
    std::vector<int> candidates;
    std::vector<const btDbvtNode*> stack;
    bool delivering = false;
    /// The collider count the per-step lists above were last sized for (see size_step_lists).
    size_t lists_sized_for = 0;
};

/// userIndex of a rigidbody's Bullet object.
constexpr int kBodyTag = -2;

/// A contact hook of Component (enter, stay or exit), called on each component of an object.
using HookFn = void (*)(Component&, Collider&);

// Shapes (physics_shapes.cpp).
ShapeParams read_params(const Collider& c);
/// Builds the Bullet shape of a collider at the given world scale; fills rec.half.
void build_shape(ColliderRec& rec, const Collider& c, const glm::vec3& scale);
bool shapes_overlap(const ColliderRec& a, const ColliderRec& b);
/// Whether two colliders' layers let them meet.
inline bool layers_meet(uint16_t layer_a, uint16_t meets_a, uint16_t layer_b, uint16_t meets_b)
{
    return (layer_a & meets_b) != 0 && (layer_b & meets_a) != 0;
}
inline bool layers_meet(const ShapeParams& a, const ShapeParams& b)
{
    return layers_meet(a.layer, a.meets, b.layer, b.meets);
}
/// The shape's user index as build_shape writes it: the meets mask over the layer.
inline int layer_tag(const ShapeParams& p)
{
    return static_cast<int>((static_cast<uint32_t>(p.meets & kLayerAll) << 16) |
                            (p.layer & kLayerAll));
}

/// Gives the lists a step fills (pairs, events, exits, free slots, the tree walk) room for the
/// world's colliders whenever the world has grown past what they were sized for: a level's
/// colliders register as it loads, so the steps of play then take nothing from the heap.
void size_step_lists(World& w);

// The broad phase (physics_broadphase.cpp).
btTransform object_transform(const GameObject& go);
/// Reads the collider's world pose and bounds; rebuilds the shape when size or scale changed.
/// Returns true when the shape object was replaced.
bool read_pose(ColliderRec& rec);
/// After a pose change: moves the tree leaf, the static solid, or marks the body's shape.
void apply_pose(World& w, ColliderRec& rec, bool rebuilt);
void remove_index(std::vector<int>& list, int& index_field, std::vector<ColliderRec>& slots,
                  int ColliderRec::*field);
/// Puts a registered collider where it belongs: with its rigidbody (moving) or in the static
/// tree, and into the simulation when it is solid.
void place(World& w, int idx);
void unplace(World& w, int idx);
/// Re-decides which rigidbody a collider belongs to; moves it when that changed.
void refresh_owner(World& w, int idx);
/// A full re-read: shape fields, trigger flag, owner, pose.
void resync(World& w, int idx);
bool needs_resync(const ColliderRec& rec);
void adopt_subtree(World& w, GameObject& obj);
void rebuild_body(World& w, BodyRec& b);
void find_pairs(World& w);

// Contacts (physics_contacts.cpp).
void deliver_side(HookFn fn, Collider& self, GameObject* body_obj, Collider& other);
void exit_fn(Component& c, Collider& other);
GameObject* body_object(const ColliderRec& rec);
/// Compares this step's overlaps with the contacts going on: exits, enters and stays.
void diff_pairs(World& w);
void deliver(World& w);

} // namespace hm::physics_detail

namespace hm {

/// The system's state: a world per scene with colliders in it.
struct PhysicsSystem::Impl {
    using World = physics_detail::World;

    Options options;
    std::vector<std::unique_ptr<World>> worlds;
    uint64_t steps = 0;

    World* find(const Scene* s) const
    {
        for (const auto& w : worlds) {
            if (w->scene == s) {
                return w.get();
            }
        }
        return nullptr;
    }
    World& world_for(Scene& s)
    {
        if (World* w = find(&s)) {
            return *w;
        }
        worlds.push_back(std::make_unique<World>(&s, options.gravity));
        return *worlds.back();
    }
};

} // namespace hm
