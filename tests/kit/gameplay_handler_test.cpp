// The kit's in-level handler: level start, cut scene timing, outcome dialogs, unlock and
// reward, the coin counter, pause and the scene moves.

#include <gtest/gtest.h>

#include "kit_rig.hpp"
#include "progress/keys.hpp"

using hm::test::TestWorld;
using kit_test::KitLevelRig;
using kit_test::LevelSpec;

namespace {

/// Runs frames until `pred` holds; returns the scaled time it took (or -1 after `limit` s).
template <class Pred> double time_until(TestWorld& world, Pred pred, double limit = 60.0)
{
    // The predicate is tested before each frame, so a condition that already holds gives 0 and the
    // result is exact to one frame. The limit counts scaled time too, so a slowed time scale
    // stretches the number of frames it allows.
    const double start = world.time().time();
    while (world.time().time() - start < limit) {
        if (pred()) {
            return world.time().time() - start;
        }
        world.frame();
    }
    // No caller expects a negative time, so running out of time fails its EXPECT_NEAR instead of
    // hanging the test.
    return -1.0;
}

} // namespace

TEST(KitLevelStart, SpawnsTheSavedLevelAndShowsTheObjectiveWhenTheLoadingScreenGoes)
{
    // Four levels with 2 saved: the spawned level is neither the first nor the last, so a handler
    // that ignored the saved value would be caught.
    TestWorld world;
    world.prefs().set_int("SelectedLevel", 2);
    KitLevelRig rig(world, 4, LevelSpec{.loading = 3.0f});
    rig.start();

    EXPECT_EQ(rig.gsh->selectedLevel, 2);
    EXPECT_EQ(rig.gsh->returnLevelModelHandler(), rig.models[2]);
    EXPECT_TRUE(rig.models[2]->go().active_self());
    EXPECT_FALSE(rig.models[1]->go().active_self());
    EXPECT_EQ(world.prefs().get_int("ComingFromGP"), 1);
    EXPECT_TRUE(rig.loading->active_self());
    EXPECT_FALSE(rig.button->active_self()) << "buttons hidden from creation";
    EXPECT_FALSE(rig.timeBar->active_self()) << "untimed level hides the timer display";

    // The clock is read after start() has already run a frame, so the measured time falls a little
    // short of 3 s; the tolerance of 0.05 covers that.
    const double t = time_until(world, [&] { return rig.objDialoug->active_self(); });
    EXPECT_NEAR(t, 3.0, 0.05);
    EXPECT_FALSE(rig.loading->active_self());
    EXPECT_EQ(rig.objText->text, "Objective 2");
    // Without a cut scene the buttons stay hidden even long after the objective appears. With one,
    // the hand-over at its end brings them back, as the cut scene tests below check.
    world.seconds(5.0f);
    EXPECT_FALSE(rig.button->active_self()) << "a scene control shows the buttons";
}

TEST(KitLevelStart, SavedLevelOutsideTheListIsClampedNotIndexed)
{
    // With three levels the valid indices are 0 to 2, so 7 comes down to 2 and -3 comes up to 0.
    // Each value gets a fresh world, so the log line found belongs to that value alone.
    for (int32_t saved : {7, -3}) {
        TestWorld world;
        world.prefs().set_int("SelectedLevel", saved);
        KitLevelRig rig(world, 3);
        rig.start();
        const int32_t expected = saved < 0 ? 0 : 2;
        EXPECT_EQ(rig.gsh->selectedLevel, expected) << saved;
        EXPECT_TRUE(rig.models[static_cast<size_t>(expected)]->go().active_self());
        EXPECT_TRUE(kit_test::logged(world, "SelectedLevel")) << saved;
    }
}

TEST(KitCutScene, SkipButtonAtHalfAndObjectiveAtTheEndShownOnce)
{
    TestWorld world;
    KitLevelRig rig(world, 2,
                    LevelSpec{.loading = 3.0f, .cut_scene = true, .cut_scene_duration = 8.0f});
    rig.start();

    // The skip button is due after the loading time plus half the cut scene: 3 + 8 / 2 = 7 s.
    EXPECT_NEAR(time_until(world, [&] { return rig.skip->active_self(); }), 7.0, 0.05);
    EXPECT_FALSE(rig.objDialoug->active_self());
    EXPECT_FALSE(rig.button->active_self());
    // This wait starts where the last one ended, at 7 s, so the end of the cut scene at 3 + 8 = 11
    // s is 4 s away.
    EXPECT_NEAR(time_until(world, [&] { return rig.objDialoug->active_self(); }), 4.0, 0.05)
        << "buttons and objective 11 s after the load";
    EXPECT_TRUE(rig.button->active_self());
}

