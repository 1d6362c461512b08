// The main menu panel and the level's sound and music controls.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "fixtures.hpp"
#include "frontend/Links.hpp"
#include "frontend/Notice.hpp"
#include "frontend/Sensitivity.hpp"
#include "frontend/ShareApp.hpp"
#include "platform/audio/audio_listener.hpp"
#include "platform/core/engine.hpp"
#include "progress/keys.hpp"
#include "progress/wallet.hpp"
#include "support/test_world.hpp"

namespace {

using hm::test::TestWorld;

/// A menu scene opened on the main menu.
struct MenuWorld {
    TestWorld world;
    fixtures::Shared shared;
    Fade* fade = nullptr;
    fixtures::Menu m;

    // By default "FirstTime" is left absent, so the menu writes its defaults when it starts and
    // replaces levels and prices a test has stored. Pass false when the stored values, or their
    // absence, must reach the menu untouched.
    explicit MenuWorld(bool first_run = true)
    {
        fixtures::ResetStatics();
        if (!first_run) {
            kFirstTime.set(1);
        }
    }
    /// Builds the scene; keys set before this are what the menu finds.
    void Open()
    {
        shared = fixtures::AddShared(world.scene());
        fade = &fixtures::AddFade(world.scene());
        m = fixtures::AddMenu(world.scene());
        world.settle();
        // The menu's start runs in this frame, so tests that count frames begin one frame after
        // it.
        world.frame();
    }
    Main_Menu& menu() { return *m.menu; }
};

TEST(Main_Menu, FirstRunDefaultsInTheirOrder)
{
    // There are 32 writes: the flag at index 0, two levels, three prices, the 25 lock states at 6
    // to 30 and a second write for level 0 at 31. The order matters because the last write to a
    // key wins. Level 0 is locked with the others and then opened, so moving the final entry ahead
    // of the loop would leave no level to play.
    std::vector<std::string> expected = {"FirstTime",       "Volume",          "Music",
                                         "tractorPrice_01", "tractorPrice_02", "tractorPrice_03"};
    for (int level = 0; level < 25; ++level) {
        expected.push_back("lvl_lockstate" + std::to_string(level));
    }
    expected.push_back("lvl_lockstate0");

    const auto writes = Main_Menu::FirstRunDefaults();
    // Stops the test on a wrong count, since the loops below index both lists.
    ASSERT_EQ(writes.size(), expected.size());
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].key, expected[i]) << i;
    }
    // std::get throws when the variant holds another type, so these lines fix the stored type of
    // each value as well as the value.
    EXPECT_EQ(std::get<int32_t>(writes[0].value), 1);
    EXPECT_EQ(std::get<float>(writes[1].value), 1.0f);
    EXPECT_EQ(std::get<float>(writes[2].value), 1.0f);
    EXPECT_EQ(std::get<int32_t>(writes[3].value), 15000);
    EXPECT_EQ(std::get<int32_t>(writes[4].value), 25000);
    EXPECT_EQ(std::get<int32_t>(writes[5].value), 45000);
    for (size_t i = 6; i < 31; ++i) {
        EXPECT_EQ(std::get<int32_t>(writes[i].value), 1) << writes[i].key;
    }
    EXPECT_EQ(std::get<int32_t>(writes.back().value), 0) << "level 0 opened last";
}

TEST(Main_Menu, FreshInstallWritesTheDefaultsAtStart)
{
    MenuWorld w;
    w.Open();
    EXPECT_EQ(kFirstTime.get(), 1);
    EXPECT_EQ(kVolume.get(), 1.0f);
    EXPECT_EQ(kMusic.get(), 1.0f);
    EXPECT_EQ(kTractorPrice01.get(), 15000);
    EXPECT_EQ(kTractorPrice02.get(), 25000);
    EXPECT_EQ(kTractorPrice03.get(), 45000);
    // A lock state of 0 means open and 1 means locked.
    EXPECT_EQ(kLevelLockState.get(0), 0);
    for (int level = 1; level < 25; ++level) {
        EXPECT_EQ(kLevelLockState.get(level), 1) << level;
    }
    // The fallback of -1 tells an absent key from a stored 0. The screens would show 0 for both.
    EXPECT_EQ(w.world.prefs().get_int("TotalScore", -1), -1) << "the coin total is not written";
    EXPECT_EQ(w.menu().soundB->fill_amount, 1.0f);
    EXPECT_EQ(w.menu().musicB->fill_amount, 1.0f);
    EXPECT_EQ(w.menu().music, w.shared.music);
}

