#include "platform/physics/physics_system.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "platform/physics/physics_internal.hpp"

namespace hm {

using namespace physics_detail;

namespace {

constexpr float kDefaultMargin = 0.04f;

/// Reads the shape fields of a collider (scale is filled in from the world matrix).
ShapeParams read_params(const Collider& c)
{
    ShapeParams p;
    p.center = c.center;
    p.trigger = c.is_trigger;
    switch (c.shape()) {
    case ColliderShape::Box:
        p.size = static_cast<const BoxCollider&>(c).size;
        break;
    case ColliderShape::Sphere:
        p.radius = static_cast<const SphereCollider&>(c).radius;
        break;
    case ColliderShape::Capsule: {
        const auto& cap = static_cast<const CapsuleCollider&>(c);
        p.radius = cap.radius;
        p.height = cap.height;
        p.direction = std::clamp(cap.direction, 0, 2);
        break;
    }
    case ColliderShape::Mesh:
        p.vertex_count = static_cast<const MeshCollider&>(c).vertices.size();
        break;
    }
    return p;
}

float max3(const glm::vec3& v)
{
    return std::max(v.x, std::max(v.y, v.z));
}

/// Builds the Bullet shape of a collider at the given world scale; fills rec.half.
void build_shape(ColliderRec& rec, const Collider& c, const glm::vec3& scale)
{
    const glm::vec3 s = glm::abs(scale);
    switch (c.shape()) {
    case ColliderShape::Box: {
        const glm::vec3 half = glm::max(glm::abs(rec.params.size) * s * 0.5f, glm::vec3(1e-4f));
        auto box = std::make_unique<btBoxShape>(to_bt(half));
        box->setMargin(std::min(kDefaultMargin, 0.5f * std::min(half.x, std::min(half.y, half.z))));
        rec.half = half;
        rec.shape = std::move(box);
        break;
    }
    case ColliderShape::Sphere: {
        const float r = std::max(1e-4f, std::abs(rec.params.radius) * max3(s));
        rec.shape = std::make_unique<btSphereShape>(r);
        rec.half = glm::vec3(r, 0.0f, 0.0f);
        break;
    }
    case ColliderShape::Capsule: {
        const int d = rec.params.direction;
        const float other = std::max(s[(d + 1) % 3], s[(d + 2) % 3]);
        const float r = std::max(1e-4f, std::abs(rec.params.radius) * other);
        const float full = std::abs(rec.params.height) * s[d];
        const float segment = std::max(0.0f, full - 2.0f * r);
        if (d == 0) {
            rec.shape = std::make_unique<btCapsuleShapeX>(r, segment);
        } else if (d == 2) {
            rec.shape = std::make_unique<btCapsuleShapeZ>(r, segment);
        } else {
            rec.shape = std::make_unique<btCapsuleShape>(r, segment);
        }
        rec.half = glm::vec3(r, segment * 0.5f, 0.0f);
        break;
    }
    case ColliderShape::Mesh: {
        const auto& mesh = static_cast<const MeshCollider&>(c);
        auto hull = std::make_unique<btConvexHullShape>();
        for (const glm::vec3& v : mesh.vertices) {
            hull->addPoint(to_bt(v * scale), false);
        }
        if (mesh.vertices.empty()) {
            hull->addPoint(btVector3(0, 0, 0), false);
        }
        hull->recalcLocalAabb();
        hull->setMargin(0.01f);
        rec.shape = std::move(hull);
        rec.half = glm::vec3(0.0f);
        break;
    }
    }
}

// --- narrow phase -----------------------------------------------------------------------

bool aabb_overlap(const ColliderRec& a, const ColliderRec& b)
{
    return a.bmin.x <= b.bmax.x && a.bmax.x >= b.bmin.x && a.bmin.y <= b.bmax.y &&
           a.bmax.y >= b.bmin.y && a.bmin.z <= b.bmax.z && a.bmax.z >= b.bmin.z;
}

/// Oriented boxes by separating axes (face normals of both, then the nine edge crossings).
bool box_box(const ColliderRec& a, const ColliderRec& b)
{
    float r[3][3];
    float abs_r[3][3];
    const glm::vec3 d = b.pos - a.pos;
    const glm::vec3 t(glm::dot(d, a.rot[0]), glm::dot(d, a.rot[1]), glm::dot(d, a.rot[2]));
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(a.rot[i], b.rot[j]);
            abs_r[i][j] = std::abs(r[i][j]) + 1e-6f;
        }
    }
    const glm::vec3& ea = a.half;
    const glm::vec3& eb = b.half;
    for (int i = 0; i < 3; ++i) {
        const float rb = eb.x * abs_r[i][0] + eb.y * abs_r[i][1] + eb.z * abs_r[i][2];
        if (std::abs(t[i]) > ea[i] + rb) {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ea.x * abs_r[0][j] + ea.y * abs_r[1][j] + ea.z * abs_r[2][j];
        const float tb = t.x * r[0][j] + t.y * r[1][j] + t.z * r[2][j];
        if (std::abs(tb) > ra + eb[j]) {
            return false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const float ra = ea[i1] * abs_r[i2][j] + ea[i2] * abs_r[i1][j];
            const float rb = eb[j1] * abs_r[i][j2] + eb[j2] * abs_r[i][j1];
            const float tt = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (std::abs(tt) > ra + rb) {
                return false;
            }
        }
    }
    return true;
}

bool sphere_box(const ColliderRec& s, const ColliderRec& b)
{
    const glm::vec3 d = s.pos - b.pos;
    glm::vec3 closest = b.pos;
    for (int i = 0; i < 3; ++i) {
        const float dist = std::clamp(glm::dot(d, b.rot[i]), -b.half[i], b.half[i]);
        closest += dist * b.rot[i];
    }
    const glm::vec3 off = s.pos - closest;
    return glm::dot(off, off) <= s.half.x * s.half.x;
}

bool gjk_overlap(const ColliderRec& a, const ColliderRec& b)
{
    btGjkEpaSolver2::sResults res;
    const btVector3 guess = to_bt(b.pos - a.pos);
    if (btGjkEpaSolver2::Distance(a.shape.get(), a.xf, b.shape.get(), b.xf,
                                  guess.fuzzyZero() ? btVector3(1, 0, 0) : guess, res)) {
        return res.distance <= a.shape->getMargin() + b.shape->getMargin();
    }
    // Penetrating, or the solver gave up on a degenerate case: the boxes overlap, so say so.
    return true;
}

bool shapes_overlap(const ColliderRec& a, const ColliderRec& b)
{
    if (!aabb_overlap(a, b)) {
        return false;
    }
    const ColliderShape sa = a.c->shape();
    const ColliderShape sb = b.c->shape();
    if (sa == ColliderShape::Box && sb == ColliderShape::Box) {
        return box_box(a, b);
    }
    if (sa == ColliderShape::Sphere && sb == ColliderShape::Sphere) {
        const glm::vec3 d = a.pos - b.pos;
        const float r = a.half.x + b.half.x;
        return glm::dot(d, d) <= r * r;
    }
    if (sa == ColliderShape::Sphere && sb == ColliderShape::Box) {
        return sphere_box(a, b);
    }
    if (sa == ColliderShape::Box && sb == ColliderShape::Sphere) {
        return sphere_box(b, a);
    }
    return gjk_overlap(a, b);
}

// --- ray casts ----------------------------------------------------------------------------

/// Closest hit that also records which child of a compound was hit.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
    int child = -1;
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (obj && !obj->hasContactResponse()) {
            return false;
        }
        return ClosestRayResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override
    {
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
    }
};