TEST(KitCutScene, SkippingBringsTheObjectiveForwardAndTheEndDoesNotShowItAgain)
{
    TestWorld world;
    KitLevelRig rig(world, 1,
                    LevelSpec{.loading = 3.0f, .cut_scene = true, .cut_scene_duration = 8.0f});
    rig.start();
    // 7.5 s lies between the skip button's appearance at 7 s and the natural end at 11 s, so the
    // hand-over seen next can come only from the skip.
    world.seconds(7.5f);
    rig.models[0]->skipCutSceneHandler();
    EXPECT_TRUE(rig.objDialoug->active_self());
    EXPECT_TRUE(rig.button->active_self());

    rig.objDialoug->set_active(false); // the player closes it
    // This brings the clock to about 13.5 s, past the end at 11 s. Closing the dialog first
    // matters: left open, it would hide whether the end had opened it a second time.
    world.seconds(6.0f);               // past the cut scene's own end
    EXPECT_FALSE(rig.objDialoug->active_self()) << "shown once per load";
}

TEST(KitCutScene, SkipFlagAloneHoldsTheObjectiveUntilTheEndThenNothing)
{
    // With 1 s of loading and a 4 s cut scene, the skip point is at 3 s and the end at 5 s. The
    // press comes at 3.5 s and the last check at 6.5 s, one on each side of the end.
    TestWorld world;
    KitLevelRig rig(world, 1,
                    LevelSpec{.loading = 1.0f, .cut_scene = true, .cut_scene_duration = 4.0f});
    rig.start();
    world.seconds(3.5f);
    // The handler's method only raises the flag on the level model. Unlike skipCutSceneHandler()
    // in the test above, it does not show the objective itself.
    rig.gsh->skipButtonPressed();
    EXPECT_TRUE(rig.models[0]->skipCutScene);
    world.seconds(3.0f);
    EXPECT_FALSE(rig.objDialoug->active_self()) << "a raised flag cancels the hand-over";
}

TEST(KitOutcome, CompletionUnlocksOnlyFromTheHighestLevelAndPaysEveryTime)
{
    TestWorld world;
    // One ledger serves all the cases, so each expected balance builds on the one before: 1000 +
    // 100 = 1100, replaying level 0 gives 1200, and level 2 pays its own 300 to reach 1500.
    // Reordering the cases changes these numbers.
    auto& ledger = kit_test::make_ledger(world, {100, 200, 300});
    ledger.setTotalEarnedCoins(1000);

    struct Case {
        int32_t selected;
        int32_t unlocked_before;
        int32_t unlocked_after;
        int32_t ledger_after;
    };
    // Level 0 from 0 opens 1; replaying 0 opens nothing but pays; the last level opens nothing.
    const Case cases[] = {{0, 0, 1, 1100}, {0, 1, 1, 1200}, {2, 2, 2, 1500}};
    for (const Case& c : cases) {
        world.prefs().set_int("SelectedLevel", c.selected);
        // The unlock value is the index of the highest open level, not a count, so with three
        // levels it stops at 2.
        world.prefs().set_int("TotalLevelsUnlocked", c.unlocked_before);
        KitLevelRig rig(world, 3, LevelSpec{.loading = 0.1f});
        rig.start();
        rig.gsh->levelFail_CompleteStatusEvent(true);
        // The two waits bracket the delay: still closed at 1.9 s, open by 2.1 s.
        world.seconds(1.9f);
        EXPECT_FALSE(rig.complete->active_self()) << "2 s of scaled time first";
        world.seconds(0.2f);
        EXPECT_TRUE(rig.complete->active_self());
        EXPECT_EQ(world.prefs().get_int("TotalLevelsUnlocked"), c.unlocked_after) << c.selected;
        EXPECT_EQ(world.prefs().get_int("TotalCoinsEarned"), c.ledger_after) << c.selected;
        EXPECT_FLOAT_EQ(world.time().time_scale(), 1.0f) << "the complete dialog keeps the scale";
        // The old handler and its levels go before the next case builds a rig in the same world,
        // so a single handler reacts to the next outcome.
        rig.gsh->go().destroy();
        for (auto* m : rig.models) {
            m->go().destroy();
        }
        world.frame();
    }
}

