// The mission selection panel, the crop-mode locks, the level list's scroll bar and the
// panel chooser.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "fixtures.hpp"
#include "platform/core/engine.hpp"
#include "progress/General.hpp"
#include "progress/keys.hpp"
#include "progress/wallet.hpp"
#include "support/test_world.hpp"

namespace {

using hm::test::TestWorld;

/// Every level locked but those listed (as after some wins).
void LockAllBut(std::set<int> open)
{
    for (int level = 0; level < 25; ++level) {
        // The stored flag is inverted: 0 means open and 1 means locked. All 25 flags are written,
        // so none set earlier survives, and an empty set locks level 0 too.
        kLevelLockState.set(level, open.contains(level) ? 0 : 1);
    }
}

/// A menu scene opened on the mission selection, with a registered "GamePlay".
struct SelectionWorld {
    // Declared before the pointers below, which refer to objects living in this world. The
    // constructor only resets statics and registers the scene; `fade` stays null until Open()
    // fills it.
    TestWorld world;
    fixtures::Shared shared;
    Fade* fade = nullptr;
    fixtures::Menu m;

    SelectionWorld()
    {
        fixtures::ResetStatics();
        kFirstTime.set(1);
        // The empty third field is the preparation step, so this level has nothing to wait for.
        // The slider test registers one that does.
        world.engine().scenes().add(
            {"GamePlay", -1, {}, [](hm::Scene& s, const hm::PreparedScene&) {
                 s.create("Level");
             }});
    }
    void Open()
    {
        // Panel 3 is the mission selection. It has to be set before the world settles, because
        // that is when the panel is chosen. For the same reason a test writes its lock flags and
        // "UnlockedLevels" before calling Open().
        EnableRespectivePanel::menuPanelNum = 3;
        shared = fixtures::AddShared(world.scene());
        fade = &fixtures::AddFade(world.scene());
        m = fixtures::AddMenu(world.scene());
        world.settle();
        world.frame();
    }
    MissionSelection& s() { return *m.selection; }
    // The level is not checked here. It must be 0 to 24, as a negative one would turn into a huge
    // index.
    hm::GameObject* Button(int level) { return m.selection->Buttons[static_cast<size_t>(level)]; }
    bool Open(int level)
    {
        // Child 2 of a level button is the lock overlay, child 0 the highlight. A level counts as
        // open only when the button component is enabled and the overlay is hidden, so a
        // half-updated button reads as closed.
        hm::GameObject* b = Button(level);
        return b->get<hm::Button>()->enabled() && !b->child(2)->active_self();
    }
    const std::string& scene() { return world.engine().scenes().active_name(); }
};

TEST(MissionSelection, LevelButtonsFollowTheLockFlags)
{
    SelectionWorld w;
    LockAllBut({0, 3, 12});
    w.Open();
    EXPECT_EQ(MissionSelection::instance.get(), &w.s());
    EXPECT_EQ(EnableRespectivePanel::menuPanelNum, 3);
    EXPECT_EQ(w.shared.canvas->render_mode, hm::RenderMode::ScreenSpaceOverlay);
    for (int level = 0; level < 25; ++level) {
        const bool open = level == 0 || level == 3 || level == 12;
        EXPECT_EQ(w.Open(level), open) << level;
        EXPECT_EQ(w.Button(level)->child(0)->active_self(), level == 0) << "first highlight";
    }
    // The starting level follows "UnlockedLevels", not the highest open flag: the key is unset
    // here, which gives 0 although level 12 is open.
    EXPECT_EQ(General::CurrentLevel, 0);
    EXPECT_TRUE(w.s().unlockallBtn->active_self()) << "levels still locked";
}

TEST(MissionSelection, FreshInstallOpensEveryLevelAndHidesUnlockAll)
{
    SelectionWorld w; // no lock flag stored: all read 0
    w.Open();
    for (int level = 0; level < 25; ++level) {
        EXPECT_TRUE(w.Open(level)) << level;
    }
    EXPECT_FALSE(w.s().unlockallBtn->active_self());
}

TEST(MissionSelection, UnlockedLevelsAboveTheButtonsIsRepaired)
{
    SelectionWorld w;
    LockAllBut({0});
    // The last button has index 24, so 30 is out of range. Opening the screen must write 24 back
    // to the key and open all the buttons, although the flags of levels 1 to 24 say locked.
    kUnlockedLevels.set(30);
    w.Open();
    EXPECT_EQ(kUnlockedLevels.get(), 24);
    EXPECT_EQ(General::CurrentLevel, 24);
    for (int level = 0; level < 25; ++level) {
        EXPECT_TRUE(w.Open(level)) << level;
        EXPECT_TRUE(w.Button(level)->get<hm::Button>()->interactable);
    }
    // A value raised past the buttons while the screen runs opens them all, no more.
    kUnlockedLevels.set(1000);
    w.world.frame();
    EXPECT_TRUE(w.Open(24));
}

TEST(MissionSelection, UnlockedLevelsOpensButtonsEveryFrame)
{
    SelectionWorld w;
    LockAllBut({});
    w.Open();
    EXPECT_TRUE(w.Open(0)) << "absent value 0 opens level 0";
    EXPECT_FALSE(w.Open(1));
    // The value is the index of the last open level, not a count: 6 opens level 6 and leaves 7
    // closed.
    kUnlockedLevels.set(6);
    w.world.frame();
    EXPECT_TRUE(w.Open(6));
    EXPECT_FALSE(w.Open(7));
    kUnlockedLevels.set(-3);
    w.world.frame();
    EXPECT_TRUE(w.Open(6)) << "nothing closes a button again";
}

TEST(MissionSelection, TotalScoreShownAsItChanges)
{
    SelectionWorld w;
    w.Open();
    // No frame runs between the payment and the check, so the label must change during the pay
    // call itself rather than by polling.
    Wallet::pay(Ledger::Campaign, 4200);
    EXPECT_EQ(w.s().TotalEarning->text, "4200");
    kTotalScore.set(10); // past the wallet, as a tester's script writes it
    Wallet::announce_all();
    EXPECT_EQ(w.s().TotalEarning->text, "10");
}

TEST(MissionSelection, ModePanelsOpenAndClose)
{
    SelectionWorld w;
    w.Open();
    w.s().ModeSelected(2);
    EXPECT_TRUE(w.s().panels[2]->active_self());
    w.s().ModeSelected(0);
    w.s().PanelBack();
    for (auto* p : w.s().panels) {
        EXPECT_FALSE(p->active_self());
    }
    EXPECT_EQ(fixtures::Clicks(), 0u) << "no sound on mode moves";
}

TEST(MissionSelection, PlayDoesNothingWhenTheModePanelIsNotShown)
{
    struct Case {
        int level;
        int shown_panel;
    };
    // Each mode holds five levels, so level 7 belongs to panel 1 (7 / 5) and level 4 to panel 0,
    // and each is tried with the other panel shown. Level 25 would need a sixth panel. For -1
    // panel 0 is shown on purpose: integer division gives -1 / 5 = 0, so division alone would
    // accept it.
    for (const Case c : {Case{7, 0}, Case{4, 1}, Case{25, 4}, Case{-1, 0}}) {
        SelectionWorld w;
        w.Open();
        w.s().ModeSelected(c.shown_panel);
        // Set after Open(), which writes CurrentLevel itself and would overwrite an earlier value.
        General::CurrentLevel = c.level;
        w.s().Play();
        EXPECT_EQ(fixtures::Clicks(), 0u) << c.level;
        EXPECT_FALSE(w.fade->FadeImage->active_self()) << c.level;
        // Play() loads only after a fade, so time has to pass before the absence of a load proves
        // anything.
        w.world.seconds(1.0f);
        EXPECT_FALSE(w.s().loadingUI->active_self()) << c.level;
        EXPECT_TRUE(w.s().enabled()) << c.level;
        EXPECT_EQ(w.scene(), "Test") << c.level;
    }
}

TEST(MissionSelection, ChosenLevelLoadsGamePlayWithTheSlider)
{
    SelectionWorld w;
    w.Open();
    // Level 12 belongs to mode 2 (12 / 5). Without this panel shown, the Play() that LevelSelected
    // runs would do nothing.
    w.s().ModeSelected(2);
    w.s().LevelSelected(12);
    EXPECT_EQ(fixtures::Clicks(), 2u) << "LevelSelected and Play each click";
    EXPECT_EQ(General::CurrentLevel, 12);
    for (int level = 0; level < 25; ++level) {
        EXPECT_EQ(w.Button(level)->child(0)->active_self(), level == 12) << level;
    }
    EXPECT_TRUE(w.fade->FadeImage->active_self());
    // 29 frames and then one more pin the end of the fade to exactly the 30th frame.
    w.world.frames(29);
    EXPECT_FALSE(w.s().loadingUI->active_self());
    w.world.frames(1);
    EXPECT_TRUE(w.s().loadingUI->active_self());
    EXPECT_FALSE(w.s().enabled());
    EXPECT_TRUE(w.m.selectionPanel->active_self()) << "its object stays, the load goes on";
    // The frame limit turns a load that never finishes into a failed check instead of a hang.
    for (int i = 0; i < 100 && w.scene() != "GamePlay"; ++i) {
        w.world.frame();
    }
    EXPECT_EQ(w.scene(), "GamePlay");
    EXPECT_EQ(General::CurrentLevel, 12) << "carried into the level";
    // The held load reports 0.9, shown as about 90.9 %.
    bool ninety = false;
    for (const auto& line : w.world.log().lines()) {
        ninety = ninety || (line.starts_with("Loading progress: 90.9") && line.ends_with("%"));
    }
    EXPECT_TRUE(ninety);
}

TEST(MissionSelection, SliderAddsTheProgressEveryFrame)
{
    // A "GamePlay" whose preparation reports 0.333 of its work (0.3 of the load) and then
    // waits until the test lets it finish.
    static std::atomic<bool> release{false};
    // A static can be used by the captureless lambda below and outlives the loader thread. It
    // keeps its value when the test is repeated in one process, hence the reset.
    release = false;
    SelectionWorld w;
    // Must be declared after `w`. Locals are destroyed in reverse order, so the loader is released
    // before the world is torn down.
    struct Release {
        ~Release() { release = true; } // a failed check must not leave the loader thread waiting
    } guard;
    w.world.engine().scenes().add(
        {"GamePlay", -1,
         [](std::atomic<float>& progress) -> hm::PreparedScene {
             progress = 0.333f;
             while (!release) {
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
             }
             return nullptr;
         },
         [](hm::Scene& s, const hm::PreparedScene&) { s.create("Level"); }});
    w.Open();
    w.s().ModeSelected(0);
    w.s().LevelSelected(0);
    w.world.frames(30); // the fade; the loader waits one frame more before it starts
    hm::Slider* bar = w.s().loadingBar;
    // The loader runs on a real thread, so the frame in which its progress arrives varies. The
    // loop stops at the first frame that moves the bar, which makes the frame counts below exact.
    for (int i = 0; i < 2000 && bar->value() == 0.0f; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        w.world.frame();
    }
    ASSERT_NEAR(bar->value(), 0.3f, 0.001f);
    w.world.frames(2);
    // The slider adds the progress instead of showing it: 0.3 after one frame, 0.9 after three.
    // The fourth would give 1.2 and is held at 1.
    EXPECT_NEAR(bar->value(), 0.9f, 0.001f);
    w.world.frame();
    EXPECT_EQ(bar->value(), 1.0f) << "full after four frames, long before the load ends";
    w.world.frames(20);
    EXPECT_EQ(w.scene(), "Test") << "held while the load is not ready";
    release = true;
    for (int i = 0; i < 2000 && w.scene() != "GamePlay"; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        w.world.frame();
    }
    EXPECT_EQ(w.scene(), "GamePlay");
}

TEST(MissionSelection, BackKeyShowsTheGarageAtOnce)
{
    SelectionWorld w;
    w.Open();
    const uint64_t clicks = fixtures::Clicks();
    w.world.engine().input().tap(hm::Key::Escape);
    // One frame is enough: unlike Back(), which waits 30 frames, the key skips the fade, so the
    // fade image must stay hidden.
    w.world.frame();
    EXPECT_EQ(fixtures::Clicks(), clicks + 1);
    EXPECT_FALSE(w.m.selectionPanel->active_self());
    EXPECT_FALSE(w.s().enabled());
    EXPECT_TRUE(w.m.garagePanel->active_self());
    EXPECT_TRUE(w.m.garage->enabled());
    EXPECT_EQ(w.shared.canvas->render_mode, hm::RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(EnableRespectivePanel::menuPanelNum, 2);
    EXPECT_FALSE(w.fade->FadeImage->active_self());
}

TEST(MissionSelection, BackButtonShowsTheGarageAfterTheFade)
{
    SelectionWorld w;
    w.Open();
    w.s().Back();
    w.world.frames(29);
    EXPECT_TRUE(w.m.selectionPanel->active_self());
    w.world.frames(1);
    EXPECT_FALSE(w.m.selectionPanel->active_self());
    EXPECT_FALSE(w.s().enabled());
    EXPECT_TRUE(w.m.garagePanel->active_self());
    EXPECT_TRUE(w.m.garage->enabled());
    EXPECT_EQ(w.shared.canvas->render_mode, hm::RenderMode::ScreenSpaceCamera);
}

TEST(MissionSelection, CloseDialogueClearsIt)
{
    SelectionWorld w;
    w.Open();
    w.s().CloseDialogue();
    EXPECT_FALSE(w.s().rewardedDialogue->active_self());
    EXPECT_EQ(w.s().rewardedDialogueText->text, "");
}

/// Which mode buttons are open after the menu scene opens on the mission selection.
std::set<int> OpenModes(int unlocked_levels, std::set<int> open_levels)
{
    // Each call builds its own world, so several calls in one test do not see each other's panels.
    SelectionWorld w;
    LockAllBut(open_levels);
    kUnlockedLevels.set(unlocked_levels);
    w.Open();
    std::set<int> open;
    for (int mode = 0; mode < 5; ++mode) {
        hm::GameObject* b = w.m.modeButtons[static_cast<size_t>(mode)];
        const bool interactable = b->get<hm::Button>()->interactable;
        // On a mode button the lock overlay is child 1, not child 2 as on a level button, and the
        // lock shows in `interactable` rather than in `enabled`.
        EXPECT_EQ(interactable, !b->child(1)->active_self()) << "lock overlay matches";
        if (interactable) {
            open.insert(mode);
        }
    }
    EXPECT_TRUE(w.world.log().contains("totalLevelOfMode" + std::to_string(unlocked_levels)));
    return open;
}

TEST(ModeLockUnlock, UnlockedLevelsOpensTheFirstModes)
{
    // Every lock flag closed, so only "UnlockedLevels" decides.
    EXPECT_EQ(OpenModes(3, {}), (std::set<int>{0}));
    // 7 lies in the second group of five, so modes 0 and 1 open; 3 lies in the first and opens
    // mode 0 alone.
    EXPECT_EQ(OpenModes(7, {}), (std::set<int>{0, 1}));
    EXPECT_EQ(OpenModes(-1, {}), (std::set<int>{}));
    // Level 12 lies in mode 2, yet with every flag closed this value opens no mode, not even mode
    // 0.
    EXPECT_EQ(OpenModes(12, {}), (std::set<int>{}));
}

TEST(ModeLockUnlock, AWonLevelOpensTheNextModeItsFirstLevelBelongsTo)
{
    // Level 4 won: level 5 open, so sunflower opens though "UnlockedLevels" never moved.
    EXPECT_EQ(OpenModes(0, {0, 1, 2, 3, 4, 5}), (std::set<int>{0, 1}));
    // Deep into the campaign: every mode whose first level is open.
    EXPECT_EQ(OpenModes(0, {0, 5, 10, 15}), (std::set<int>{0, 1, 2, 3}));
    // A mode's first level is five times its number, so these flags cover modes 0 to 4.
    EXPECT_EQ(OpenModes(24, {0, 5, 10, 15, 20}), (std::set<int>{0, 1, 2, 3, 4}));
    // An open later level does not open its mode; only the first level counts.
    EXPECT_EQ(OpenModes(-1, {12}), (std::set<int>{}));
}

TEST(ModeLockUnlock, FewerModeButtonsThanModes)
{
    TestWorld world;
    fixtures::ResetStatics();
    kUnlockedLevels.set(7);
    auto& modes = world.spawn<ModeLockUnlock>("Modes");
    hm::GameObject& only = world.create("Mode0", &modes.go());
    only.add<hm::Button>();
    // The label has to be created before the lock, which makes the lock child 1, where the overlay
    // is looked up.
    world.create("Label", &only);
    world.create("Lock", &only);
    // The value 7 would open two modes but the list holds one button, so the code must stop at the
    // end of the list.
    modes.Modes.push_back(&only);
    world.settle();
    world.frame();
    EXPECT_TRUE(only.get<hm::Button>()->interactable);
    EXPECT_EQ(modes.totalLevelOfMode, 7);
}

TEST(LevelsScrollbar, HeldAtZeroOnlyWhileTheListSettlesTheFirstTime)
{
    SelectionWorld w;
    w.Open();
    hm::Scrollbar* sb = w.m.scroll->sb;
    EXPECT_EQ(sb->value(), 0.0f);
    sb->set_value(0.5f); // the player drags during the first 0.1 s
    w.world.frame();
    EXPECT_EQ(sb->value(), 0.0f);
    w.world.seconds(0.1f);
    sb->set_value(0.5f);
    w.world.frames(3);
    EXPECT_EQ(sb->value(), 0.5f) << "left to the player after 0.1 s";
    // Shown again: set to 0 once, then left alone.
    w.m.scroll->go().set_active(false);
    w.m.scroll->go().set_active(true);
    // Checked before any frame runs, so the reset must happen on activation itself. The 0.7 below
    // then survives a frame, which shows the 0.1 s hold is not repeated.
    EXPECT_EQ(sb->value(), 0.0f);
    sb->set_value(0.7f);
    w.world.frame();
    EXPECT_EQ(sb->value(), 0.7f);
}

TEST(EnableRespectivePanel, EachPanelNumberOpensItsPanel)
{
    struct Case {
        int num;
        int panel; // 0 main menu, 1 garage, 2 mission selection
        int written_back;
    };
    // Numbers 1 to 3 open panels 0 to 2 and are kept. Anything else, such as 0, 4 or -5, falls
    // back to the main menu and is written back as 1.
    const Case cases[] = {{0, 0, 1}, {1, 0, 1},  {2, 1, 2},   {3, 2, 3},
                          {4, 0, 1}, {-5, 0, 1}, {1000, 0, 1}};
    for (const Case& c : cases) {
        TestWorld world;
        fixtures::ResetStatics();
        kFirstTime.set(1);
        EnableRespectivePanel::menuPanelNum = c.num;
        world.time().set_time_scale(0.0f); // a level's result dialog froze the game
        fixtures::AddShared(world.scene());
        fixtures::AddFade(world.scene());
        auto m = fixtures::AddMenu(world.scene());
        // No frame follows, so settling alone must restore the time scale, choose the panel and
        // correct the number.
        world.settle();
        EXPECT_EQ(world.time().time_scale(), 1.0f) << c.num;
        EXPECT_EQ(m.menuPanel->active_self(), c.panel == 0) << c.num;
        EXPECT_EQ(m.garagePanel->active_self(), c.panel == 1) << c.num;
        EXPECT_EQ(m.selectionPanel->active_self(), c.panel == 2) << c.num;
        EXPECT_EQ(EnableRespectivePanel::menuPanelNum, c.written_back) << c.num;
    }
}

} // namespace