constexpr int kBodyTag = -2; ///< userIndex of a rigidbody's Bullet object

} // namespace

// --- world --------------------------------------------------------------------------------

namespace physics_detail {

World::World(Scene* s, const glm::vec3& gravity) : scene(s)
{
    dynamics.setGravity(to_bt(gravity));
}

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

struct PhysicsSystem::Impl {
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

PhysicsSystem::PhysicsSystem() : PhysicsSystem(Options{}) {}

PhysicsSystem::PhysicsSystem(Options options) : impl_(std::make_unique<Impl>())
{
    impl_->options = options;
    impl_->options.static_check_cycle = std::max(1, options.static_check_cycle);
}

PhysicsSystem::~PhysicsSystem() = default;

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

// --- placing colliders --------------------------------------------------------------------

namespace {

BodyRec* find_body(World& w, GameObject& go)
{
    for (GameObject* o = &go; o; o = o->parent()) {
        for (const auto& comp : o->components()) {
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get())) {
                auto* rec = static_cast<BodyRec*>(Access::body_(*rb));
                if (rec && rec->world == &w) {
                    return rec;
                }
            }
        }
    }
    return nullptr;
}

btTransform object_transform(const GameObject& go)
{
    return btTransform(to_bt(go.rotation()), to_bt(go.position()));
}

/// Reads the collider's world pose and bounds; rebuilds the shape when size or scale changed.
/// Returns true when the shape object was replaced.
bool read_pose(ColliderRec& rec)
{
    Collider& c = *rec.c;
    const glm::mat4& m = c.go().world_matrix();
    glm::vec3 axis[3] = {glm::vec3(m[0]), glm::vec3(m[1]), glm::vec3(m[2])};
    glm::vec3 scale;
    for (int i = 0; i < 3; ++i) {
        scale[i] = glm::length(axis[i]);
        axis[i] = scale[i] > 1e-12f ? axis[i] / scale[i] : glm::vec3(i == 0, i == 1, i == 2);
    }
    bool rebuilt = false;
    if (!rec.shape || scale != rec.params.scale) {
        rec.params.scale = scale;
        build_shape(rec, c, scale);
        rebuilt = true;
    }
    rec.rot = glm::mat3(axis[0], axis[1], axis[2]);
    rec.pos = glm::vec3(m * glm::vec4(rec.params.center, 1.0f));
    const glm::quat q = glm::normalize(glm::quat_cast(rec.rot));
    rec.xf = btTransform(to_bt(q), to_bt(rec.pos));
    switch (c.shape()) {
    case ColliderShape::Box: {
        const glm::vec3 ext = glm::abs(rec.rot[0]) * rec.half.x +
                              glm::abs(rec.rot[1]) * rec.half.y + glm::abs(rec.rot[2]) * rec.half.z;
        rec.bmin = rec.pos - ext;
        rec.bmax = rec.pos + ext;
        break;
    }
    case ColliderShape::Sphere:
        rec.bmin = rec.pos - glm::vec3(rec.half.x);
        rec.bmax = rec.pos + glm::vec3(rec.half.x);
        break;
    case ColliderShape::Capsule: {
        const glm::vec3 ext =
            glm::abs(rec.rot[rec.params.direction]) * rec.half.y + glm::vec3(rec.half.x);
        rec.bmin = rec.pos - ext;
        rec.bmax = rec.pos + ext;
        break;
    }
    case ColliderShape::Mesh: {
        btVector3 lo, hi;
        rec.shape->getAabb(rec.xf, lo, hi);
        rec.bmin = to_glm(lo);
        rec.bmax = to_glm(hi);
        break;
    }
    }
    Access::bounds_min_(c) = rec.bmin;
    Access::bounds_max_(c) = rec.bmax;
    rec.version = c.go().transform_version();
    return rebuilt;
}

btDbvtVolume volume_of(const ColliderRec& rec)
{
    return btDbvtVolume::FromMM(to_bt(rec.bmin), to_bt(rec.bmax));
}

void rebuild_body(World& w, BodyRec& b);

/// After a pose change: moves the tree leaf, the static solid, or marks the body's shape.
void apply_pose(World& w, ColliderRec& rec, bool rebuilt)
{
    if (rec.leaf) {
        btDbvtVolume vol = volume_of(rec);
        w.tree.update(rec.leaf, vol);
    }
    if (rec.solid) {
        if (rebuilt) {
            w.dynamics.removeCollisionObject(rec.solid.get());
            rec.solid->setCollisionShape(rec.shape.get());
            w.dynamics.addCollisionObject(rec.solid.get(), btBroadphaseProxy::StaticFilter,
                                          btBroadphaseProxy::AllFilter ^
                                              btBroadphaseProxy::StaticFilter);
        }
        rec.solid->setWorldTransform(rec.xf);
        w.dynamics.updateSingleAabb(rec.solid.get());
    }
    if (rec.body && !rec.params.trigger) {
        BodyRec& b = *rec.body;
        if (rebuilt) {
            rebuild_body(w, b); // the body's shape must not keep the replaced part
            return;
        }
        if (b.shape_dirty || b.solid_local.size() != b.solids.size()) {
            b.shape_dirty = true;
            return;
        }
        // A solid child that moved relative to its body (an implement raised) reshapes it.
        const btTransform local = b.body->getWorldTransform().inverse() * rec.xf;
        for (size_t i = 0; i < b.solids.size(); ++i) {
            if (&w.slots[static_cast<size_t>(b.solids[i])] == &rec) {
                const btTransform& built = b.solid_local[i];
                if ((built.getOrigin() - local.getOrigin()).length2() > 1e-6f ||
                    (built.getBasis()[0] - local.getBasis()[0]).length2() +
                            (built.getBasis()[1] - local.getBasis()[1]).length2() >
                        1e-6f) {
                    b.shape_dirty = true;
                }
                break;
            }
        }
    }
}

void remove_index(std::vector<int>& list, int& index_field, std::vector<ColliderRec>& slots,
                  int ColliderRec::*field)
{
    const int at = index_field;
    const int last = list.back();
    list[static_cast<size_t>(at)] = last;
    slots[static_cast<size_t>(last)].*field = at;
    list.pop_back();
    index_field = -1;
}

/// Puts a registered collider where it belongs: with its rigidbody (moving) or in the static
/// tree, and into the simulation when it is solid.
void place(World& w, int idx)
{
    ColliderRec& rec = w.slots[static_cast<size_t>(idx)];
    GameObject& go = rec.c->go();
    rec.body = find_body(w, go);
    rec.parent_seen = go.parent();
    if (rec.body) {
        rec.mover_index = static_cast<int>(w.movers.size());
        w.movers.push_back(idx);
        if (!rec.params.trigger) {
            rec.body->solids.push_back(idx);
            rebuild_body(w, *rec.body); // the body's shape changes at once
        }
        return;
    }
    rec.leaf = w.tree.insert(volume_of(rec), reinterpret_cast<void*>(static_cast<intptr_t>(idx)));
    if (!rec.params.trigger) {
        rec.solid = std::make_unique<btCollisionObject>();
        rec.solid->setCollisionShape(rec.shape.get());
        rec.solid->setWorldTransform(rec.xf);
        rec.solid->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        rec.solid->setUserIndex(idx);
        w.dynamics.addCollisionObject(rec.solid.get(), btBroadphaseProxy::StaticFilter,
                                      btBroadphaseProxy::AllFilter ^
                                          btBroadphaseProxy::StaticFilter);
    }
}

void unplace(World& w, int idx)
{
    ColliderRec& rec = w.slots[static_cast<size_t>(idx)];
    if (rec.mover_index >= 0) {
        remove_index(w.movers, rec.mover_index, w.slots, &ColliderRec::mover_index);
    }
    if (rec.body) {
        auto& solids = rec.body->solids;
        auto it = std::find(solids.begin(), solids.end(), idx);
        if (it != solids.end()) {
            solids.erase(it);
            // At once: the part's shape may be freed right after this.
            rebuild_body(w, *rec.body);
        }
        rec.body = nullptr;
    }
    if (rec.leaf) {
        w.tree.remove(rec.leaf);
        rec.leaf = nullptr;
    }
    if (rec.solid) {
        w.dynamics.removeCollisionObject(rec.solid.get());
        rec.solid.reset();
    }
}

/// Re-decides which rigidbody a collider belongs to; moves it when that changed.
void refresh_owner(World& w, int idx)
{
    ColliderRec& rec = w.slots[static_cast<size_t>(idx)];
    GameObject& go = rec.c->go();
    BodyRec* owner = find_body(w, go);
    rec.parent_seen = go.parent();
    if (owner != rec.body || (!owner && !rec.leaf)) {
        unplace(w, idx);
        place(w, idx);
    }
}

/// A full re-read: shape fields, trigger flag, owner, pose.
void resync(World& w, int idx)
{
    ColliderRec& rec = w.slots[static_cast<size_t>(idx)];
    ShapeParams p = read_params(*rec.c);
    p.scale = rec.params.scale;
    const bool fields_changed = !(p == rec.params);
    if (fields_changed) {
        unplace(w, idx);
        rec.params = p;
        rec.shape.reset();
        read_pose(rec);
        place(w, idx);
        return;
    }
    if (rec.c->go().parent() != rec.parent_seen) {
        refresh_owner(w, idx);
    }
    const bool rebuilt = read_pose(rec);
    apply_pose(w, rec, rebuilt);
}

bool needs_resync(const ColliderRec& rec)
{
    if (rec.c->go().transform_version() != rec.version || rec.c->go().parent() != rec.parent_seen) {
        return true;
    }
    ShapeParams p = read_params(*rec.c);
    p.scale = rec.params.scale;
    return !(p == rec.params);
}

void adopt_subtree(World& w, GameObject& obj)
{
    for (const auto& comp : obj.components()) {
        if (auto* c = dynamic_cast<Collider*>(comp.get())) {
            if (Access::world_(*c) == &w && Access::slot_(*c) >= 0) {
                refresh_owner(w, Access::slot_(*c));
            }
        }
    }
    for (GameObject* child : obj.children()) {
        adopt_subtree(w, *child);
    }
}

void rebuild_body(World& w, BodyRec& b)
{
    b.shape_dirty = false;
    btRigidBody& body = *b.body;
    const btTransform body_xf = object_transform(b.rb->go());
    const btTransform inv = body_xf.inverse();
    auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.solids.size()));
    b.solid_local.clear();
    for (int idx : b.solids) {
        ColliderRec& rec = w.slots[static_cast<size_t>(idx)];
        const btTransform local = inv * rec.xf;
        compound->addChildShape(local, rec.shape.get());
        b.solid_local.push_back(local);
    }
    if (b.in_world) {
        w.dynamics.removeRigidBody(&body);
    }
    int flags = body.getCollisionFlags();
    if (b.solids.empty()) {
        body.setCollisionShape(&b.empty);
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    } else {
        body.setCollisionShape(compound.get());
        flags &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    }
    body.setCollisionFlags(flags);
    if (!b.kinematic) {
        const float mass = b.rb->mass > 0.0f ? b.rb->mass : 1.0f;
        btVector3 inertia(0, 0, 0);
        if (!b.solids.empty()) {
            compound->calculateLocalInertia(mass, inertia);
        } else {
            inertia = btVector3(mass, mass, mass) * 0.4f;
        }
        body.setMassProps(mass, inertia);
        body.updateInertiaTensor();
    }
    b.mass = b.rb->mass;
    b.compound = std::move(compound);
    const int group =
        b.kinematic ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::DefaultFilter;
    const int mask = b.kinematic
                         ? btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::KinematicFilter ^
                               btBroadphaseProxy::StaticFilter
                         : btBroadphaseProxy::AllFilter;
    w.dynamics.addRigidBody(&body, group, mask);
    b.in_world = true;
    b.gravity = b.rb->use_gravity;
    if (!b.gravity || b.kinematic) {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    } else {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(w.dynamics.getGravity());
    }
}