TEST(KitOutcome, WithoutALedgerTheLevelStillUnlocksButPaysNothing)
{
    TestWorld world;
    KitLevelRig rig(world, 3, LevelSpec{.loading = 0.1f});
    rig.start();
    rig.gsh->levelFail_CompleteStatusEvent(true);
    world.seconds(2.1f);
    EXPECT_EQ(world.prefs().get_int("TotalLevelsUnlocked"), 1);
    EXPECT_EQ(world.prefs().get_int("TotalCoinsEarned"), 0);
    // The counter never starts, so the text keeps the empty value the rig gave it.
    EXPECT_EQ(rig.coins->text, "");
}

TEST(KitOutcome, FailureOpensItsDialogAtAHundredthOfTheTimeScale)
{
    TestWorld world;
    KitLevelRig rig(world, 1, LevelSpec{.loading = 0.1f});
    rig.start();
    rig.gsh->levelFail_CompleteStatusEvent(false);
    world.seconds(2.1f);
    EXPECT_TRUE(rig.failed->active_self());
    EXPECT_FALSE(rig.button->active_self());
    EXPECT_FLOAT_EQ(world.time().time_scale(), 0.01f);

    // The back key on the failed dialog opens the pause dialog on top; resume gives 1.
    world.engine().input().tap(hm::Key::Escape);
    world.frame();
    EXPECT_TRUE(rig.pause->active_self());
    // Resuming does not return to the 0.01 the failed dialog had set. The scale goes to 1 and the
    // failed dialog stays open beneath.
    rig.gsh->resumeGameplay();
    EXPECT_FLOAT_EQ(world.time().time_scale(), 1.0f);
    EXPECT_TRUE(rig.failed->active_self());
}

TEST(KitOutcome, CounterCountsTheWholeTotalInStepsOf25)
{
    TestWorld world;
    auto& ledger = kit_test::make_ledger(world, {100});
    ledger.setTotalEarnedCoins(10000);
    KitLevelRig rig(world, 1, LevelSpec{.loading = 0.1f});
    rig.start();
    rig.gsh->levelFail_CompleteStatusEvent(true);
    // Stepping frame by frame stops in the very frame that opens the dialog. A fixed wait could
    // run past it and miss the counter's first steps.
    while (!rig.complete->active_self()) {
        world.frame();
    }
    EXPECT_EQ(rig.gsh->counted_total(), 10100);
    int steps = 0;
    // One step below zero, so the first value the counter shows must be 0. Step n then shows 25 *
    // (n - 1): step 403 shows 10,050.
    int previous = -25;
    // The bound of 1000 steps ends the loop if the total never appears; the exact count is checked
    // afterwards.
    while (rig.coins->text != "10100" && steps < 1000) {
        world.frame();
        ++steps;
        if (rig.coins->text != "10100") {
            const int shown = std::stoi(rig.coins->text);
            EXPECT_EQ(shown, previous + 25) << "one step per frame";
            previous = shown;
        }
    }
    // The 404th step writes 10,075 and the total in the same frame.
    EXPECT_EQ(steps, 404);
    // The last step's text is already the total and is not parsed, so the last value recorded is
    // that of step 403.
    EXPECT_EQ(previous, 10050);
}

TEST(KitPause, PauseSlowsToAHundredthAndTheBackKeyKeepsItOpen)
{
    TestWorld world;
    KitLevelRig rig(world, 1, LevelSpec{.loading = 0.1f});
    rig.start();
    world.engine().input().tap(hm::Key::Escape);
    world.frame();
    EXPECT_TRUE(rig.pause->active_self());
    EXPECT_FLOAT_EQ(world.time().time_scale(), 0.01f);
    // A key that toggled the dialog would close it here; only resumeGameplay() does that.
    world.engine().input().tap(hm::Key::Escape);
    world.frame();
    EXPECT_TRUE(rig.pause->active_self());
    rig.gsh->resumeGameplay();
    EXPECT_FALSE(rig.pause->active_self());
    EXPECT_FLOAT_EQ(world.time().time_scale(), 1.0f);
}

