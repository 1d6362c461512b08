// The kit's countdown: its text, its colour, the extra-time offer and its spinner.

#include <gtest/gtest.h>

#include "kit_rig.hpp"

using hm::test::TestWorld;
using kit_test::KitLevelRig;
using kit_test::LevelSpec;

TEST(KitTimerText, MinutesAndSecondsWithTwoDigits)
{
    struct Case {
        float seconds;
        const char* text;
    };
    // The fraction of a second is cut, not rounded: 1199.999 stays at 19:59 instead of turning to
    // 20:00, and 125.3 gives 2 minutes and 5 seconds.
    const Case cases[] = {{125.3f, "Time Left: 02:05"},
                          {1199.999f, "Time Left: 19:59"},
                          {9.4f, "Time Left: 00:09"},
                          {75.4f, "Time Left: 01:15"},
                          {0.0f, "Time Left: 00:00"}};
    for (const Case& c : cases) {
        EXPECT_EQ(TimerScript::time_left_text(c.seconds), c.text) << c.seconds;
    }
}

TEST(KitTimer, ATimedLevelCountsFromItsStartAndShowsItsTimeBar)
{
    TestWorld world;
    KitLevelRig rig(world, 1, LevelSpec{.timed = true, .time = 75.4f});
    rig.start();
    world.frames(3);
    EXPECT_TRUE(rig.timeBar->active_self());
    EXPECT_TRUE(rig.timer().go().active_self());
    EXPECT_EQ(rig.timerText->text, "Time Left: 01:15");
    world.seconds(10.0f);
    EXPECT_NEAR(rig.timer().time, 65.4f - 0.06f, 0.1f) << "the time that passed";
}

TEST(KitTimer, AnUntimedLevelNeverOffersAndNeverFails)
{
    TestWorld world;
    // One second on the clock would run out long before the ten seconds waited, so only the timed
    // flag can keep the offer and the failure dialog away.
    KitLevelRig rig(world, 1, LevelSpec{.loading = 0.1f, .timed = false, .time = 1.0f});
    rig.start();
    world.seconds(10.0f);
    EXPECT_FALSE(rig.timer().go().active_self());
    EXPECT_TRUE(rig.timer().stopTimer);
    EXPECT_FALSE(rig.offer->active_self());
    EXPECT_FALSE(rig.failed->active_self());
    EXPECT_FALSE(rig.timeBar->active_self());
}

TEST(KitTimer, TurnsRedUnderTenSecondsAndStaysRedAfterExtraTime)
{
    TestWorld world;
    KitLevelRig rig(world, 1, LevelSpec{.timed = true, .time = 10.05f});
    rig.start();
    world.frames(2);
    EXPECT_NE(rig.timerText->color, TimerScript::kLowTimeColor);
    world.frames(4);
    EXPECT_EQ(rig.timerText->color, TimerScript::kLowTimeColor);
    rig.gsh->VideoRewarded();
    world.frames(3);
    EXPECT_GT(rig.timer().time, 30.0f);
    EXPECT_EQ(rig.timerText->color, TimerScript::kLowTimeColor);
}

TEST(KitTimer, OfferAtExactlyHalfASecondNotAboveIt)
{
    // At time scale 0 a pass takes nothing off, so the check sees exactly the set time.
    for (const auto& [left, offered] : {std::pair{0.5f, true}, std::pair{0.51f, false}}) {
        TestWorld world;
        KitLevelRig rig(world, 1, LevelSpec{.timed = true, .time = 100.0f});
        rig.start();
        world.frames(2);
        world.time().set_time_scale(0.0f);
        // At normal speed the next pass would turn 0.51 into 0.49 and show the offer in both
        // cases, so the limit itself would go untested.
        rig.timer().time = left;
        world.frame();
        EXPECT_EQ(rig.offer->active_self(), offered) << left;
        EXPECT_EQ(rig.timer().stopTimer, offered) << left;
    }
}

TEST(KitTimer, ExtraTimeContinuesFromWhatWasLeft)
{
    TestWorld world;
    KitLevelRig rig(world, 1, LevelSpec{.timed = true, .time = 100.0f});
    rig.start();
    world.frames(2);
    rig.timer().time = 0.51f;
    world.frame(); // the pass takes 0.02 off: 0.49 left, the offer shows
    ASSERT_TRUE(rig.offer->active_self());
    world.frames(5);
    EXPECT_FLOAT_EQ(rig.timer().time, 0.49f) << "no countdown during the offer";
    EXPECT_GT(rig.spinner->fill_amount, 0.0f);

    world.time().set_time_scale(0.0f); // a frame of zero time, so the new pass takes nothing
    world.frame();
    rig.gsh->VideoRewarded();
    // Thirty seconds are added to the 0.49 that was left, at once and without waiting for another
    // frame.
    EXPECT_FLOAT_EQ(rig.timer().time, 30.49f);
    EXPECT_FALSE(rig.offer->active_self());
    EXPECT_FLOAT_EQ(rig.spinner->fill_amount, 0.0f);
    EXPECT_FALSE(rig.timer().stopTimer);
    world.time().set_time_scale(1.0f);
    world.seconds(1.0f);
    // A pass left over from before the offer, running beside the new one, would take two seconds
    // off here and leave about 28.49.
    EXPECT_NEAR(rig.timer().time, 29.49f, 0.05f) << "counting again, one pass per frame";
}