TEST(Main_Menu, AnyFirstTimeOtherThanOneWritesTheDefaultsAgain)
{
    struct Case {
        int first_time;
        bool rewritten;
    };
    // Each stored value differs from its default, so a rewrite is visible. With "FirstTime" at 2,
    // level 7 goes from 0 back to 1, the price from 0 to 25000 and the sound from 0.4 to 1. With 1
    // all three survive.
    for (const Case c : {Case{2, true}, Case{0, true}, Case{1, false}}) {
        MenuWorld w;
        kFirstTime.set(c.first_time);
        kLevelLockState.set(7, 0);
        kTractorPrice02.set(0);
        kVolume.set(0.4f);
        w.Open();
        EXPECT_EQ(kLevelLockState.get(7), c.rewritten ? 1 : 0) << c.first_time;
        EXPECT_EQ(kTractorPrice02.get(), c.rewritten ? 25000 : 0) << c.first_time;
        EXPECT_FLOAT_EQ(w.menu().soundB->fill_amount, c.rewritten ? 1.0f : 0.4f) << c.first_time;
    }
}

TEST(Main_Menu, AbsentLevelsReadAsZero)
{
    // With "FirstTime" at 1 no defaults are written, so the sound and music keys stay absent and
    // both levels come out as 0 instead of 1.
    MenuWorld w(false);
    w.Open();
    EXPECT_EQ(w.menu().soundB->fill_amount, 0.0f);
    EXPECT_EQ(hm::AudioListener::volume(), 0.0f) << "sound 0 silences everything";
    EXPECT_EQ(w.shared.music->effective_volume(), 0.0f);
}

TEST(Main_Menu, LevelStepsStayInsideZeroToOneInSinglePrecision)
{
    MenuWorld w;
    w.Open();
    Main_Menu& menu = w.menu();
    for (int i = 0; i < 5; ++i) {
        menu.DecSound();
    }
    const float left = menu.soundB->fill_amount;
    EXPECT_GT(left, 0.0f) << "five single-precision steps of 0.2 do not quite reach 0";
    // In single precision 1 - 5 × 0.2 leaves about 2.98e-8, which is 2 to the power -25. Stepping
    // in double precision or rounding the level would change this remainder and fail the check.
    EXPECT_NEAR(left, 2.98e-8f, 0.5e-8f);
    menu.DecSound();
    EXPECT_EQ(menu.soundB->fill_amount, 0.0f) << "the sixth clamps to exactly 0";
    const uint64_t clicks = fixtures::Clicks();
    menu.DecSound();
    EXPECT_EQ(menu.soundB->fill_amount, 0.0f);
    EXPECT_EQ(fixtures::Clicks(), clicks + 1) << "at 0 only the click";

    // Going up, the same steps give 0.2, 0.4, 0.6, 0.8 and exactly 1, so the way up is not a
    // mirror of the way down. One more raise must not pass 1.
    for (int i = 0; i < 5; ++i) {
        menu.IncSound();
    }
    EXPECT_EQ(menu.soundB->fill_amount, 1.0f) << "five raises from 0 reach exactly 1";
    menu.IncSound();
    EXPECT_EQ(menu.soundB->fill_amount, 1.0f);

    // Music has its own bar and still stands at 1 after all the sound steps: two steps down give
    // 0.6 and one up gives 0.8.
    menu.DecMusic();
    menu.DecMusic();
    EXPECT_FLOAT_EQ(menu.musicB->fill_amount, 0.6f);
    menu.IncMusic();
    EXPECT_FLOAT_EQ(menu.musicB->fill_amount, 0.8f);
}

