// The field workload: N patch triggers of 2 x 0.5 x 2 tiling a square field, one implement body
// of 3 x 2 x 5 swept over every patch row by row at 8 units per second, fixed step 1/50 s,
// each patch counted and its trigger switched off at its first contact through the engine's
// own contact events and components, beside 200 objects whose components do a trivial update.
// One engine frame per physics step. Prints one line per field size:
//   field N=1600 worked=1600 steps=12345 steps_per_second=67890.1

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_system.hpp"
#include "platform/physics/rigidbody.hpp"

namespace {

using namespace hm;

constexpr float kSpeed = 8.0f;
constexpr float kStep = Time::kFixedStep;

/// A field patch: worked by the first implement that reaches it, then its trigger goes off.
class BenchPatch : public Component {
  public:
    static inline int worked = 0;

  protected:
    void on_trigger_enter(Collider& other) override
    {
        if (other.go().compare_tag("Plougher")) {
            ++worked;
            go().get<BoxCollider>()->set_enabled(false);
        }
    }
};

/// The 200 bystanders: a per-frame hook that does next to nothing.
class Idle : public Component {
  public:
    static inline uint64_t ticks = 0;

  protected:
    void on_update() override { ++ticks; }
};

/// Drives the implement body along a back-and-forth path over the rows.
class Sweeper : public Component {
  public:
    std::vector<glm::vec3> path;
    size_t leg = 0;
    glm::vec3 at{0.0f};
    bool done = false;

  protected:
    void on_physics_step() override
    {
        float budget = kSpeed * kStep;
        while (budget > 0.0f && leg + 1 < path.size()) {
            const glm::vec3 to = path[leg + 1];
            const float left = glm::length(to - at);
            if (left <= budget) {
                at = to;
                budget -= left;
                ++leg;
            } else {
                at += (to - at) * (budget / left);
                budget = 0.0f;
            }
        }
        done = leg + 1 >= path.size();
        get<Rigidbody>()->move_position(at);
    }
};

struct Result {
    int worked = 0;
    uint64_t steps = 0;
    double seconds = 0.0;
};

Result run_field(int n_patches)
{
    const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(n_patches))));
    const float half = static_cast<float>(side); // the field spans -side .. side
    BenchPatch::worked = 0;

    auto engine = std::make_unique<Engine>();
    engine->log().set_echo(false);
    Sweeper* sweeper = nullptr;
    engine->scenes().add(
        {"Field", -1, {}, [&](Scene& scene, const PreparedScene&) {
             GameObject& field = scene.create("Field");
             for (int r = 0; r < side; ++r) {
                 for (int c = 0; c < side; ++c) {
                     GameObject& patch = scene.create("Patch", &field);
                     patch.set_position({-half + 1.0f + 2.0f * static_cast<float>(c), 0.0f,
                                         -half + 1.0f + 2.0f * static_cast<float>(r)});
                     patch.add<BoxCollider>(glm::vec3(2.0f, 0.5f, 2.0f)).is_trigger = true;
                     patch.add<BenchPatch>();
                 }
             }
             for (int i = 0; i < 200; ++i) {
                 scene.create("Bystander").add<Idle>();
             }
             GameObject& body = scene.create("Implement");
             body.set_tag("Plougher");
             body.set_euler_angles({0.0f, 90.0f, 0.0f}); // its 5-unit length along the rows
             body.add<BoxCollider>(glm::vec3(3.0f, 2.0f, 5.0f));
             body.add<Rigidbody>().is_kinematic = true;
             Sweeper& s = body.add<Sweeper>();
             const float reach = half + 3.0f; // start and end clear of the field
             for (int r = 0; r < side; ++r) {
                 const float z = -half + 1.0f + 2.0f * static_cast<float>(r);
                 const float from = (r % 2 == 0) ? -reach : reach;
                 s.path.push_back({from, 1.0f, z});
                 s.path.push_back({-from, 1.0f, z});
             }
             s.at = s.path.front();
             body.set_position(s.at);
             sweeper = &s;
         }});
    engine->scenes().load("Field");
    engine->scenes().process_pending();
    PhysicsSystem& physics = PhysicsSystem::of(*engine);
    engine->frame(kStep); // settles the scene's lifecycle

    const uint64_t steps_before = physics.steps();
    uint64_t frames = 0;
    const auto t0 = std::chrono::steady_clock::now();
    while (!sweeper->done) {
        engine->frame(kStep);
        ++frames;
    }
    const auto t1 = std::chrono::steady_clock::now();
    Result r;
    r.steps = physics.steps() - steps_before;
    r.seconds = std::chrono::duration<double>(t1 - t0).count();
    r.worked = BenchPatch::worked;
    if (r.steps != frames) {
        std::fprintf(stderr, "field N=%d: %llu physics steps in %llu frames (expected one each)\n",
                     n_patches, static_cast<unsigned long long>(r.steps),
                     static_cast<unsigned long long>(frames));
    }
    engine->shutdown();
    return r;
}

} // namespace

int main()
{
    for (int n : {400, 1600, 6400}) {
        const Result r = run_field(n);
        std::printf("field N=%d worked=%d steps=%llu steps_per_second=%.1f\n", n, r.worked,
                    static_cast<unsigned long long>(r.steps),
                    r.seconds > 0.0 ? static_cast<double>(r.steps) / r.seconds : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
