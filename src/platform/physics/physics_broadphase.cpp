// The broad phase: colliders placed with their rigidbody or in the static tree, kept in step
// with their objects, and the candidate pairs found each step.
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

// Keeps colliders sorted into two groups, those moving with a rigidbody and those standing in a
// static tree, and finds the overlapping pairs that involve a trigger. A collider belongs to the
// nearest rigidbody of the same world on its own object or an ancestor, and to the static tree if
// there is none. Placing, body building and pair tests read the pose, bounds and shape cached in
// the collider's record, so the pose must be read before a collider is placed. Pair finding runs
// the movers against the tree and then against each other, leaving a key-sorted list in the world.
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

} // namespace

namespace physics_detail {

// Scale is left out here; read_pose hands it to build_shape, so it ends up in the collider's
// shape.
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
    // The column lengths of the world matrix are the scale: a column (0, 3, 0) gives scale 3 and
    // axis (0, 1, 0). A collapsed column falls back to the plain unit axis, which avoids a
    // division by zero.
    for (int i = 0; i < 3; ++i) {
        scale[i] = glm::length(axis[i]);
        axis[i] = scale[i] > 1e-12f ? axis[i] / scale[i] : glm::vec3(i == 0, i == 1, i == 2);
    }
    bool rebuilt = false;
    // The comparison is exact, so even a tiny change of scale rebuilds. Other shape edits get here
    // because resync has dropped the shape first.
    if (!rec.shape || scale != rec.params.scale) {
        rec.params.scale = scale;
        build_shape(rec, c, scale);
        rebuilt = true;
    }
    rec.rot = glm::mat3(axis[0], axis[1], axis[2]);
    // The centre offset goes through the full matrix, so pos is the collider's own centre, scaled
    // and rotated, not the object's origin.
    rec.pos = glm::vec3(m * glm::vec4(rec.params.center, 1.0f));
    const glm::quat q = glm::normalize(glm::quat_cast(rec.rot));
    rec.xf = btTransform(to_bt(q), to_bt(rec.pos));
    switch (c.shape()) {
    case ColliderShape::Box: {
        // Each turned half axis adds its absolute reach along the world axes. A box with half
        // extents 1, 1, 1 turned 45 degrees about y gets 0.707 + 0.707 = 1.414 in x and z, and
        // stays at 1 in y.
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
        // The half segment reaches along the capsule's axis and the radius is added all round:
        // radius 0.5 and half segment 1, upright in y, give 0.5, 1.5, 0.5.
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
    // Remembering the version lets needs_resync and find_pairs notice a later move without
    // comparing poses.
    rec.version = c.go().transform_version();
    return rebuilt;
}

} // namespace physics_detail

namespace {

btDbvtVolume volume_of(const ColliderRec& rec)
{
    return btDbvtVolume::FromMM(to_bt(rec.bmin), to_bt(rec.bmax));
}

} // namespace

namespace physics_detail {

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
                    if ((rec.params.meets & kLayerDefault) == 0 && b.compound &&
                        static_cast<int>(i) < b.compound->getNumChildShapes()) {
                        // A guard weighs nothing: it moves in place, and the body is not
                        // taken out of the world and put back (which would jolt its motion)
                        // each step its implement sways.
                        b.compound->updateChildTransform(static_cast<int>(i), local, true);
                        b.solid_local[i] = local;
                    } else {
                        b.shape_dirty = true;
                    }
                }
                break;
            }
        }
    }
}

// Removes in constant time by moving the last entry into the gap, so list order is not kept.
// Taking 7 out of {4, 7, 9} leaves {4, 9} and tells slot 9 its index is now 1. The field must hold
// a valid index on entry. It is cleared last, so removing the final entry also ends at -1.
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