TEST(Main_Menu, LevelsAreAppliedAndSavedEveryFrame)
{
    MenuWorld w;
    w.Open();
    w.menu().DecSound();
    w.menu().DecMusic();
    w.menu().DecMusic();
    // While the menu is enabled its bars are the source of truth, and each frame copies them out
    // to the keys and the audio. Sound sets the listener and so affects everything heard, while
    // music sets only the volume of the music source.
    w.world.frame();
    EXPECT_FLOAT_EQ(kVolume.get(), 0.8f);
    EXPECT_FLOAT_EQ(kMusic.get(), 0.6f);
    EXPECT_FLOAT_EQ(hm::AudioListener::volume(), 0.8f);
    EXPECT_FLOAT_EQ(w.shared.music->volume, 0.6f);
    // Another screen's write is overwritten by the bar in the next frame.
    kVolume.set(0.2f);
    w.world.frame();
    EXPECT_FLOAT_EQ(kVolume.get(), 0.8f);
    // Disabled, the menu leaves the keys alone.
    w.menu().set_enabled(false);
    kVolume.set(0.2f);
    w.world.frame();
    EXPECT_FLOAT_EQ(kVolume.get(), 0.2f);
}

TEST(Main_Menu, EnablingSetsPanelCanvasAndMaybeHidesUnlockAll)
{
    struct Case {
        int unlocked;
        int p1, p2, p3;
        bool hidden;
    };
    // The button goes only when the unlocked-level count is 24 and all prices are 0. Each later
    // row changes one value of the first row, and that alone must keep the button.
    const Case cases[] = {
        {24, 0, 0, 0, true},
        {24, 0, 0, 1, false},
        {23, 0, 0, 0, false},
        {24, 15000, 0, 0, false},
    };
    for (const Case& c : cases) {
        // A first run would overwrite the prices set below with the defaults, and no row could
        // then hide the button.
        MenuWorld w(false);
        kUnlockedLevels.set(c.unlocked);
        kTractorPrice01.set(c.p1);
        kTractorPrice02.set(c.p2);
        kTractorPrice03.set(c.p3);
        w.Open();
        EXPECT_EQ(w.m.menu->unlockallBtn->active_self(), !c.hidden) << c.unlocked << c.p3;
        EXPECT_EQ(EnableRespectivePanel::menuPanelNum, 1);
        EXPECT_EQ(w.shared.canvas->render_mode, hm::RenderMode::ScreenSpaceOverlay);
    }
}

TEST(Main_Menu, LogoTransitionOneSecondAfterStart)
{
    MenuWorld w;
    w.Open(); // the start ran in the first frame
    // The start ran in the frame inside Open(). At 0.02 s a frame, 49 more make 0.98 s, and the
    // fiftieth completes the second.
    w.world.frames(49);
    EXPECT_EQ(w.m.logo->trigger_count("Transition"), 0);
    w.world.frames(1);
    EXPECT_EQ(w.m.logo->trigger_count("Transition"), 1);
}

TEST(Main_Menu, CoinTotalFollowsTheWalletWhileTheMenuIsOn)
{
    MenuWorld w;
    w.Open();
    EXPECT_EQ(w.menu().TotalEarning->text, "0");
    // No frame runs between the payment and the check, so the label has to react to the change
    // itself instead of polling the total.
    Wallet::pay(Ledger::Campaign, 123456);
    EXPECT_EQ(w.menu().TotalEarning->text, "123456") << "at the change, not a frame later";
    Wallet::pay(Ledger::Kit, 5);
    EXPECT_EQ(w.menu().TotalEarning->text, "123456") << "another ledger is not the total";

    w.menu().set_enabled(false);
    // This payment arrives while the menu is off. The label keeps the old figure until enabling
    // reads the total again: 123456 + 1 = 123457.
    Wallet::pay(Ledger::Campaign, 1);
    EXPECT_EQ(w.menu().TotalEarning->text, "123456");
    w.menu().set_enabled(true);
    EXPECT_EQ(w.menu().TotalEarning->text, "123457") << "read again when the menu comes back";
}

