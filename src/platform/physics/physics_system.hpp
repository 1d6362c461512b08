#pragma once
// The physics system: one world per loaded scene, stepped at the engine's fixed step.
//
// Each physics step: bodies whose objects scripts moved are placed there; the simulation runs
// (Bullet, dynamic bodies only; skipped when there are none); objects take their bodies' new
// places; colliders that belong to rigidbodies are tested against the others; then the contact
// events of the step are delivered (docs/engine.md, "Contacts").
//
// Static colliders live in a bounding-volume tree and cost nothing per step: only colliders
// that belong to rigidbodies query it.

#include <cstdint>
#include <memory>
#include <optional>

#include <glm/vec3.hpp>

#include "platform/core/engine.hpp"

namespace hm {

namespace physics_detail {
struct Access;
struct World;
} // namespace physics_detail

class Collider;
class Rigidbody;
class VehicleController;

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
};

class PhysicsSystem : public EngineSystem {
  public:
    struct Options {
        glm::vec3 gravity{0.0f, -9.81f, 0.0f};
        /// Static colliders are expected to stay put; as a safety net their transforms and
        /// shape fields are re-read in turns: all of them over this many steps...
        int static_check_cycle = 8;
        /// ...but never more than this many a step, so a big field costs no more per step
        /// than a small one (a moved static collider is then noticed within N / this steps;
        /// Collider::sync_transform() makes it at once).
        int static_checks_per_step = 16;
    };

    PhysicsSystem();
    explicit PhysicsSystem(Options options);
    ~PhysicsSystem() override;

    /// The engine's physics system; added to the engine on first use.
    static PhysicsSystem& of(Engine& engine);

    void physics_step(float dt) override;
    void scene_unloading(Scene& scene) override;

    /// The nearest solid (non-trigger) collider along the ray, in any loaded scene.
    std::optional<RaycastHit> raycast(const glm::vec3& origin, const glm::vec3& direction,
                                      float max_distance) const;
    /// Height of the highest solid surface under (x, z), searched downward from `from_y`.
    std::optional<float> ground_height(float x, float z, float from_y = 1000.0f) const;

    glm::vec3 gravity() const;
    void set_gravity(const glm::vec3& g);

    // --- figures for tests and benchmarks ---
    uint64_t steps() const;
    /// Colliders taking part in contacts, in every world.
    size_t collider_count() const;
    /// Contacts going on (begun and not yet ended).
    size_t contact_count() const;

    struct Impl;

  private:
    // The physics components' plumbing: only they and the worlds call these.
    void add_collider(Collider& c);
    void remove_collider(Collider& c);
    void collider_destroyed(Collider& c);
    void sync_collider(Collider& c);
    Rigidbody* rigidbody_of(const Collider& c) const;
    void add_body(Rigidbody& rb);
    void remove_body(Rigidbody& rb);
    void add_vehicle(VehicleController& v);
    void remove_vehicle(VehicleController& v);
    static void make_drive(physics_detail::World& w, VehicleController& v);
    static void destroy_drive(physics_detail::World& w, VehicleController& v);

    std::unique_ptr<Impl> impl_;
    friend class Collider;
    friend class Rigidbody;
    friend class VehicleController;
    friend struct physics_detail::World;
};

} // namespace hm