// --- delivery -----------------------------------------------------------------------------

using HookFn = void (*)(Component&, Collider&);

void call_all(GameObject& obj, HookFn fn, Collider& other)
{
    // By index: a handler may add components to this object.
    for (size_t i = 0; i < obj.components().size(); ++i) {
        Component* comp = obj.components()[i].get();
        if (!(comp->hook_bits() & kHookTriggers) || !comp->created()) {
            continue;
        }
        try {
            fn(*comp, other);
        } catch (const std::exception& e) {
            log_line(std::string("contact handler on ") + obj.name() + " failed: " + e.what());
        } catch (...) {
            log_line("contact handler on " + obj.name() + " failed");
        }
    }
}

void deliver_side(HookFn fn, Collider& self, GameObject* body_obj, Collider& other)
{
    call_all(self.go(), fn, other);
    if (body_obj && body_obj != &self.go()) {
        call_all(*body_obj, fn, other);
    }
}

void exit_fn(Component& c, Collider& other)
{
    HookCaller::trigger_exit(c, other);
}
void enter_fn(Component& c, Collider& other)
{
    HookCaller::trigger_enter(c, other);
}
void stay_fn(Component& c, Collider& other)
{
    HookCaller::trigger_stay(c, other);
}

GameObject* body_object(const ColliderRec& rec)
{
    return rec.body ? &rec.body->rb->go() : nullptr;
}