TEST(Main_Menu, BackKeyClosesSettingsAndOpensQuitInOneFrame)
{
    MenuWorld w;
    w.Open();
    w.menu().settingsPanel->set_active(true);
    const uint64_t clicks = fixtures::Clicks();
    // A single press does both things: it closes the open settings dialog and brings up the quit
    // question. The click still plays only once.
    w.world.engine().input().tap(hm::Key::Escape);
    w.world.frame();
    EXPECT_FALSE(w.menu().settingsPanel->active_self());
    EXPECT_TRUE(w.menu().quitPanel->active_self());
    EXPECT_EQ(fixtures::Clicks(), clicks + 1);
    EXPECT_FALSE(w.fade->FadeImage->active_self()) << "no fade on the back key";
}

TEST(Main_Menu, DialogsOpenAfterTheFadeAndCloseAtOnce)
{
    MenuWorld w;
    w.Open();
    w.menu().Settings();
    EXPECT_TRUE(w.fade->FadeImage->active_self());
    // Opening waits for the 0.6 s fade, 30 frames of 0.02 s. Closing below is checked without
    // running a frame.
    w.world.frames(29);
    EXPECT_FALSE(w.menu().settingsPanel->active_self());
    w.world.frames(1);
    EXPECT_TRUE(w.menu().settingsPanel->active_self());
    w.menu().BackFromSettings();
    EXPECT_FALSE(w.menu().settingsPanel->active_self());

    w.menu().Exit();
    w.world.frames(30);
    EXPECT_TRUE(w.menu().quitPanel->active_self());
    w.menu().Quit_No();
    EXPECT_FALSE(w.menu().quitPanel->active_self());
    EXPECT_FALSE(w.world.engine().platform().quit_requested());
    // Only a request is recorded on the test platform, so the process goes on and the test can
    // read the flag.
    w.menu().Quit_Yes();
    EXPECT_TRUE(w.world.engine().platform().quit_requested());
}

