// Queries: ray casts against the simulation and the ground under a point.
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

// --- ray casts ----------------------------------------------------------------------------

namespace {

/// Closest hit that also records which child of a compound was hit.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
    int child = -1;
    // Passes over objects without contact response, such as a body that has no solid colliders,
    // before the usual filter is asked.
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
        // For a compound, Bullet reports the child's index in the triangle field. Later results
        // are nearer ones, so the last value written belongs to the final hit.
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normal_in_world);
    }
};

} // namespace

std::optional<RaycastHit> PhysicsSystem::raycast(const glm::vec3& origin,
                                                 const glm::vec3& direction,
                                                 float max_distance) const
{
    const float len = glm::length(direction);
    // Written as a negation so that a NaN distance is refused too, along with zero and negative
    // ones.
    if (len < 1e-9f || !(max_distance > 0.0f)) {
        return std::nullopt;
    }
    const glm::vec3 dir = direction / len;
    // The cap keeps the end point finite when the caller passes infinity.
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
        // The fraction runs along the whole ray: 0.2 of a reach of 50 is a distance of 10.
        const float dist = cb.m_closestHitFraction * reach;
        // The nearest hit over all worlds wins; on a tie the earlier world keeps it.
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
            // The child index matches solids because rebuild_body adds children in that order.
            // Without a usable index the hit is still returned, with its collider left unset.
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

// Casts straight down from from_y, so surfaces above that height are not found. With several
// worlds the highest ground wins, and no hit gives an empty result.
std::optional<float> PhysicsSystem::ground_height(float x, float z, float from_y) const
{
    std::optional<float> best;
    for (const auto& w : impl_->worlds) {
        const btVector3 from(x, from_y, z);
        const btVector3 to(x, from_y - 1e5f, z);
        RayCallback cb(from, to);
        // Only static solids count as ground; rebuild_body puts bodies in other filter groups, so
        // a vehicle standing at the point is ignored.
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