/// Delivers the exits owed for switched-off colliders, including those owed by handlers of
/// this very delivery, until none are left.
void deliver_pending_exits(World& w)
{
    for (int round = 0; round < 64 && !w.exits.empty(); ++round) {
        w.exits_now.clear();
        std::swap(w.exits_now, w.exits);
        for (size_t i = 0; i < w.exits_now.size(); ++i) {
            PendingExit e = w.exits_now[i];
            deliver_side(exit_fn, *e.a, e.a_body.get(), *e.b);
            deliver_side(exit_fn, *e.b, e.b_body.get(), *e.a);
        }
    }
    w.exits_now.clear();
}

} // namespace

// --- registration -------------------------------------------------------------------------

void PhysicsSystem::add_collider(Collider& c)
{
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
    ColliderRec& rec = w.slots[static_cast<size_t>(idx)];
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
        p.dead = true;
        if (!p.begun) {
            continue;
        }
        ColliderRec& ra = w.slots[static_cast<size_t>(p.a)];
        ColliderRec& rb = w.slots[static_cast<size_t>(p.b)];
        PendingExit e;
        e.a = ra.c;
        e.b = rb.c;
        e.a_body = body_object(ra);
        e.b_body = body_object(rb);
        w.exits.push_back(std::move(e));
    }
    unplace(w, idx);
    remove_index(w.all, rec.all_index, w.slots, &ColliderRec::all_index);
    rec.live = false;
    rec.c = nullptr;
    rec.shape.reset();
    (w.delivering ? w.free_later : w.free_slots).push_back(idx);
    Access::slot_(c) = -1;
    Access::world_(c) = nullptr;
}