namespace {

/// A solid that meets barriers alone: it gives the body no weight and never touches the ground.
bool is_guard(const ColliderRec& rec)
{
    return !rec.params.trigger && (rec.params.meets & kLayerDefault) == 0;
}

/// Whether the body's built compound holds exactly its first `children` solids, as placed.
bool can_reshape_in_place(const BodyRec& b, size_t children)
{
    return b.in_world && b.compound && !b.shape_dirty && b.solid_local.size() == children &&
           static_cast<size_t>(b.compound->getNumChildShapes()) == children && children > 0;
}

} // namespace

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
            BodyRec& b = *rec.body;
            b.solids.push_back(idx);
            if (is_guard(rec) && can_reshape_in_place(b, b.solids.size() - 1)) {
                // A guard joins the body's shape where it is, without the body leaving the
                // world and coming back, which would jolt the motion it has.
                const btTransform local = object_transform(b.rb->go()).inverse() * rec.xf;
                b.compound->addChildShape(local, rec.shape.get());
                b.solid_local.push_back(local);
                w.dynamics.updateSingleAabb(b.body.get());
            } else {
                rebuild_body(w, b); // the body's shape changes at once
            }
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
            BodyRec& b = *rec.body;
            const auto at = static_cast<size_t>(it - solids.begin());
            if (is_guard(rec) && solids.size() > 1 && can_reshape_in_place(b, solids.size())) {
                // The compound swaps its last child into the freed place: the lists follow.
                b.compound->removeChildShapeByIndex(static_cast<int>(at));
                b.compound->recalculateLocalAabb();
                solids[at] = solids.back();
                solids.pop_back();
                b.solid_local[at] = b.solid_local.back();
                b.solid_local.pop_back();
                w.dynamics.updateSingleAabb(b.body.get());
            } else {
                solids.erase(it);
                // At once: the part's shape may be freed right after this.
                rebuild_body(w, b);
            }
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
    // The second test catches a collider with no owner and no leaf, which means it is not placed
    // at all.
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
    // Scale is carried over so that this comparison covers only the component's fields; read_pose
    // checks scale itself.
    p.scale = rec.params.scale;
    const bool fields_changed = !(p == rec.params);
    if (fields_changed) {
        // Must come before the shape is dropped, because the body's compound or the static solid
        // still points at it.
        unplace(w, idx);
        rec.params = p;
        rec.shape.reset();
        read_pose(rec);
        place(w, idx);
        return;
    }
    // Ownership is settled before the pose is applied, so apply_pose acts on the new body or leaf.
    // A leaf inserted here with the old bounds is corrected just below.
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
    // Catches edits that do not move the object, such as a new radius.
    ShapeParams p = read_params(*rec.c);
    p.scale = rec.params.scale;
    return !(p == rec.params);
}

// Covers everything below obj, because find_body searches upwards: a change here can alter the
// owner of a deep collider whose direct parent is the same as before.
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
        // Only the solids that meet the world weigh: a guard that meets barriers alone (an
        // implement's) leaves the body turning as it did without it.
        btCompoundShape weighed(false, static_cast<int>(b.solids.size()));
        for (size_t i = 0; i < b.solids.size(); ++i) {
            const ColliderRec& rec = w.slots[static_cast<size_t>(b.solids[i])];
            if ((rec.params.meets & kLayerDefault) != 0) {
                weighed.addChildShape(b.solid_local[i], rec.shape.get());
            }
        }
        if (weighed.getNumChildShapes() > 0) {
            weighed.calculateLocalInertia(mass, inertia);
        } else if (!b.solids.empty()) {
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

} // namespace physics_detail

namespace {

// Fills candidates with the slots whose boxes meet m's box, replacing the previous result. These
// are only box hits; shapes_overlap decides later.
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
        // A node's box encloses its children, so a miss here rules out the whole branch.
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
    // The smaller slot goes first, so a pair has one key whichever way it was found: 5 and 2 give
    // (2 << 32) | 5 = 8589934597.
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

} // namespace

namespace physics_detail {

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
            if ((!m.params.trigger && !s.params.trigger) || !layers_meet(m.params, s.params)) {
                continue;
            }
            if (shapes_overlap(m, s)) {
                add_pair(w, mi, si);
            }
        }
        for (size_t j = i + 1; j < w.movers.size(); ++j) {
            const ColliderRec& a = w.slots[static_cast<size_t>(mi)];
            const ColliderRec& b = w.slots[static_cast<size_t>(w.movers[j])];
            if (a.body == b.body || (!a.params.trigger && !b.params.trigger) ||
                !layers_meet(a.params, b.params)) {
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

} // namespace physics_detail

} // namespace hm