TEST(KitMoves, NextGoesOnOrHomeAfterTheLastLevel)
{
    TestWorld world;
    kit_test::register_kit_indices(world);
    world.load_now("KitGame");
    world.prefs().set_int("SelectedLevel", 2);
    {
        KitLevelRig rig(world, 10, LevelSpec{.loading = 0.1f});
        rig.start();
        // Slowed as an open dialog would leave it, to show that next() itself restores the scale
        // before moving on.
        world.time().set_time_scale(0.01f);
        rig.gsh->next();
        EXPECT_FLOAT_EQ(world.time().time_scale(), 1.0f);
        EXPECT_EQ(world.prefs().get_int("SelectedLevel"), 3);
        world.frame();
        EXPECT_EQ(world.engine().scenes().active_name(), "KitGame");
    }
    // Index 9 is the last of ten levels, so there is no next one: the saved level stays as it is
    // and the move goes to build index 1.
    world.prefs().set_int("SelectedLevel", 9);
    KitLevelRig last(world, 10, LevelSpec{.loading = 0.1f});
    last.start();
    last.gsh->next();
    EXPECT_EQ(world.prefs().get_int("SelectedLevel"), 9);
    EXPECT_TRUE(last.loading->active_self());
    // The load may take several frames, so the loop polls and gives up after ten.
    for (int i = 0; i < 10 && world.engine().scenes().active_build_index() != 1; ++i) {
        world.frame();
    }
    EXPECT_EQ(world.engine().scenes().active_build_index(), 1) << "home is the kit menu";
}

TEST(KitMoves, RestartReloadsTheActiveSceneWithThePercentDisplay)
{
    TestWorld world;
    kit_test::register_kit_indices(world);
    world.load_now("KitGame");
    KitLevelRig rig(world, 1, LevelSpec{.loading = 0.1f});
    rig.start();
    // Hidden by hand so that the check below proves restartGame() opened it, not the level start.
    rig.loading->set_active(false);
    // The rig wires no percent text, so the coin label stands in for one.
    rig.gsh->loading_Text = rig.coins;
    rig.gsh->restartGame();
    EXPECT_TRUE(rig.loading->active_self());
    EXPECT_EQ(rig.coins->text.back(), '%') << "written in the frame the load starts";
    // The scene has the same name before and after the restart, so the name alone proves nothing.
    // The registered scene builds no objects, which makes the handler's disappearance the sign of
    // a real reload.
    for (int i = 0; i < 20 && world.engine().scenes().active()->find("Handler"); ++i) {
        world.frame();
    }
    EXPECT_EQ(world.engine().scenes().active_name(), "KitGame");
    EXPECT_EQ(world.engine().scenes().active()->find("Handler"), nullptr) << "a fresh load";
}

TEST(KitLoadingBar, FillsBy0003PerPhysicsStepAndStopsWhenFull)
{
    TestWorld world;
    // A loading time of 100 s keeps the end of the loading screen well outside the 400 frames, or
    // 8 s, this test can run.
    KitLevelRig rig(world, 1, LevelSpec{.loading = 100.0f});
    hm::Image& bar = world.create("Bar").add<hm::Image>();
    bar.fill_amount = 0.0f;
    rig.gsh->LoadingImage = &bar;
    rig.gsh->Isloading = true;
    world.settle();
    world.frames(100); // one physics step per 0.02 s frame
    // 100 steps of 0.003 make 0.3; the tolerance is just over one step, so one step more or less
    // still passes.
    EXPECT_NEAR(bar.fill_amount, 0.3f, 0.0031f);
    int frames = 100;
    while (rig.gsh->Isloading && frames < 400) {
        world.frame();
        ++frames;
    }
    // 1 / 0.003 is 333.3, so 333 steps leave the bar at 0.999 and step 334 fills it.
    EXPECT_NEAR(frames, 334, 1) << "full after 334 steps";
    EXPECT_FLOAT_EQ(bar.fill_amount, 1.0f);
}
