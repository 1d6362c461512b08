// Game time, the fixed physics step, and random numbers.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "support/test_world.hpp"

namespace hm::test {
namespace {

// Runs worlds at chosen frame lengths and time scales and checks how many fixed physics steps come
// out and what the clocks read. A component and an engine system count the same steps, so both
// must be served alike. The random tests need no world except for the engine's own generator, and
// use narrow ranges and repeated seeds to make chance results checkable.
class StepCounter : public Component {
  public:
    int steps = 0;
    float step_dt = 0.0f;
    float frame_dt = 0.0f;

  protected:
    void on_physics_step() override
    {
        ++steps;
        // The same call gives the fixed step here and the scaled frame length in on_update.
        step_dt = time().delta_time();
    }
    void on_update() override { frame_dt = time().delta_time(); }
};

class SystemSteps : public EngineSystem {
  public:
    int steps = 0;
    void physics_step(float) override { ++steps; }
};

struct StepCase {
    float time_scale;
    float frame_time;
    int frames;
    int steps;
};

// Steps follow from scaled time at 0.02 s each. A 0.05 s frame leaves half a step over, so two
// frames make five. At scale 0.01 a step takes 100 frames, and the 5 spare frames keep rounding
// from losing the tenth.
const StepCase kSteps[] = {
    {0.0f, 0.02f, 100, 0},        // paused: no steps at all
    {1.0f, 0.02f, 50, 50},        // one per frame
    {1.0f, 1.0f / 60.0f, 60, 50}, // 1 s of 60 Hz frames: 50 steps
    {1.0f, 0.05f, 4, 10},         // 2, 3, 2, 3
    {0.5f, 0.02f, 100, 50},       // half speed: every other frame
    {2.0f, 0.02f, 10, 20},        //
    {0.01f, 0.02f, 1005, 10},     // the kit's nearly-paused dialogs
    {1.0f, 1.0f, 3, 24},          // a long hitch runs at most 8 steps and drops the rest
};

TEST(TimeTest, PhysicsStepsFollowScaledTime)
{
    for (const StepCase& c : kSteps) {
        SCOPED_TRACE(::testing::Message()
                     << "scale " << c.time_scale << ", frame " << c.frame_time << " s");
        TestWorld w(c.frame_time);
        SystemSteps& sys = w.engine().add_system(std::make_unique<SystemSteps>());
        StepCounter& counter = w.spawn<StepCounter>();
        w.frame(); // started: on the physics list from the next frame
        // The system was already stepped in the first frame and the component was not, so only
        // this counter is reset.
        sys.steps = 0;
        w.time().set_time_scale(c.time_scale);
        w.frames(c.frames);
        EXPECT_EQ(counter.steps, c.steps);
        EXPECT_EQ(sys.steps, c.steps);
        if (c.steps > 0) {
            EXPECT_EQ(counter.step_dt, Time::kFixedStep) << "delta_time inside a step";
        }
        // The frame's own delta is not cut by the step limit: the 1 s hitch still reads 1.0.
        EXPECT_FLOAT_EQ(counter.frame_dt, c.frame_time * c.time_scale);
    }
}

TEST(TimeTest, ScaledAndUnscaledClocks)
{
    TestWorld w(0.1f);
    w.frames(10);
    w.time().set_time_scale(0.0f);
    w.frames(10);
    w.time().set_time_scale(-3.0f); // taken as 0
    EXPECT_EQ(w.time().time_scale(), 0.0f);
    w.frames(10);
    w.time().set_time_scale(2.0f);
    w.frames(10);
    // Only the first and last ten frames move game time: 10 * 0.1 + 10 * 0.2 = 3, against 40 * 0.1
    // = 4 unscaled.
    EXPECT_NEAR(w.time().time(), 1.0 + 2.0, 1e-5);
    EXPECT_NEAR(w.time().unscaled_time(), 4.0, 1e-5);
    EXPECT_FLOAT_EQ(w.time().delta_time(), 0.2f);
    EXPECT_FLOAT_EQ(w.time().unscaled_delta_time(), 0.1f);
    EXPECT_EQ(w.time().frame_count(), 40u);
}

TEST(RandomTest, RangeIsClosedAndSeedable)
{
    Random r(1);
    // A range one float wide: both ends must come out.
    const float lo = 1.0f;
    const float hi = std::nextafter(1.0f, 2.0f);
    std::set<float> seen;
    for (int i = 0; i < 1000; ++i) {
        seen.insert(r.range(lo, hi));
    }
    EXPECT_EQ(seen, (std::set<float>{lo, hi}));

    for (int i = 0; i < 10000; ++i) {
        const float v = r.range(5.0f, -2.0f); // either order
        ASSERT_GE(v, -2.0f);
        ASSERT_LE(v, 5.0f);
    }
    EXPECT_EQ(r.range(3.0f, 3.0f), 3.0f);

    Random a(42);
    Random b(42);
    Random c(43);
    bool differs = false;
    for (int i = 0; i < 20; ++i) {
        const float va = a.range(0.0f, 1.0f);
        EXPECT_EQ(va, b.range(0.0f, 1.0f));
        // After the first difference c is no longer drawn from; one is enough.
        differs = differs || va != c.range(0.0f, 1.0f);
    }
    EXPECT_TRUE(differs);

    a.seed(7);
    b.seed(7);
    EXPECT_EQ(a.range(0.0f, 100.0f), b.range(0.0f, 100.0f));
}

TEST(RandomTest, EngineShorthandUsesTheEnginesSeed)
{
    TestWorld w;
    w.engine().random().seed(99);
    const float first = random_range(0.0f, 10.0f);
    // Seeding again rewinds the generator, so the same first number must return.
    w.engine().random().seed(99);
    EXPECT_EQ(random_range(0.0f, 10.0f), first);
}

TEST(RandomTest, RangeIntLeavesOutTheTop)
{
    Random r(3);
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        seen.insert(r.range_int(0, 4));
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3}));
    // An empty or reversed range gives its first argument, while the float range takes its ends in
    // either order.
    EXPECT_EQ(r.range_int(5, 5), 5);
    EXPECT_EQ(r.range_int(5, 2), 5);
}

} // namespace
} // namespace hm::test