void PhysicsSystem::collider_destroyed(Collider& c)
{
    remove_collider(c);
    // Exits still owed to or about this collider go out now, to the other side only: this
    // side's components are being torn down.
    for (auto& w : impl_->worlds) {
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
    const float mass = b.kinematic ? 0.0f : (rb.mass > 0.0f ? rb.mass : 1.0f);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &b.empty, btVector3(0, 0, 0));
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setWorldTransform(object_transform(rb.go()));
    b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
    b.body->setUserIndex(kBodyTag);
    b.body->setUserPointer(&b);
    b.body->setDamping(std::clamp(rb.drag, 0.0f, 1.0f), std::clamp(rb.angular_drag, 0.0f, 1.0f));
    if (rb.freeze_rotation) {
        b.body->setAngularFactor(0.0f);
    }
    if (b.kinematic) {
        b.body->setCollisionFlags(b.body->getCollisionFlags() |
                                  btCollisionObject::CF_KINEMATIC_OBJECT);
        b.body->setActivationState(DISABLE_DEACTIVATION);
    } else {
        ++w.dynamic_bodies;
    }
    if (!rb.use_gravity || b.kinematic) {
        b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    }
    b.version = rb.go().transform_version();
    b.last_pos = rb.go().position();
    b.index = static_cast<int>(w.bodies.size());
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
    for (VehicleController* v : w.vehicles) {
        if (Access::drive_(*v) && Access::body_(*v) == &rb) {
            destroy_drive(w, *v);
        }
    }
    Access::body_(rb) = nullptr;
    // Its colliders go to the next rigidbody up the chain, or become static.
    std::vector<int> owned;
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
    if (!b->kinematic) {
        --w.dynamic_bodies;
    }
    const size_t at = static_cast<size_t>(b->index);
    std::swap(w.bodies[at], w.bodies.back());
    w.bodies[at]->index = static_cast<int>(at);
    w.bodies.pop_back();
}