TEST(Main_Menu, PlayMovesToTheGarageUnderTheFade)
{
    MenuWorld w;
    w.Open();
    const uint64_t clicks = fixtures::Clicks();
    w.menu().Play();
    EXPECT_EQ(fixtures::Clicks(), clicks + 1);
    // At 0.58 s nothing has moved yet. The next frame switches both panels, the canvas mode and
    // the panel number in one step, so no frame shows half of the change.
    w.world.frames(29);
    EXPECT_TRUE(w.m.menuPanel->active_self());
    w.world.frames(1);
    EXPECT_FALSE(w.m.menuPanel->active_self());
    EXPECT_FALSE(w.menu().enabled());
    EXPECT_TRUE(w.m.garagePanel->active_self());
    EXPECT_TRUE(w.m.garage->enabled());
    EXPECT_EQ(w.shared.canvas->render_mode, hm::RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(EnableRespectivePanel::menuPanelNum, 2);
    EXPECT_TRUE(w.fade->FadeImage->active_self()) << "the change happens under the overlay";
}

TEST(Main_Menu, LinksOpenTheirAddressesAndShareOnlyClicks)
{
    MenuWorld w;
    w.Open();
    // This refers to the platform's own list, so it grows as links are opened below. The order of
    // its entries is the order of the calls.
    const auto& urls = w.world.engine().platform().opened_urls();
    const uint64_t clicks = fixtures::Clicks();
    w.menu().Share();
    EXPECT_TRUE(urls.empty()) << "the message goes out through ShareApp";
    EXPECT_EQ(fixtures::Clicks(), clicks + 1);
    w.menu().Privacy();
    w.menu().RateUs();
    w.menu().More();
    ASSERT_EQ(urls.size(), 3u);
    EXPECT_EQ(urls[0], frontend::Links().privacy);
    EXPECT_EQ(urls[1], frontend::Links().rating);
    EXPECT_EQ(urls[2], frontend::Links().more);
    EXPECT_EQ(fixtures::Clicks(), clicks + 4);
}

TEST(Main_Menu, TheCopiedNoticeShowsOnlyForACopyThatHappened)
{
    MenuWorld w;
    w.Open();
    hm::GameObject& box = w.world.create("Notice");
    Notice& notice = box.add<Notice>();
    notice.label = &w.world.create("Text", &box).add<hm::Text>();
    // The box starts hidden, so finding it active later can only mean that the notice was shown.
    box.set_active(false);
    w.menu().notice = &notice;
    hm::Platform& platform = w.world.engine().platform();
    // The build's sharer decides: a share sheet or a failed copy tells nothing.
    int handed = 0;
    // Takes the place of the build's own way to share. It only counts the calls and never reports
    // a copy, as a share sheet would. The counter is captured by reference, so this function must
    // be gone or unused once the test's locals end.
    platform.sharer = [&](const std::string&, const std::string&) { ++handed; };
    auto& share = w.world.create("Share").add<ShareApp>();
    w.world.settle();
    share.shareText();
    // Shared() alone must not show anything. The three frames after it leave room for a notice
    // that would come late.
    w.menu().Shared();
    w.world.frames(3);
    EXPECT_EQ(handed, 1);
    EXPECT_FALSE(box.active_self()) << "nothing was copied";

    // The copy comes back frames later, as the browser's does: the notice shows then.
    platform.share_copied();
    w.world.frame();
    EXPECT_TRUE(box.active_self());
    EXPECT_EQ(notice.label->text, "Copied to the clipboard");

    // Without a sharer and without a window there is no clipboard: no notice either.
    box.set_active(false);
    // With no sharer set, the message falls through to the clipboard, and this headless world has
    // no window to offer one. The message goes to the log instead, and the notice stays hidden.
    platform.sharer = nullptr;
    share.shareText();
    w.menu().Shared();
    w.world.frame();
    EXPECT_FALSE(box.active_self());
    EXPECT_TRUE(w.world.log().contains("Share: no window to copy to; the message was \"" +
                                       share.subject + "\": " + share.body));
}

TEST(Sensitivity, ReadsTheSavedLevelsAndSavesTheBarsEveryFrame)
{
    TestWorld world;
    fixtures::ResetStatics();
    auto shared = fixtures::AddShared(world.scene());
    // The levels are stored before the component starts, since it fills its bars from them then.
    // Writing them later would be undone by the next frame's save.
    kVolume.set(0.6f);
    kMusic.set(0.4f);
    hm::GameObject& panel = world.create("SettingsDialog");
    auto& s = panel.add<Sensitivity>();
    s.soundB = &world.create("Sound", &panel).add<hm::Image>();
    s.musicB = &world.create("Music", &panel).add<hm::Image>();
    world.settle();
    world.frame();
    EXPECT_FLOAT_EQ(s.soundB->fill_amount, 0.6f);
    EXPECT_FLOAT_EQ(s.musicB->fill_amount, 0.4f);
    // The music source is not wired up here; the component finds the shared one itself.
    EXPECT_EQ(s.music, shared.music);
    EXPECT_FLOAT_EQ(hm::AudioListener::volume(), 0.6f);
    EXPECT_FLOAT_EQ(shared.music->volume, 0.4f);

    // Sound goes 0.6, 0.8, 1 and stays there on the third press. Music goes 0.4, 0.2, 0 and stays
    // there too. A press at either end still clicks, which makes six clicks for six calls.
    s.IncSound();
    s.IncSound();
    s.IncSound(); // capped at 1
    s.DecMusic();
    s.DecMusic();
    s.DecMusic(); // capped at 0
    EXPECT_EQ(fixtures::Clicks(), 6u);
    // The new levels reach the keys and the music source in this frame.
    world.frame();
    EXPECT_FLOAT_EQ(kVolume.get(), 1.0f);
    EXPECT_FLOAT_EQ(kMusic.get(), 0.0f);
    EXPECT_FLOAT_EQ(shared.music->volume, 0.0f);
    // No back key here: Escape changes nothing.
    world.engine().input().tap(hm::Key::Escape);
    world.frame();
    EXPECT_TRUE(panel.active_self());
}

} // namespace