TEST(KitTimer, TheClockKeepsPaceWithRealTimeAtAnyFrameRate)
{
    // A pass waits 0.01 s: at 500 frames per second it spans five frames, and the clock once
    // fell by one frame's time per pass, a fifth of real time. Paused (0.01) it all but stops.
    struct Case {
        float frame_time;
        float scale;
        float taken_off; ///< in 10 s of play
    };
    const Case cases[] = {
        {0.002f, 1.0f, 10.0f}, {0.005f, 1.0f, 10.0f}, {0.02f, 1.0f, 10.0f},
        {0.05f, 1.0f, 10.0f},  {0.002f, 0.01f, 0.1f}, {0.02f, 0.01f, 0.1f},
    };
    for (const Case& c : cases) {
        TestWorld world(c.frame_time);
        KitLevelRig rig(world, 1, LevelSpec{.loading = 0.1f, .timed = true, .time = 100.0f});
        rig.start();
        world.frames(3);
        world.time().set_time_scale(c.scale);
        const float before = rig.timer().time;
        world.seconds(10.0f);
        EXPECT_NEAR(before - rig.timer().time, c.taken_off, 0.06f)
            << "frame " << c.frame_time << " scale " << c.scale;
    }
}

TEST(KitTimer, TheOfferLastsTheSameRealTimeAtAnyFrameRateAndWhilePaused)
{
    // The spinner once filled 0.004 per frame: at 500 frames per second the offer lapsed in
    // half a second. It now takes about 4.1 s of real time, paused or not.
    struct Case {
        float frame_time;
        bool paused;
    };
    for (const Case c : {Case{0.002f, false}, Case{0.002f, true}, Case{0.0167f, false},
                         Case{0.02f, true}, Case{0.05f, false}}) {
        TestWorld world(c.frame_time);
        KitLevelRig rig(world, 1, LevelSpec{.loading = 0.1f, .timed = true, .time = 100.0f});
        rig.start();
        world.frames(2);
        rig.timer().time = 0.5f;
        if (c.paused) {
            rig.gsh->pauseGameDialoug();
        }
        int frames = 0;
        while (rig.timer().go().active_self() && frames < 10000) {
            world.frame();
            ++frames;
        }
        const float lasted = static_cast<float>(frames) * c.frame_time;
        EXPECT_NEAR(lasted, 4.125f, c.frame_time + 0.001f) << c.frame_time << " " << c.paused;
        EXPECT_TRUE(rig.offer->active_self());
        EXPECT_FALSE(rig.offerButton->is_interactable()) << "a lapsed offer cannot be taken";
    }
}

TEST(KitTimer, ALapsedOfferFailsOnceAndGrantsNothing)
{
    TestWorld world;
    KitLevelRig rig(world, 1, LevelSpec{.loading = 0.1f, .timed = true, .time = 100.0f});
    rig.start();
    world.frames(2);
    rig.timer().time = 0.5f;
    world.frames(2);
    EXPECT_TRUE(rig.offerButton->is_interactable()) << "the offer can be taken while it runs";
    world.seconds(4.2f);
    ASSERT_FALSE(rig.timer().go().active_self());
    // A press that still reached the handler in the 2 s before the failure dialog gave the
    // clock nothing and closed the offer over a dead level.
    rig.gsh->VideoRewarded();
    EXPECT_LE(rig.timer().time, 0.5f);
    EXPECT_TRUE(rig.offer->active_self());
    world.seconds(2.1f);
    EXPECT_TRUE(rig.failed->active_self());
    EXPECT_FLOAT_EQ(world.time().time_scale(), 0.01f);
    const float spinner = rig.spinner->fill_amount;
    world.frames(20);
    EXPECT_FLOAT_EQ(rig.spinner->fill_amount, spinner) << "the timer's check ended with it";
}

TEST(KitTimer, AWinStopsTheCountdownAndStaysWonWhileThePlayerWaits)
{
    // Waiting on LEVEL COMPLETE used to let the countdown run out behind it and open the
    // failure dialog too.
    TestWorld world;
    KitLevelRig rig(world, 2, LevelSpec{.loading = 0.1f, .timed = true, .time = 5.0f});
    rig.start();
    world.frames(2);
    rig.gsh->levelFail_CompleteStatusEvent(true);
    const float left = rig.timer().time;
    // The wait is 24 times the level's five seconds, so a countdown still running behind the
    // dialog would have reached the offer and the failure.
    world.seconds(120.0f);
    EXPECT_TRUE(rig.complete->active_self());
    EXPECT_FALSE(rig.failed->active_self());
    EXPECT_FALSE(rig.offer->active_self());
    EXPECT_FLOAT_EQ(rig.timer().time, left);
    // The level is already won, so this failure report must not start the delayed failure dialog.
    // The three seconds that follow outlast its 2 s delay.
    rig.gsh->levelFail_CompleteStatusEvent(false); // a late report changes nothing
    world.seconds(3.0f);
    EXPECT_FALSE(rig.failed->active_self());
}