void PhysicsSystem::add_vehicle(VehicleController& v)
{
    World& w = impl_->world_for(v.go().scene());
    if (std::find(w.vehicles.begin(), w.vehicles.end(), &v) == w.vehicles.end()) {
        w.vehicles.push_back(&v);
    }
}

void PhysicsSystem::remove_vehicle(VehicleController& v)
{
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

// --- the step -----------------------------------------------------------------------------

namespace {

/// A script switched is_kinematic: the body changes kind in place.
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
    b.shape_dirty = true;
}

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
            if (b.kinematic) {
                b.kin_velocity = glm::vec3(0.0f);
            }
            continue;
        }
        const btTransform xf = object_transform(go);
        b.body->setWorldTransform(xf);
        if (b.kinematic) {
            const glm::vec3 p = go.position();
            b.kin_velocity = dt > 0.0f ? (p - b.last_pos) / dt : glm::vec3(0.0f);
            b.last_pos = p;
        } else {
            b.body->setInterpolationWorldTransform(xf);
            b.body->activate(true);
        }
        if (b.in_world) {
            w.dynamics.updateSingleAabb(b.body.get());
        }
        b.version = go.transform_version();
    }
}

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

void refresh_movers(World& w)
{
    for (size_t i = 0; i < w.movers.size(); ++i) {
        const int idx = w.movers[i];
        ColliderRec& rec = w.slots[static_cast<size_t>(idx)];
        GameObject& go = rec.c->go();
        if (go.parent() != rec.parent_seen || !still_below(go, rec.body->rb->go())) {
            refresh_owner(w, idx);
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

void check_share(World& w, int cycle, int budget)
{
    if (w.all.empty()) {
        return;
    }
    const size_t n =
        std::min(static_cast<size_t>(std::max(1, budget)),
                 (w.all.size() + static_cast<size_t>(cycle) - 1) / static_cast<size_t>(cycle));
    for (size_t k = 0; k < n && !w.all.empty(); ++k) {
        w.round_robin %= w.all.size();
        const int idx = w.all[w.round_robin++];
        if (needs_resync(w.slots[static_cast<size_t>(idx)])) {
            resync(w, idx);
        }
    }
}

void query_tree(World& w, const ColliderRec& m)
{
    w.candidates.clear();
    if (!w.tree.m_root) {
        return;
    }
    const btDbvtVolume vol = volume_of(m);
    w.stack.clear();
    w.stack.push_back(w.tree.m_root);
    while (!w.stack.empty()) {
        const btDbvtNode* n = w.stack.back();
        w.stack.pop_back();
        if (!Intersect(n->volume, vol)) {
            continue;
        }
        if (n->isinternal()) {
            w.stack.push_back(n->childs[0]);
            w.stack.push_back(n->childs[1]);
        } else {
            w.candidates.push_back(static_cast<int>(reinterpret_cast<intptr_t>(n->data)));
        }
    }
}

void add_pair(World& w, int a, int b)
{
    if (a > b) {
        std::swap(a, b);
    }
    Pair p;
    p.key = (static_cast<uint64_t>(a) << 32) | static_cast<uint32_t>(b);
    p.a = a;
    p.b = b;
    p.ga = w.slots[static_cast<size_t>(a)].gen;
    p.gb = w.slots[static_cast<size_t>(b)].gen;
    w.next.push_back(p);
}

void find_pairs(World& w)
{
    w.next.clear();
    for (size_t i = 0; i < w.movers.size(); ++i) {
        const int mi = w.movers[i];
        query_tree(w, w.slots[static_cast<size_t>(mi)]);
        for (int si : w.candidates) {
            ColliderRec& s = w.slots[static_cast<size_t>(si)];
            // A static collider that moved since it was last read is read now, before testing.
            if (s.c->go().transform_version() != s.version) {
                resync(w, si);
                if (!w.slots[static_cast<size_t>(si)].leaf) {
                    continue; // it now belongs to a rigidbody: tested as a mover
                }
            }
            const ColliderRec& m = w.slots[static_cast<size_t>(mi)];
            if (!m.params.trigger && !s.params.trigger) {
                continue;
            }
            if (shapes_overlap(m, s)) {
                add_pair(w, mi, si);
            }
        }
        for (size_t j = i + 1; j < w.movers.size(); ++j) {
            const ColliderRec& a = w.slots[static_cast<size_t>(mi)];
            const ColliderRec& b = w.slots[static_cast<size_t>(w.movers[j])];
            if (a.body == b.body || (!a.params.trigger && !b.params.trigger)) {
                continue;
            }
            if (shapes_overlap(a, b)) {
                add_pair(w, mi, w.movers[j]);
            }
        }
    }
    std::sort(w.next.begin(), w.next.end(),
              [](const Pair& x, const Pair& y) { return x.key < y.key; });
}

Event make_event(World& w, const Pair& p, int index)
{
    const ColliderRec& a = w.slots[static_cast<size_t>(p.a)];
    const ColliderRec& b = w.slots[static_cast<size_t>(p.b)];
    Event e;
    e.pair = index;
    e.a = a.c;
    e.b = b.c;
    e.a_body = body_object(a);
    e.b_body = body_object(b);
    return e;
}

/// Compares this step's overlaps with the contacts going on: exits, enters and stays.
void diff_pairs(World& w)
{
    for (auto& list : w.events) {
        list.clear();
    }
    w.merged.clear();
    size_t i = 0;
    size_t j = 0;
    const auto& old = w.active;
    const auto& now = w.next;
    while (i < old.size() || j < now.size()) {
        if (i < old.size() && old[i].dead) {
            ++i;
            continue;
        }
        if (j >= now.size() || (i < old.size() && old[i].key < now[j].key)) {
            if (old[i].begun) {
                w.events[0].push_back(make_event(w, old[i], -1));
            }
            ++i;
        } else if (i >= old.size() || now[j].key < old[i].key) {
            w.merged.push_back(now[j]);
            w.events[1].push_back(make_event(w, now[j], static_cast<int>(w.merged.size() - 1)));
            ++j;
        } else {
            w.merged.push_back(old[i]);
            const int at = static_cast<int>(w.merged.size() - 1);
            w.events[old[i].begun ? 2 : 1].push_back(make_event(w, old[i], at));
            ++i;
            ++j;
        }
    }
    std::swap(w.active, w.merged);
}

void deliver(World& w)
{
    w.delivering = true;
    deliver_pending_exits(w);
    for (const Event& e : w.events[0]) {
        deliver_side(exit_fn, *e.a, e.a_body, *e.b);
        deliver_side(exit_fn, *e.b, e.b_body, *e.a);
    }
    for (int kind = 1; kind <= 2; ++kind) {
        const HookFn fn = kind == 1 ? enter_fn : stay_fn;
        for (size_t k = 0; k < w.events[kind].size(); ++k) {
            const Event e = w.events[kind][k];
            Pair& p = w.active[static_cast<size_t>(e.pair)];
            if (p.dead) {
                continue; // a collider of it was switched off earlier in this delivery
            }
            p.begun = true;
            deliver_side(fn, *e.a, e.a_body, *e.b);
            deliver_side(fn, *e.b, e.b_body, *e.a);
        }
    }
    deliver_pending_exits(w);
    w.delivering = false;
    w.free_slots.insert(w.free_slots.end(), w.free_later.begin(), w.free_later.end());
    w.free_later.clear();
}

} // namespace

void PhysicsSystem::physics_step(float dt)
{
    ++impl_->steps;
    const size_t count = impl_->worlds.size();
    for (size_t wi = 0; wi < count && wi < impl_->worlds.size(); ++wi) {
        World& w = *impl_->worlds[wi];
        sync_bodies(w, dt);
        for (VehicleController* v : w.vehicles) {
            if (!Access::drive_(*v)) {
                make_drive(w, *v);
            }
        }
        if (w.dynamic_bodies > 0) {
            w.dynamics.stepSimulation(dt, 0, dt);
            write_back(w);
        }
        refresh_movers(w);
        check_share(w, impl_->options.static_check_cycle, impl_->options.static_checks_per_step);
        find_pairs(w);
        diff_pairs(w);
        deliver(w);
    }
}

// --- queries ------------------------------------------------------------------------------

std::optional<RaycastHit> PhysicsSystem::raycast(const glm::vec3& origin,
                                                 const glm::vec3& direction,
                                                 float max_distance) const
{
    const float len = glm::length(direction);
    if (len < 1e-9f || !(max_distance > 0.0f)) {
        return std::nullopt;
    }
    const glm::vec3 dir = direction / len;
    const float reach = std::min(max_distance, 1e6f);
    std::optional<RaycastHit> best;
    for (const auto& w : impl_->worlds) {
        const btVector3 from = to_bt(origin);
        const btVector3 to = to_bt(origin + dir * reach);
        RayCallback cb(from, to);
        w->dynamics.rayTest(from, to, cb);
        if (!cb.hasHit()) {
            continue;
        }
        const float dist = cb.m_closestHitFraction * reach;
        if (best && best->distance <= dist) {
            continue;
        }
        RaycastHit hit;
        hit.distance = dist;
        hit.point = to_glm(cb.m_hitPointWorld);
        hit.normal = to_glm(cb.m_hitNormalWorld.normalized());
        const btCollisionObject* obj = cb.m_collisionObject;
        if (obj->getUserIndex() == kBodyTag) {
            const auto* b = static_cast<const BodyRec*>(obj->getUserPointer());
            if (cb.child >= 0 && static_cast<size_t>(cb.child) < b->solids.size()) {
                hit.collider =
                    w->slots[static_cast<size_t>(b->solids[static_cast<size_t>(cb.child)])].c;
            }
        } else if (obj->getUserIndex() >= 0) {
            hit.collider = w->slots[static_cast<size_t>(obj->getUserIndex())].c;
        }
        best = hit;
    }
    return best;
}

std::optional<float> PhysicsSystem::ground_height(float x, float z, float from_y) const
{
    std::optional<float> best;
    for (const auto& w : impl_->worlds) {
        const btVector3 from(x, from_y, z);
        const btVector3 to(x, from_y - 1e5f, z);
        RayCallback cb(from, to);
        cb.m_collisionFilterMask = btBroadphaseProxy::StaticFilter;
        w->dynamics.rayTest(from, to, cb);
        if (cb.hasHit()) {
            const float y = cb.m_hitPointWorld.y();
            best = best ? std::max(*best, y) : y;
        }
    }
    return best;
}

} // namespace hm
