#pragma once
// Internals of the physics system, shared by the physics sources (and the physics tests).
// Game code never includes this file.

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
    static glm::vec3& bounds_min_(Collider& c) { return c.bounds_min_; }
    static glm::vec3& bounds_max_(Collider& c) { return c.bounds_max_; }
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
    btDefaultCollisionConfiguration config;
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
};

} // namespace hm::physics_detail
