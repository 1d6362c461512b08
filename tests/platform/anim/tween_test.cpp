/*
 * Drives tween components and fill tweens frame by frame and checks value, completion and state. A
 * component tween waits its delay, writes the value between `from` and `to`, reports each finished
 * pass and, when it plays once, disables itself. tween_fill() needs no component: it returns a
 * handle and calls back on completion, unless it is cancelled or its image goes away. Scaled time
 * moves them all except where a tween asks to ignore it.
 */
#include <gtest/gtest.h>

#include "platform/anim/tween.hpp"
#include "platform/ui/ui_builder.hpp"
#include "support/test_world.hpp"

namespace hm::test {
namespace {

TEST(TweenPosition, WaitsDelayPlaysOnceInScaledTimeAndSwitchesOff)
{
    TestWorld world(0.1f);
    GameObject& obj = world.create("Mover");
    TweenPosition& tw = obj.add<TweenPosition>();
    tw.from = {0, 0, 0};
    tw.to = {10, 0, 0};
    tw.duration = 1.0f;
    tw.delay = 0.5f;
    int finished = 0;
    tw.on_finished = [&] { ++finished; };
    // Time stands still before the tween is first enabled, so the 30 frames, 3 s of real time,
    // must not use up the delay either.
    world.time().set_time_scale(0.0f);
    world.settle();
    world.frames(30);
    EXPECT_FLOAT_EQ(obj.local_position().x, 0.0f) << "held at time scale 0";

    world.time().set_time_scale(1.0f);
    world.frames(10); // 0.5 s delay + 0.5 s
    EXPECT_NEAR(obj.local_position().x, 5.0f, 1e-3);
    // Now 1.6 s in, one frame past the end at 0.5 + 1.0 s. The spare frame absorbs rounding in the
    // summed frame times.
    world.frames(6);
    EXPECT_FLOAT_EQ(obj.local_position().x, 10.0f);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(tw.enabled());
    world.frames(5);
    // Having disabled itself, the tween must not report its end again.
    EXPECT_EQ(finished, 1);

    // Enabling again starts over from `from`.
    tw.set_enabled(true);
    // Enabling writes `from` at once, without waiting for a frame. The 10 frames that follow reach
    // 5 again, so the 0.5 s delay is waited for a second time too.
    EXPECT_FLOAT_EQ(obj.local_position().x, 0.0f);
    world.frames(10);
    EXPECT_NEAR(obj.local_position().x, 5.0f, 1e-3);
}

TEST(Tweener, APausedGameAppliesNothingUntilTimeMovesAgain)
{
    // Counts the calls to apply(). A held tween would write the same value over and over, which a
    // check of the value alone cannot see.
    struct Counting : Tweener {
        int applied = 0;
        void apply(float) override { ++applied; }
    };
    TestWorld world(0.1f);
    Counting& tw = world.create("Plant").add<Counting>();
    tw.duration = 1.0f;
    world.settle();
    world.frames(4);
    // 4 frames are 0.4 s of 1 s. The pause has to fall within the pass, or there would be nothing
    // left to hold.
    const float half_way = tw.factor();
    ASSERT_GT(half_way, 0.0f);
    ASSERT_LT(half_way, 1.0f);

    world.time().set_time_scale(0.0f);
    const int before = tw.applied;
    world.frames(30);
    EXPECT_EQ(tw.applied, before) << "a held tween is applied again every frame";
    EXPECT_TRUE(tw.enabled());

    world.time().set_time_scale(1.0f);
    // 1.4 s in all: the tween must pick up from where it was held, stop at factor 1 and switch
    // itself off.
    world.frames(10);
    EXPECT_FLOAT_EQ(tw.factor(), 1.0f);
    EXPECT_FALSE(tw.enabled());
}

TEST(TweenScale, LoopAndPingPong)
{
    struct Case {
        TweenStyle style;
        int frames; // of 0.1 s, duration 1 s
        float expected;
        int passes;
    };
    // 13 frames are 1.3 s. Loop starts again and stands at 1 + 0.3; ping-pong runs backwards and
    // stands at 2 - 0.3 = 1.7. At 2.1 s it is going forward again, 1 + 0.1, with two ends behind
    // it.
    const Case cases[] = {
        {TweenStyle::Loop, 13, 1.3f, 1},     // second pass, 0.3 in
        {TweenStyle::PingPong, 13, 1.7f, 1}, // on the way back
        {TweenStyle::PingPong, 21, 1.1f, 2},
    };
    for (const Case& c : cases) {
        TestWorld world(0.1f);
        GameObject& obj = world.create("Patch");
        TweenScale& tw = obj.add<TweenScale>();
        tw.from = glm::vec3(1.0f);
        tw.to = glm::vec3(2.0f);
        tw.style = c.style;
        int passes = 0;
        tw.on_finished = [&] { ++passes; };
        world.settle();
        world.frames(c.frames);
        EXPECT_NEAR(obj.local_scale().y, c.expected, 1e-3)
            << static_cast<int>(c.style) << " " << c.frames;
        EXPECT_EQ(passes, c.passes);
        // Repeating styles report each pass but stay enabled, unlike a tween that plays once.
        EXPECT_TRUE(tw.enabled());
    }
}

TEST(TweenPosition, MovesAnchoredPositionOfUiObjects)
{
    // One frame of 0.25 s is half of the 0.5 s tween, which gives -400 after a single step.
    TestWorld world(0.25f);
    GameObject& canvas = ui::canvas(world.scene(), "Canvas");
    GameObject& panel = ui::panel(canvas, "Spec", ui::center(0, 0, 100, 100));
    TweenPosition& tw = panel.add<TweenPosition>();
    tw.from = {-800, 0, 0};
    tw.to = {0, 0, 0};
    tw.duration = 0.5f;
    tw.ignore_time_scale = true;
    world.time().set_time_scale(0.0f);
    world.settle();
    // `from` is already in place after settling, so the panel does not show at its final position
    // first.
    EXPECT_FLOAT_EQ(panel.get<RectTransform>()->anchored_position.x, -800.0f);
    world.frames(1);
    EXPECT_FLOAT_EQ(panel.get<RectTransform>()->anchored_position.x, -400.0f) << "unscaled";
}

// A bar that starts empty, in a world of 0.1 s frames. The callbacks count into `completions` by
// reference, so the rig has to outlive its tweens.
struct FillRig {
    TestWorld world{0.1f};
    Image* bar;
    int completions = 0;
    FillRig()
    {
        GameObject& canvas = ui::canvas(world.scene(), "Canvas");
        bar = &ui::fill_bar(canvas, "progressBarFill", ui::center(0, 0, 400, 40), Color::white(),
                            0.0f);
        world.settle();
    }
};

TEST(TweenFill, ReachesTargetInScaledTimeAndCompletesOnce)
{
    FillRig r;
    TweenHandle h = tween_fill(*r.bar, 0.5f, 1.0f, [&] { ++r.completions; });
    // 0.4 of the way from 0 to 0.5 is 0.2.
    r.world.frames(4);
    EXPECT_NEAR(r.bar->fill_amount, 0.2f, 1e-3);
    r.world.time().set_time_scale(0.0f);
    r.world.frames(20);
    EXPECT_NEAR(r.bar->fill_amount, 0.2f, 1e-3);
    EXPECT_TRUE(h.active());
    r.world.time().set_time_scale(1.0f);
    // 4 + 6 frames make the full second; the 20 paused ones count for nothing.
    r.world.frames(6);
    EXPECT_FLOAT_EQ(r.bar->fill_amount, 0.5f);
    EXPECT_EQ(r.completions, 1);
    EXPECT_TRUE(h.finished());
    r.world.frames(10);
    EXPECT_EQ(r.completions, 1);
}

TEST(TweenFill, CompletionMayStartTheNextTween)
{
    FillRig r;
    // The callback starts a tween on the same bar while the first is being finished. That must
    // neither disturb the running tweens nor end the new one along with the old.
    tween_fill(*r.bar, 1.0f / 6.0f, 0.2f, [&] {
        ++r.completions;
        tween_fill(*r.bar, 2.0f / 6.0f, 0.2f, [&] { ++r.completions; });
    });
    // Each tween takes 2 frames, so 6 leave two to spare for the handover.
    r.world.frames(6);
    EXPECT_EQ(r.completions, 2);
    EXPECT_FLOAT_EQ(r.bar->fill_amount, 2.0f / 6.0f);
}

TEST(TweenFill, CancelledOrDestroyedImageNeverCompletes)
{
    {
        FillRig r;
        TweenHandle h = tween_fill(*r.bar, 1.0f, 1.0f, [&] { ++r.completions; });
        r.world.frames(2);
        // Cancelling leaves the bar near 0.2, where it was, instead of jumping to the target or
        // calling back.
        h.cancel();
        r.world.frames(20);
        EXPECT_EQ(r.completions, 0);
        EXPECT_LT(r.bar->fill_amount, 0.5f);
    }
    {
        FillRig r;
        TweenHandle h = tween_fill(*r.bar, 1.0f, 1.0f, [&] { ++r.completions; });
        r.world.frames(2);
        // The object lives on without its image, so the tween has to watch the component and not
        // just the object. `bar` must not be read after this; the checks use the counter and the
        // handle.
        destroy(*r.bar); // the image component alone
        r.world.frames(20);
        EXPECT_EQ(r.completions, 0);
        EXPECT_FALSE(h.active());
    }
    {
        FillRig r;
        TweenHandle h = tween_fill(*r.bar, 1.0f, 1.0f, [&] { ++r.completions; });
        r.world.frames(2);
        // The image goes down with its object here, and the tween has to let go in the same way.
        destroy(r.bar->go()); // the scene is left, or the bar removed
        r.world.frames(20);
        EXPECT_EQ(r.completions, 0);
        EXPECT_FALSE(h.active());
    }
}

} // namespace
} // namespace hm::test
