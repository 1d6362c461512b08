// Collider shapes: Bullet shapes built from the components, and the overlap tests between
// them (boxes by separating axes, spheres against boxes, the rest by GJK).
#include "platform/physics/physics_system.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "platform/physics/internal/physics_internal.hpp"

namespace hm {

using namespace physics_detail;

namespace {

constexpr float kDefaultMargin = 0.04f;

} // namespace

namespace physics_detail {

// Snapshots the fields that decide a collider's shape and layers. Only the fields of its own shape
// type are filled in and the others keep their defaults, so a comparison of two snapshots is not
// upset by fields the type does not use. Sizes are kept as given; build_shape takes their absolute
// values.
ShapeParams read_params(const Collider& c)
{
    ShapeParams p;
    p.center = c.center;
    p.trigger = c.is_trigger;
    p.layer = c.layer;
    p.meets = c.meets;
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
        // build_shape uses this as an index into the scale vector, so it has to stay within 0 to
        // 2: a direction of 7 counts as 2.
        p.direction = std::clamp(cap.direction, 0, 2);
        break;
    }
    case ColliderShape::Mesh:
        // Only the count is kept, so points moved in place leave the snapshot equal. sync_collider
        // covers that case.
        p.vertex_count = static_cast<const MeshCollider&>(c).vertices.size();
        break;
    }
    return p;
}

} // namespace physics_detail

namespace {

float max3(const glm::vec3& v)
{
    return std::max(v.x, std::max(v.y, v.z));
}

} // namespace

namespace physics_detail {

/// Builds the Bullet shape of a collider at the given world scale; fills rec.half.
void build_shape(ColliderRec& rec, const Collider& c, const glm::vec3& scale)
{
    // Box, sphere and capsule need extents that are not negative, so they use the absolute scale.
    // The mesh branch takes the signed one, so a mirrored object gets mirrored points.
    const glm::vec3 s = glm::abs(scale);
    switch (c.shape()) {
    case ColliderShape::Box: {
        // The floor keeps a flat box from losing a dimension: size (1, 2, 0) at scale (2, 1, 1)
        // gives half extents (1, 1, 0.0001).
        const glm::vec3 half = glm::max(glm::abs(rec.params.size) * s * 0.5f, glm::vec3(1e-4f));
        auto box = std::make_unique<btBoxShape>(to_bt(half));
        // Bullet carves the margin out of the half extents to get the box's inner core, so it must
        // stay below the smallest of them. A smallest half extent of 0.05 gives a margin of 0.025
        // instead of 0.04.
        box->setMargin(std::min(kDefaultMargin, 0.5f * std::min(half.x, std::min(half.y, half.z))));
        rec.half = half;
        rec.shape = std::move(box);
        break;
    }
    case ColliderShape::Sphere: {
        // A sphere stays a sphere under uneven scale by following the largest axis: radius 0.5 at
        // scale (1, 2, 1) becomes 1.
        const float r = std::max(1e-4f, std::abs(rec.params.radius) * max3(s));
        rec.shape = std::make_unique<btSphereShape>(r);
        rec.half = glm::vec3(r, 0.0f, 0.0f);
        break;
    }
    case ColliderShape::Capsule: {
        const int d = rec.params.direction;
        // The radius follows the larger scale across the axis, the height the scale along it. The
        // height includes both caps while Bullet wants the distance between cap centres, hence the
        // subtraction. Radius 0.5 and height 2 along y at scale (1, 2, 3) give r = 1.5, full = 4
        // and segment = 1; a height below two radii leaves a segment of 0, in effect a sphere.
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
            // Passing false puts off the bounds update, which recalcLocalAabb then does once for
            // all the points.
            hull->addPoint(to_bt(v * scale), false);
        }
        // A single point at the origin stands in for an empty mesh, so the hull has something to
        // answer support queries with.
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
    // Read by the compound's child filter (see World), where the colliders are out of reach.
    rec.shape->setUserIndex(layer_tag(rec.params));
}

// --- narrow phase -----------------------------------------------------------------------

} // namespace physics_detail

namespace {

// Touching bounds count as overlapping, in line with the exact tests, which also accept equality.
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
    // The centre offset in a's frame, with r[i][j] the cosine between axis i of a and axis j of b.
    // All the tests below work from these.
    const glm::vec3 t(glm::dot(d, a.rot[0]), glm::dot(d, a.rot[1]), glm::dot(d, a.rot[2]));
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(a.rot[i], b.rot[j]);
            // When two edges are nearly parallel their cross product is almost zero, and the edge
            // test would compare rounding noise. The small addition widens the reach of both boxes
            // so that such an axis does not report a false gap.
            abs_r[i][j] = std::abs(r[i][j]) + 1e-6f;
        }
    }
    const glm::vec3& ea = a.half;
    const glm::vec3& eb = b.half;
    for (int i = 0; i < 3; ++i) {
        const float rb = eb.x * abs_r[i][0] + eb.y * abs_r[i][1] + eb.z * abs_r[i][2];
        // Two aligned cubes with half extents of 1 are apart on x at a distance of 2.5, since 2.5
        // > 1 + 1, but still overlap at exactly 2.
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
            // The axis is a's edge i crossed with b's edge j. It is not normalised: the distance
            // and both radii carry the same length factor, so the comparison holds.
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
    // Clamping the centre offset along each box axis gives the nearest point of the box. With half
    // extents of 1 and the sphere 3 away on x, that point is 1 out, so a radius of 2 just touches.
    // A centre inside the box is its own nearest point and always overlaps.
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
    // The solver needs a starting direction, which coinciding centres cannot give, so x is used
    // then.
    if (btGjkEpaSolver2::Distance(a.shape.get(), a.xf, b.shape.get(), b.xf,
                                  guess.fuzzyZero() ? btVector3(1, 0, 0) : guess, res)) {
        // Distance measures between the cores without their margins, so the surfaces meet once the
        // gap is no more than both margins together. For spheres and capsules Bullet's margin is
        // the radius.
        return res.distance <= a.shape->getMargin() + b.shape->getMargin();
    }
    // Penetrating, or the solver gave up on a degenerate case: the boxes overlap, so say so.
    return true;
}

} // namespace

namespace physics_detail {

// Tries the cheap bounds test first, then picks the exact test by shape type; pairs with a capsule
// or a mesh go to GJK. It reads the cached pose, bounds and half extents of both records, so these
// must be up to date before the call.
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

} // namespace physics_detail

} // namespace hm
