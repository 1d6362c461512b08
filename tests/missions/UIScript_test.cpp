/*
 * Runs UIScript inside a small mission scene and checks each stage of a level: set-up, the typed
 * objective, play, pause and the two endings. The tests put the level number, saved values and
 * scene texts in place before scene.start(), since start-up picks the level, the tractor and the
 * objective from them; a test that leaves the level unset expects level 0. After that they call
 * the button and report methods directly, step simulated time, and read the result from dialogs,
 * prefs, analytics events and the audio state. The outcome delays run on scaled time, so a dialog
 * that sets the time scale to 0 also freezes whatever is still pending.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mission_scene.hpp"
#include "platform/audio/audio_listener.hpp"
#include "progress/General.hpp"
#include "progress/keys.hpp"

using hm::test::TestWorld;
using mission_test::MissionScene;

namespace {

// Counts exact name matches over everything logged so far, so a test can tell one report from a
// doubled one. The const_cast is needed to call analytics() through the const reference; the loop
// itself just reads.
int events_named(const hm::Engine& engine, const std::string& name)
{
    int n = 0;
    for (const auto& e : const_cast<hm::Engine&>(engine).analytics().events()) {
        n += e.name == name ? 1 : 0;
    }
    return n;
}

// Later matches overwrite earlier ones, so the result is the newest event's "lvl" as text. It is
// empty when no such event was logged, which fails a comparison with any level number.
std::string last_lvl(hm::Engine& engine, const std::string& name)
{
    std::string lvl;
    for (const auto& e : engine.analytics().events()) {
        if (e.name == name) {
            lvl = e.param_text("lvl");
        }
    }
    return lvl;
}

/// Records the objective text at the moment its panel is shown.
class PanelProbe : public hm::Component {
  public:
    hm::Text* text = nullptr;
    // Differs from an empty string, so a panel that was never enabled can be told from one shown
    // before any letter was typed.
    std::string seen = "(never shown)";

  protected:
    // Runs during activation, so it catches the text in the middle of start-up, which a check
    // after start() could not see. The text pointer must be set before the panel is enabled.
    void on_enable() override { seen = text->text; }
};

} // namespace

// Both index lists are walked in full, so a second level, area or tractor left active fails as
// well as a missing one.
TEST(UIScript, CreationShowsOnlyTheLevelsObjectsAndAreaAndTheSavedTractor)
{
    TestWorld world;
    MissionScene scene(world, 25, 5);
    General::CurrentLevel = 7;
    kSelectedVehicle.set(2);
    scene.start();

    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(scene.levels[i]->active_self(), i == 7) << i;
        EXPECT_EQ(scene.areas[i]->active_self(), i == 7) << i;
    }
    for (int t = 0; t < 5; ++t) {
        EXPECT_EQ(scene.tractors[t]->active_self(), t == 2) << t;
    }
    EXPECT_EQ(UIScript::instance.get(), scene.ui);
    EXPECT_EQ(scene.ui->levels.size(), 25u);
    EXPECT_EQ(scene.ui->machineArea[7], scene.areas[7]);
    EXPECT_FLOAT_EQ(scene.ui->t1y, 1.278f);
    EXPECT_FLOAT_EQ(scene.ui->t2y, 1.8358f);
}

// Vehicles 0 and 1 use the t1y height and 2 and 3 use t2y, while x and z come from the start
// point. Vehicle 4 has no placement: it stays at (100, 7, 100) but still takes the rotation.
TEST(UIScript, TractorTakesStartPointsLocalXZHeightByVehicleAndWorldRotation)
{
    struct Case {
        int vehicle;
        bool placed;
        float height;
    };
    const Case cases[] = {{0, true, 1.278f},
                          {1, true, 1.278f},
                          {2, true, 1.8358f},
                          {3, true, 1.8358f},
                          {4, false, 0.0f}};
    for (const Case& c : cases) {
        TestWorld world;
        MissionScene scene(world, 25, 5);
        General::CurrentLevel = 6;
        kSelectedVehicle.set(c.vehicle);
        scene.start();
        hm::GameObject& tractor = *scene.tractors[c.vehicle];
        // The local position is what counts: copying the start point's world position would give x
        // = 1006 instead of 6.
        const glm::vec3 at = tractor.local_position();
        if (c.placed) {
            // POS 6 sits at local (6, 0.5, -6) under a parent moved to (1000, 0, 2000).
            EXPECT_FLOAT_EQ(at.x, 6.0f) << c.vehicle;
            EXPECT_FLOAT_EQ(at.y, c.height) << c.vehicle;
            EXPECT_FLOAT_EQ(at.z, -6.0f) << c.vehicle;
        } else {
            EXPECT_FLOAT_EQ(at.x, 100.0f);
            EXPECT_FLOAT_EQ(at.y, 7.0f);
            EXPECT_FLOAT_EQ(at.z, 100.0f);
        }
        EXPECT_NEAR(tractor.euler_angles().y, 90.0f, 1e-3f) << c.vehicle;
        EXPECT_TRUE(tractor.active_self());
    }
}

// Level 30 of 3 and vehicle 9 of 2 are both past the end of their lists. The fallback is also
// written back to General::CurrentLevel, so the score (100) and the start event ("1") follow level
// 0 and not the stored number.
TEST(UIScript, StoredNumbersOutsideTheScenesListsFallBackToZero)
{
    TestWorld world;
    MissionScene scene(world, 3, 2);
    General::CurrentLevel = 30;
    kSelectedVehicle.set(9);
    scene.start();
    world.frames(2);

    EXPECT_EQ(General::CurrentLevel, 0);
    EXPECT_TRUE(scene.levels[0]->active_self());
    EXPECT_TRUE(scene.areas[0]->active_self());
    EXPECT_TRUE(scene.tractors[0]->active_self());
    EXPECT_FALSE(scene.tractors[1]->active_self());
    EXPECT_FLOAT_EQ(scene.tractors[0]->local_position().y, 1.278f);
    EXPECT_EQ(scene.ui->score, 100);
    EXPECT_EQ(last_lvl(world.engine(), "lvl_start"), "1");
    EXPECT_TRUE(world.log().contains("UIScript: level 30 is not in this scene; playing level 0"));
}

TEST(UIScript, LevelEventsCarryLevelPlusOne)
{
    // The first and last levels, each with its own world per outcome, because a run accepts a
    // single outcome.
    for (int level : {0, 24}) {
        for (bool won : {true, false}) {
            TestWorld world;
            MissionScene scene(world);
            General::CurrentLevel = level;
            UIScript& ui = scene.start();
            EXPECT_EQ(last_lvl(world.engine(), "lvl_start"), std::to_string(level + 1));
            if (won) {
                ui.Dia_Success();
                EXPECT_EQ(last_lvl(world.engine(), "lvl_finish"), std::to_string(level + 1));
            } else {
                ui.Dia_Failed();
                EXPECT_EQ(last_lvl(world.engine(), "lvl_fail"), std::to_string(level + 1));
            }
        }
    }
}

// With a pause of 0.1 s, "G" appears at once, "o" at about 0.1 s and OK comes on at about 0.2 s.
// The checks at 0.15 s and 0.25 s fall between those steps, leaving room for the 0.02 s frames.
TEST(UIScript, ObjectiveIsTypedLetterByLetterThenOkIsSwitchedOn)
{
    TestWorld world; // 0.02 s frames
    MissionScene scene(world);
    scene.texts[0] = "Go";
    scene.letter_pause = 0.1f;
    // The probe has to be on the panel before start(), which types the first letter and shows the
    // panel in the same call.
    auto& probe = scene.objective->add<PanelProbe>();
    probe.text = scene.obj_text;
    scene.start();
    EXPECT_EQ(probe.seen, "G");

    // The first letter went in before the panel showed; OK is off.
    EXPECT_EQ(scene.obj_text->text, "G");
    EXPECT_EQ(scene.ui->message, "Go");
    EXPECT_EQ(scene.ui->textComp, scene.obj_text);
    EXPECT_TRUE(scene.objective->active_self());
    EXPECT_FALSE(scene.okay->interactable);
    EXPECT_EQ(scene.tictic->play_count(), 1u);

    world.seconds(0.15f);
    EXPECT_EQ(scene.obj_text->text, "Go");
    EXPECT_EQ(scene.tictic->play_count(), 2u);
    EXPECT_FALSE(scene.okay->interactable) << "still waiting after the last letter";

    world.seconds(0.1f);
    EXPECT_TRUE(scene.okay->interactable);
    EXPECT_EQ(scene.tictic->play_count(), 2u);
}

// The text is five bytes but three letters. Stepping by byte would show half of a two-byte
// character and play five ticks.
TEST(UIScript, ALetterOfSeveralBytesIsTypedWhole)
{
    TestWorld world;
    MissionScene scene(world);
    scene.texts[0] = "\xC3\x89t\xC3\xA9"; // "Été"
    scene.start();
    EXPECT_EQ(scene.obj_text->text, "\xC3\x89");
    world.seconds(0.15f);
    EXPECT_EQ(scene.obj_text->text, "\xC3\x89t");
    world.seconds(0.1f);
    EXPECT_EQ(scene.obj_text->text, "\xC3\x89t\xC3\xA9");
    EXPECT_EQ(scene.tictic->play_count(), 3u) << "one tick per letter, not per byte";
}

// With no letters there is nothing to wait for: OK is already on when start() returns, with no
// tick played.
TEST(UIScript, EmptyObjectiveSwitchesOkOnAtOnce)
{
    TestWorld world;
    MissionScene scene(world);
    scene.texts[0] = "";
    scene.start();
    EXPECT_TRUE(scene.okay->interactable);
    EXPECT_EQ(scene.tictic->play_count(), 0u);
}

TEST(UIScript, StartHidesTheLoadingScreenAndLiftsTheAudioPause)
{
    TestWorld world;
    MissionScene scene(world);
    // The listener's pause is shared static state that the pause and outcome dialogs set, so a
    // level can begin with it still on.
    hm::AudioListener::set_pause(true);
    scene.start();
    EXPECT_FALSE(hm::AudioListener::pause());
    EXPECT_FALSE(scene.loading->active_self());
    EXPECT_EQ(scene.ui->score, 100);
}

TEST(UIScript, OkStartsPlayWithMusicOn)
{
    TestWorld world;
    MissionScene scene(world);
    scene.music->set_enabled(false);
    UIScript& ui = scene.start();
    // Time is stopped and the music switched off beforehand, so BtnOk itself must turn both on for
    // the checks to pass.
    world.time().set_time_scale(0.0f);
    ui.BtnOk();
    EXPECT_EQ(scene.click->play_count(), 1u);
    EXPECT_FLOAT_EQ(world.time().time_scale(), 1.0f);
    EXPECT_FALSE(scene.objective->active_self());
    EXPECT_TRUE(scene.music->enabled());
}

TEST(UIScript, SuccessOpensTheDialogTwoSecondsLaterAndCreditsTheScore)
{
    TestWorld world;
    MissionScene scene(world);
    General::CurrentLevel = 3;
    kTotalScore.set(50);
    UIScript& ui = scene.start();
    ui.SuccessFunction();
    EXPECT_EQ(scene.success->play_count(), 1u);
    EXPECT_EQ(scene.score_text->text, "400");

    world.seconds(1.9f);
    EXPECT_FALSE(scene.dia_success->active_self());
    EXPECT_EQ(kTotalScore.get(), 50);
    world.seconds(0.2f);
    EXPECT_TRUE(scene.dia_success->active_self());
    EXPECT_FALSE(scene.btn_pause->active_self());
    EXPECT_EQ(kTotalScore.get(), 450);
    EXPECT_EQ(kLevelLockState.get(4), 0);
    // Reads the stored key directly; the default of -1 separates a written 0 from a key that was
    // never saved.
    EXPECT_TRUE(world.prefs().get_int("lvl_lockstate4", -1) == 0);
    EXPECT_FLOAT_EQ(world.time().time_scale(), 0.0f);
    EXPECT_TRUE(hm::AudioListener::pause());
    EXPECT_EQ(events_named(world.engine(), "lvl_finish"), 1);
}

// A win clears the lock of the level after it. Level 23 clears 24, but 24 is the last, so no key
// for 25 may appear.
TEST(UIScript, LockFlagIsWrittenAfterLevel23ButNotAfter24)
{
    {
        TestWorld world;
        MissionScene scene(world);
        General::CurrentLevel = 23;
        kLevelLockState.set(24, 1);
        scene.start().Dia_Success();
        EXPECT_EQ(world.prefs().get_int("lvl_lockstate24", -1), 0);
    }
    {
        TestWorld world;
        MissionScene scene(world);
        General::CurrentLevel = 24;
        scene.start().Dia_Success();
        EXPECT_EQ(world.prefs().get_int("lvl_lockstate25", -1), -1);
        EXPECT_EQ(kTotalScore.get(), 2500) << "the last level still credits its coins";
    }
}

// The rules behind the table: a failure replaces a success still pending, an opened dialog is
// final, a success never replaces a failure, and leaving cancels whatever is pending.
TEST(UIScript, OneOutcomePerRunWhateverOrderTheReportsComeIn)
{
    // Each step happens `after` seconds of scaled time past the one before it.
    enum class Step { Success, Failure, Leave };
    struct Report {
        Step step;
        float after;
    };
    struct Case {
        const char* name;
        std::vector<Report> reports;
        bool won;
        bool lost;
    };
    // Success is due after 2 s and failure after 1.5 s. Water at 1.9 s therefore still beats the
    // success by 0.1 s, while water at 2.5 s finds the success dialog already open.
    const Case cases[] = {
        {"a second success while the first is pending",
         {{Step::Success, 0.0f}, {Step::Success, 1.0f}},
         true,
         false},
        {"two successes in one frame", {{Step::Success, 0.0f}, {Step::Success, 0.0f}}, true, false},
        {"water with a success pending",
         {{Step::Success, 0.0f}, {Step::Failure, 0.3f}},
         false,
         true},
        {"water as the success dialog is due",
         {{Step::Success, 0.0f}, {Step::Failure, 1.9f}},
         false,
         true},
        {"tractor and implement in the water in one step",
         {{Step::Failure, 0.0f}, {Step::Failure, 0.0f}},
         false,
         true},
        {"a success after the water", {{Step::Failure, 0.0f}, {Step::Success, 0.5f}}, false, true},
        {"water after the success dialog",
         {{Step::Success, 0.0f}, {Step::Failure, 2.5f}},
         true,
         false},
        {"a success after the failure dialog",
         {{Step::Failure, 0.0f}, {Step::Success, 2.0f}},
         false,
         true},
        {"the level left with its success pending",
         {{Step::Success, 0.0f}, {Step::Leave, 1.0f}},
         false,
         false},
        {"the level left with its failure pending, then a report",
         {{Step::Failure, 0.0f}, {Step::Leave, 0.5f}, {Step::Success, 0.1f}},
         false,
         false},
    };
    for (const Case& c : cases) {
        TestWorld world;
        MissionScene scene(world);
        General::CurrentLevel = 1;
        UIScript& ui = scene.start();
        for (const Report& r : c.reports) {
            world.seconds(r.after);
            switch (r.step) {
            case Step::Success:
                ui.SuccessFunction();
                break;
            case Step::Failure:
                ui.FailFunction();
                break;
            case Step::Leave:
                ui.Btn_MainMenu();
                break;
            }
        }
        // Longer than either delay, so every outcome that can come due has done so before time is
        // switched back on.
        world.seconds(5.0f);
        // NEXT, REPLAY and MENU run time again while the next scene loads: a step left
        // pending would come due now.
        hm::time().set_time_scale(1.0f);
        world.seconds(5.0f);
        EXPECT_EQ(events_named(world.engine(), "lvl_finish"), c.won ? 1 : 0) << c.name;
        EXPECT_EQ(events_named(world.engine(), "lvl_fail"), c.lost ? 1 : 0) << c.name;
        // Level 1 is worth 200, so a success credited twice would show as 400.
        EXPECT_EQ(kTotalScore.get(), c.won ? 200 : 0) << c.name;
        EXPECT_EQ(world.prefs().get_int("lvl_lockstate2", -1), c.won ? 0 : -1) << c.name;
        EXPECT_EQ(scene.dia_success->active_self(), c.won) << c.name;
        EXPECT_EQ(scene.dia_failed->active_self(), c.lost) << c.name;
    }
}

// The 10 s spent paused do not count: 1.0 s before and 0.9 s after make 1.9 s, just short of the 2
// s delay, and the next 0.2 s passes it.
TEST(UIScript, PauseHoldsTheSuccessDelayUntilResume)
{
    TestWorld world;
    MissionScene scene(world);
    UIScript& ui = scene.start();
    ui.SuccessFunction();
    world.seconds(1.0f);
    ui.Btn_Paused();
    EXPECT_FLOAT_EQ(world.time().time_scale(), 0.0f);
    EXPECT_TRUE(scene.dia_pause->active_self());
    EXPECT_TRUE(hm::AudioListener::pause());
    EXPECT_FALSE(scene.music->enabled());

    world.seconds(10.0f);
    EXPECT_FALSE(scene.dia_success->active_self());

    ui.Btn_Resume();
    EXPECT_FALSE(scene.dia_pause->active_self());
    EXPECT_FALSE(hm::AudioListener::pause());
    EXPECT_TRUE(scene.music->enabled());
    EXPECT_FLOAT_EQ(world.time().time_scale(), 1.0f);
    EXPECT_EQ(scene.click->play_count(), 2u);
    world.seconds(0.9f);
    EXPECT_FALSE(scene.dia_success->active_self());
    world.seconds(0.2f);
    EXPECT_TRUE(scene.dia_success->active_self());
}

// The checks at 1.4 s and 1.6 s bracket the delay. Unlike the success dialog, this one leaves the
// pause button showing, and it adds nothing to the total.
TEST(UIScript, FailureOpensItsDialogAfterOneAndAHalfSecondsAndKeepsThePauseButton)
{
    TestWorld world;
    MissionScene scene(world);
    General::CurrentLevel = 2;
    UIScript& ui = scene.start();
    ui.FailFunction();
    EXPECT_EQ(scene.fail->play_count(), 1u);
    world.seconds(1.4f);
    EXPECT_FALSE(scene.dia_failed->active_self());
    world.seconds(0.2f);
    EXPECT_TRUE(scene.dia_failed->active_self());
    EXPECT_TRUE(scene.btn_pause->active_self());
    EXPECT_FLOAT_EQ(world.time().time_scale(), 0.0f);
    EXPECT_TRUE(hm::AudioListener::pause());
    EXPECT_EQ(last_lvl(world.engine(), "lvl_fail"), "3");
    EXPECT_EQ(kTotalScore.get(), 0);
}

// The stored value is a flag: one star and five stars both leave 1, so the count cannot be read
// back from it.
TEST(UIScript, StarsStoreGameRatedWhateverTheCount)
{
    for (int stars : {1, 5}) {
        TestWorld world;
        MissionScene scene(world);
        scene.start().Stars(stars);
        EXPECT_EQ(world.prefs().get_int("GameRated", 0), 1) << stars;
    }
}

TEST(UIScript, NoteOkClosesTheNote)
{
    TestWorld world;
    MissionScene scene(world);
    scene.start().Note_OK();
    EXPECT_FALSE(scene.dia_note->active_self());
}
