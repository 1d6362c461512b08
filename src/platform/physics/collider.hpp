#pragma once
// Colliders: the shapes of an object for contacts and for the simulation. A collider belongs to
// the nearest enabled Rigidbody up its parent chain (a tractor's child colliders move with the
// tractor and report to it); a collider with no rigidbody above it is static.
//
// Contacts (the full rules are in docs/engine.md, "Contacts"): when two colliders start to
// overlap and at least one is a trigger and at least one belongs to a rigidbody, the components
// of each collider's object, and of the object of its rigidbody, get on_trigger_enter(other)
// once, on_trigger_stay(other) after every later physics step while they overlap, and
// on_trigger_exit(other) when they part or when either collider is switched off.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/component.hpp"

namespace hm {

namespace physics_detail {
struct Access;
struct World;
} // namespace physics_detail

class Rigidbody;
class PhysicsSystem;

enum class ColliderShape : uint8_t { Box, Sphere, Capsule, Mesh };

/// Collision layers, as bits. Two colliders meet (push each other, report contacts) only when
/// each one's layer is among the other's `meets`.
constexpr uint16_t kLayerDefault = 1;
/// Fences and walls: they meet everything.
constexpr uint16_t kLayerBarrier = 2;
/// A hitched implement's guard: it meets barriers only, so a fence stops the implement as it
/// stops the tractor while the ground, the field's triggers and the patches never feel it.
constexpr uint16_t kLayerGuard = 4;
constexpr uint16_t kLayerAll = 0x7FFF; ///< fifteen layers: the shapes keep them in a signed int

class Collider : public Component {
  public:
    ~Collider() override;

    /// A trigger reports contacts and is never pushed or pushes anything.
    bool is_trigger = false;
    /// Centre of the shape in the object's local frame.
    glm::vec3 center{0.0f};
    /// This collider's layer bit and the layers it meets (see kLayerDefault).
    uint16_t layer = kLayerDefault;
    uint16_t meets = kLayerAll;

    ColliderShape shape() const { return shape_; }
    /// The rigidbody this collider moves with and reports to (nearest enabled one up the parent
    /// chain, its own object included), or nullptr for a static collider.
    Rigidbody* attached_rigidbody() const;
    /// True while it takes part in contacts (enabled, object active, registered).
    bool registered() const { return slot_ >= 0; }
    /// Re-reads the object's place and the shape fields now (and rebuilds the shape, so edited
    /// mesh points count). Colliders on rigidbodies follow their object every step; static
    /// ones notice a move or an edited field within a few steps, or at once after this call.
    void sync_transform();

  protected:
    explicit Collider(ColliderShape shape) : shape_(shape) {}
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

  private:
    ColliderShape shape_;
    int32_t slot_ = -1;     ///< place in its world's collider table while registered
    void* world_ = nullptr; ///< the per-scene world it is registered in
    friend class PhysicsSystem;
    friend struct physics_detail::Access;
};

/// A box of `size` (local units, scaled by the object) around `center`.
class BoxCollider : public Collider {
  public:
    BoxCollider() : Collider(ColliderShape::Box) {}
    explicit BoxCollider(const glm::vec3& box_size) : Collider(ColliderShape::Box), size(box_size)
    {
    }
    glm::vec3 size{1.0f};
};

class SphereCollider : public Collider {
  public:
    SphereCollider() : Collider(ColliderShape::Sphere) {}
    explicit SphereCollider(float r) : Collider(ColliderShape::Sphere), radius(r) {}
    float radius = 0.5f;
};

/// A capsule along local axis `direction` (0 = X, 1 = Y, 2 = Z); `height` is the full length
/// including both caps.
class CapsuleCollider : public Collider {
  public:
    CapsuleCollider() : Collider(ColliderShape::Capsule) {}
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
};

/// The convex hull of a vertex list in the object's local frame (a model's outline). Concave
/// models are covered by their hull; build compound shapes from several colliders on children.
class MeshCollider : public Collider {
  public:
    MeshCollider() : Collider(ColliderShape::Mesh) {}
    explicit MeshCollider(std::vector<glm::vec3> points)
        : Collider(ColliderShape::Mesh), vertices(std::move(points))
    {
    }
    std::vector<glm::vec3> vertices;
    /// Always treated as convex; kept for the scene author's intent.
    bool convex = true;
};

} // namespace hm
