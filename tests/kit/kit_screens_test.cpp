// The kit's splash, menu, level list, selection store, percent loader and daily-reward hook.

#include <gtest/gtest.h>

#include "audio/SoundManager.hpp"
#include "kit/IntegrationDailyRewards.hpp"
#include "kit/LevelSelection.hpp"
#include "kit/MainMenu_Manager.hpp"
#include "kit/PercentLoader.hpp"
#include "kit/RewardClaimScreen.hpp"
#include "kit/SelectionStoreHandler.hpp"
#include "kit/Splash.hpp"
#include "kit_rig.hpp"
#include "platform/audio/audio_listener.hpp"
#include "platform/render/texture.hpp"
#include "platform/services/local_clock.hpp"
#include "rewards/timed_rewards.hpp"

using hm::test::TestWorld;

namespace {

/// Runs frames until the active scene has this build index (at most `limit` frames).
bool reaches(TestWorld& world, int index, int limit = 20)
{
    // Tests before stepping, so a scene that is already active costs no frame. The check after the
    // loop catches a load that completes on the last permitted frame.
    for (int i = 0; i < limit; ++i) {
        if (world.engine().scenes().active_build_index() == index) {
            return true;
        }
        world.frame();
    }
    return world.engine().scenes().active_build_index() == index;
}

// A menu that has already run its first frame when the constructor returns. The ledger and any
// saved values the menu reads at startup must therefore be in place before the rig is made.
struct MenuRig {
    TestWorld& world;
    MainMenu_Manager* menu = nullptr;
    hm::Text* coins = nullptr;
    hm::Image* sound_button = nullptr;
    // Two separate textures, so comparing the button's sprite pointer tells the two states apart
    // even though both pictures are blank.
    std::shared_ptr<hm::Texture> on = std::make_shared<hm::Texture>();
    std::shared_ptr<hm::Texture> off = std::make_shared<hm::Texture>();

    explicit MenuRig(TestWorld& w) : world(w)
    {
        coins = &world.create("Coins").add<hm::Text>();
        sound_button = &world.create("Sound").add<hm::Image>();
        auto& m = world.create("Menu").add<MainMenu_Manager>();
        m.UserCoinsText = coins;
        m.soundButton = sound_button;
        m.soundOn = on;
        m.SoundOff = off;
        menu = &m;
        world.settle();
        world.frame();
    }
};

} // namespace

TEST(KitSplash, ShowsItsPictureThenOpensTheMenuAfterThreeSeconds)
{
    TestWorld world;
    kit_test::register_kit_indices(world);
    auto& image = world.create("SplashImage").add<hm::Image>();
    auto& splash = world.create("Splash").add<Splash>();
    splash.SplashImage = &image;
    splash.splashSprite = std::make_shared<hm::Texture>();
    world.settle();
    world.frame();
    EXPECT_EQ(image.sprite, splash.splashSprite);
    // The two waits straddle the three-second mark: after about 2.9 s the test scene is still
    // active, and 0.2 s more carries it past 3 s to the menu at index 1.
    world.seconds(2.9f);
    EXPECT_EQ(world.engine().scenes().active_name(), "Test");
    world.seconds(0.2f);
    EXPECT_EQ(world.engine().scenes().active_build_index(), 1);
}

TEST(KitMenu, FreshInstallShowsTheStartingBalanceAndResetsComingFromGP)
{
    TestWorld world;
    kit_test::make_ledger(world, {100});
    // Set before the rig, because the menu clears this flag while it starts up. No balance is
    // saved here, so the 10000 shown is the starting amount.
    world.prefs().set_int("ComingFromGP", 1);
    MenuRig rig(world);
    EXPECT_EQ(rig.coins->text, "10000");
    EXPECT_EQ(world.prefs().get_int("ComingFromGP"), 0);
    EXPECT_EQ(MainMenu_Manager::mmsh.get(), rig.menu);
}

TEST(KitMenu, SoundSwitchIsNotSavedAndStartsOnInEveryMenu)
{
    TestWorld world;
    kit_test::make_ledger(world, {100});
    // The listener volume is global and outlives a world, so it is set to a known value here and
    // put back at the end for later tests.
    hm::AudioListener::set_volume(1.0f);
    {
        MenuRig rig(world);
        rig.menu->SoundToggle();
        EXPECT_EQ(rig.sound_button->sprite, rig.off);
        EXPECT_FLOAT_EQ(hm::AudioListener::volume(), 0.0f);
        rig.menu->SoundToggle();
        EXPECT_EQ(rig.sound_button->sprite, rig.on);
        EXPECT_FLOAT_EQ(hm::AudioListener::volume(), 1.0f);
        rig.menu->SoundToggle(); // off, then a level and back
    }
    // A new menu begins with its switch on but leaves the volume alone, so the two disagree: state
    // on, volume still 0. The first press turns the state off and changes nothing audible; the
    // second turns it on and brings the volume back to 1.
    MenuRig again(world);
    EXPECT_TRUE(again.menu->sound_state());
    EXPECT_FLOAT_EQ(hm::AudioListener::volume(), 0.0f);
    again.menu->SoundToggle();
    EXPECT_FLOAT_EQ(hm::AudioListener::volume(), 0.0f);
    EXPECT_EQ(again.sound_button->sprite, again.off);
    again.menu->SoundToggle();
    EXPECT_FLOAT_EQ(hm::AudioListener::volume(), 1.0f);
    hm::AudioListener::set_volume(1.0f);
}

TEST(KitMenu, SelfAdvancingBarIsFullAfter167FramesAndStops)
{
    TestWorld world;
    kit_test::make_ledger(world, {100});
    auto& bar = world.create("Bar").add<hm::Image>();
    bar.fill_amount = 0.0f;
    // Built by hand rather than with MenuRig, whose constructor runs a frame of its own and would
    // shift the count. The bar and isLoading must also be set before the menu starts.
    auto& menu = world.create("Menu").add<MainMenu_Manager>();
    menu.LoadingBar = &bar;
    menu.isLoading = true;
    world.settle();
    // Checking on both sides of the boundary pins the exact frame: still loading after 166,
    // finished on the next. The fill must then equal 1, so a last step that overshoots has to be
    // clamped.
    world.frames(166);
    EXPECT_TRUE(menu.isLoading);
    world.frame();
    EXPECT_FLOAT_EQ(bar.fill_amount, 1.0f);
    EXPECT_FALSE(menu.isLoading);
}

TEST(KitMenu, PlayShowsThePercentDisplayAndOpensTheLevelList)
{
    TestWorld world;
    kit_test::register_kit_indices(world);
    kit_test::make_ledger(world, {100});
    MenuRig rig(world);
    auto& panel = world.create("LoadingPanel");
    // Hidden first, so finding it active afterwards proves that Play opened it.
    panel.set_active(false);
    auto& text = world.create("Percent").add<hm::Text>();
    rig.menu->loadingPanel = &panel;
    rig.menu->loading_Text = &text;
    rig.menu->Play();
    // No frame has run since Play, so the panel and the first percentage must appear within the
    // call itself; the scene change to index 2, the level list, may take several frames.
    EXPECT_TRUE(panel.active_self());
    EXPECT_EQ(text.text, "0%");
    EXPECT_TRUE(reaches(world, 2));
}

TEST(KitMenu, TheThreeLinksOpenTheAddressesTheyWereGiven)
{
    TestWorld world;
    kit_test::make_ledger(world, {100});
    MenuRig rig(world);
    rig.menu->privacyLink = "https://farm.test/privacy";
    rig.menu->moreAppsLink = "https://farm.test/more";
    rig.menu->rateUsLink = "https://store.test/details?id=farm";
    rig.menu->OpenPrivacyLink();
    rig.menu->OpenMoreapps();
    rig.menu->rateUsApp();
    // Comparing the whole list checks the order as well as the addresses, and also catches a link
    // opened twice or not at all.
    EXPECT_EQ(world.engine().platform().opened_urls(),
              (std::vector<std::string>{"https://farm.test/privacy", "https://farm.test/more",
                                        "https://store.test/details?id=farm"}));
    rig.menu->Exitbtn();
    EXPECT_TRUE(world.engine().platform().quit_requested());
}

TEST(KitPercentLoader, TruncatesTowardZero)
{
    EXPECT_EQ(kit::percent_text(0.456f), "45%");
    // Rounding would show 100% here before the work is complete; truncation keeps 99% until the
    // value really reaches 1.
    EXPECT_EQ(kit::percent_text(0.999f), "99%");
    // 0.9f is stored slightly below 0.9. Multiplied by 100 in float it rounds to exactly 90, but
    // in double it gives 89.999998, which would truncate to 89%.
    EXPECT_EQ(kit::percent_text(0.9f), "90%");
    EXPECT_EQ(kit::percent_text(0.0f), "0%");
}

namespace {

// A level list whose lock objects reveal its state: a button counts as open when its lock has been
// switched off. The constructor runs the first frame, so a saved unlock value must be written
// before the rig is made.
struct LevelListRig {
    TestWorld& world;
    LevelSelection* list = nullptr;
    std::vector<hm::GameObject*> locks;

    LevelListRig(TestWorld& w, int buttons) : world(w)
    {
        auto& parent = world.create("Levels");
        for (int i = 0; i < buttons; ++i) {
            auto& button = world.create("Level" + std::to_string(i), &parent);
            locks.push_back(&world.create("Lock", &button));
        }
        list = &world.create("LevelSelection").add<LevelSelection>();
        // Only the parent is handed over; the list collects the buttons from its children, which
        // is why they are all created before the world settles.
        list->levelsParent = &parent;
        world.settle();
        world.frame();
    }
    int open() const
    {
        int n = 0;
        for (auto* lock : locks) {
            // Reads the lock's own flag, so the count does not depend on whether the parents are
            // active.
            n += lock->active_self() ? 0 : 1;
        }
        return n;
    }
};

} // namespace

TEST(KitLevelList, FreshInstallOpensLevelZeroOnlyAndALockedPressDoesNothing)
{
    TestWorld world;
    kit_test::register_kit_indices(world);
    LevelListRig rig(world, 8);
    EXPECT_EQ(rig.list->Levels.size(), 8u);
    EXPECT_EQ(rig.open(), 1);
    // Written explicitly so that a locked press that saved its index, 3, would show up as a
    // change.
    world.prefs().set_int("SelectedLevel", 0);
    rig.list->selectLevel(3);
    world.frames(5);
    EXPECT_EQ(world.prefs().get_int("SelectedLevel"), 0);
    EXPECT_EQ(world.engine().scenes().active_name(), "Test");

    rig.list->selectLevel(0);
    EXPECT_TRUE(reaches(world, 3)) << "an open level goes on to the selection store";
}

TEST(KitLevelList, UnlockAllOpensEveryButtonAtOnce)
{
    TestWorld world;
    LevelListRig rig(world, 12);
    rig.list->UnlockAllLevels();
    // The saved value is the highest open index, not a count: 12 buttons give 11. The locks change
    // within the call, as no frame runs before they are counted.
    EXPECT_EQ(world.prefs().get_int("TotalLevelsUnlocked"), 11);
    EXPECT_EQ(rig.open(), 12);
}

TEST(KitLevelList, ANegativeSavedUnlockStillOpensLevelZero)
{
    TestWorld world;
    // Must precede the rig, since the list reads the value at startup. The bad number is treated
    // as if just level 0 were open, and it is reported in the log.
    world.prefs().set_int("TotalLevelsUnlocked", -4);
    LevelListRig rig(world, 8);
    EXPECT_EQ(rig.open(), 1);
    EXPECT_TRUE(kit_test::logged(world, "TotalLevelsUnlocked -4"));
}

TEST(KitLevelList, SavedUnlockPastTheButtonsOpensWhatExists)
{
    TestWorld world;
    // Index 30 with 8 buttons: the unlocking must stop at the last button, index 7, instead of
    // running past the end of the list.
    world.prefs().set_int("TotalLevelsUnlocked", 30);
    LevelListRig rig(world, 8);
    EXPECT_EQ(rig.open(), 8);
    EXPECT_TRUE(kit_test::logged(world, "TotalLevelsUnlocked"));
    rig.list->selectLevel(40); // no such button
    EXPECT_EQ(world.prefs().get_int("SelectedLevel"), 0);
}

namespace {

// A store that has run its first frame, showing player 0 of `count`. Make the ledger before the
// rig, so that prices and balance are there when the store starts.
struct StoreRig {
    TestWorld& world;
    SelectionStoreHandler* store = nullptr;
    std::vector<hm::GameObject*> players;
    // These have no initial value, unlike the other pointers; the constructor assigns all six
    // before the store uses them.
    hm::GameObject *left, *right, *select, *buy, *cost, *poor;
    hm::Text* price = nullptr;
    hm::Text* coins = nullptr;

    StoreRig(TestWorld& w, int count) : world(w)
    {
        for (int i = 0; i < count; ++i) {
            auto& p = world.create("Player" + std::to_string(i));
            p.set_active(i == 0);
            players.push_back(&p);
        }
        left = &world.create("Left");
        right = &world.create("Right");
        select = &world.create("Select");
        buy = &world.create("Buy");
        cost = &world.create("Cost");
        poor = &world.create("NotEnough");
        poor->set_active(false);
        price = &world.create("Price").add<hm::Text>();
        coins = &world.create("Coins").add<hm::Text>();
        auto& s = world.create("Store").add<SelectionStoreHandler>();
        s.objectSelected = players;
        s.leftButton = left;
        s.rightButton = right;
        s.selectPlayer = select;
        s.buyPlayer = buy;
        s.costOfPlayer = cost;
        s.notEnoughCoins = poor;
        s.costOfPlayerText = price;
        s.UserCoinsText = coins;
        store = &s;
        world.settle();
        world.frame();
    }
};

} // namespace

TEST(KitStore, FirstVisitOwnsPlayerZeroAndHidesTheLeftArrow)
{
    TestWorld world;
    kit_test::make_ledger(world, {100});
    StoreRig rig(world, 4);
    // Nothing in the test grants player 0; the store saves that ownership itself on its first run,
    // so a new install has someone to play with.
    EXPECT_EQ(world.prefs().get_int("UnlockedPlayer0"), 1);
    EXPECT_TRUE(rig.select->active_self());
    EXPECT_FALSE(rig.buy->active_self());
    EXPECT_FALSE(rig.cost->active_self());
    EXPECT_FALSE(rig.left->active_self());
    EXPECT_TRUE(rig.right->active_self());
}

TEST(KitStore, BuyingAtExactlyThePriceEmptiesTheLedgerAndOneCoinShortChangesNothing)
{
    TestWorld world;
    auto& ledger = kit_test::make_ledger(world, {100}, {0, 500, 1500, 4000});
    StoreRig rig(world, 4);
    // True moves one place to the right, from player 0 to player 1, whose price of 500 is the
    // second entry of the list.
    rig.store->leftRightState(true);
    EXPECT_EQ(rig.price->text, "500");
    EXPECT_TRUE(rig.buy->active_self());

    // One coin under the price of 500. The refusal must open the notice and leave the balance, the
    // ownership and the buy button as they were.
    ledger.setTotalEarnedCoins(499);
    rig.store->buyProduct();
    EXPECT_TRUE(rig.poor->active_self());
    EXPECT_EQ(world.prefs().get_int("TotalCoinsEarned"), 499);
    EXPECT_EQ(world.prefs().get_int("UnlockedPlayer1"), 0);
    EXPECT_TRUE(rig.buy->active_self());

    // Closed by hand, so the later check shows that the successful purchase did not open it again.
    rig.poor->set_active(false);
    ledger.setTotalEarnedCoins(500);
    rig.store->buyProduct();
    EXPECT_FALSE(rig.poor->active_self());
    EXPECT_EQ(world.prefs().get_int("TotalCoinsEarned"), 0);
    EXPECT_EQ(world.prefs().get_int("UnlockedPlayer1"), 1);
    EXPECT_TRUE(rig.select->active_self());
    EXPECT_FALSE(rig.buy->active_self());
    EXPECT_EQ(rig.coins->text, "0");
}

TEST(KitStore, ArrowsFollowTheEndsAndBrowsingPastThemStaysPut)
{
    TestWorld world;
    kit_test::make_ledger(world, {100});
    StoreRig rig(world, 4);
    // A step past an end must neither move the index nor hide the player on show, otherwise the
    // store would be left with an empty stage.
    rig.store->leftRightState(false); // already at the left end
    EXPECT_EQ(rig.store->currentSelected, 0);
    EXPECT_TRUE(rig.players[0]->active_self());
    // Three steps from player 0 reach player 3, the last of four, where the right arrow has to
    // disappear.
    for (int i = 0; i < 3; ++i) {
        rig.store->leftRightState(true);
    }
    EXPECT_EQ(rig.store->currentSelected, 3);
    EXPECT_FALSE(rig.right->active_self());
    EXPECT_TRUE(rig.left->active_self());
    EXPECT_TRUE(rig.players[3]->active_self());
    EXPECT_FALSE(rig.players[2]->active_self());
    rig.store->leftRightState(true); // past the right end
    EXPECT_EQ(rig.store->currentSelected, 3);
    EXPECT_TRUE(rig.players[3]->active_self());
    rig.store->leftRightState(false);
    EXPECT_TRUE(rig.left->active_self());
    EXPECT_TRUE(rig.right->active_self());
}

TEST(KitStore, ASinglePlayerHidesBothArrows)
{
    TestWorld world;
    kit_test::make_ledger(world, {100});
    StoreRig rig(world, 1);
    // Player 0 is both the first and the last here, so the rules for both ends apply at once.
    EXPECT_FALSE(rig.left->active_self());
    EXPECT_FALSE(rig.right->active_self());
}

TEST(KitStore, UnlockAllSwitchesTheShownPlayerToSelectAndChoosingLoadsTheLevel)
{
    TestWorld world;
    kit_test::register_kit_indices(world);
    kit_test::make_ledger(world, {100});
    StoreRig rig(world, 4);
    // Goes to a player not yet owned, so the change from buy to select can be seen. Staying on
    // player 0 would prove nothing, as that one is owned from the start.
    for (int i = 0; i < 3; ++i) {
        rig.store->leftRightState(true);
    }
    EXPECT_TRUE(rig.buy->active_self());
    rig.store->UnlockAllGuns();
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(world.prefs().get_int("UnlockedPlayer" + std::to_string(n)), 1);
    }
    EXPECT_TRUE(rig.select->active_self());
    // Saves the index being shown, 3, as the chosen player and then loads index 4, the gameplay
    // scene.
    rig.store->selectedPlayer();
    EXPECT_EQ(world.prefs().get_int("currentSelectedPlayer"), 3);
    EXPECT_TRUE(reaches(world, 4));
}

TEST(KitDailyHook, AClaimAddsToTheLedgerFlushesAndRefreshesTheMenu)
{
    TestWorld world;
    kit_test::make_ledger(world, {100});
    auto& service = hm::TimedRewards::instance();
    // The service is one shared instance, so claims or subscribers from an earlier test would
    // otherwise carry over; it is reset again at the end.
    service.reset();
    service.configure({}, {{"Coins", 100}, {"Coins", 200}});
    MenuRig rig(world);
    auto& hook = world.spawn<IntegrationDailyRewards>("DailyRewards");
    ASSERT_EQ(rig.coins->text, "10000");

    // The first day's reward of 100 takes 10000 to 10100. The saved value, the flush and the menu
    // text are all checked without running a frame, so they must be finished inside the claim.
    ASSERT_TRUE(service.claim_daily().claimed);
    EXPECT_EQ(world.prefs().get_int("TotalCoinsEarned"), 10100);
    EXPECT_FALSE(world.prefs().has_changes()) << "flushed inside the claim";
    EXPECT_EQ(rig.coins->text, "10100");

    // Disabling the hook removes its subscription, but a direct call still pays. Days count from
    // 1, so day 2 picks the second reward, 200, and 10100 becomes 10300.
    hook.set_enabled(false);
    EXPECT_EQ(service.subscriber_count(), 0u);
    hook.OnClaimPrizeDailyRewards(2);
    EXPECT_EQ(world.prefs().get_int("TotalCoinsEarned"), 10300);
    service.reset();
}

TEST(KitClaimScreen, ShowsEachRewardsStateAndWhyAClaimWasRefused)
{
    TestWorld world;
    auto& service = hm::TimedRewards::instance();
    service.reset();
    service.configure({{{"Coins", 100}, std::chrono::minutes(30)}}, {{"Coins", 10}, {"Coins", 20}});
    const auto noon = *hm::LocalClock::from_text("2026-05-01T12:00:00");
    // The clock is fixed before the screen exists, so the countdown reads exactly 30:00 after the
    // claim instead of drifting with real time.
    hm::LocalClock::set_fake(noon);
    auto& screen = world.spawn<RewardClaimScreen>("Claims");
    screen.timedStateTexts = {&world.create("Timed0").add<hm::Text>()};
    screen.dailyStateText = &world.create("Daily").add<hm::Text>();
    screen.messageText = &world.create("Message").add<hm::Text>();
    // The text fields are attached after the spawn, so a frame is needed before the screen has
    // filled them in.
    world.frame();
    EXPECT_EQ(screen.timedStateTexts[0]->text, "100 Coins: ready");
    EXPECT_EQ(screen.dailyStateText->text, "Day 1: 10 Coins");

    screen.ClaimTimed(0);
    screen.ClaimDaily();
    EXPECT_EQ(screen.timedStateTexts[0]->text, "100 Coins: in 30:00");
    EXPECT_EQ(screen.dailyStateText->text, "Claimed today. Tomorrow: day 2, 20 Coins");

    // Twelve hours before noon is midnight of the same day. The date has not changed, yet the time
    // is earlier than the last claim, so the refusal must name the clock and not the claim already
    // made today.
    hm::LocalClock::set_fake(noon - std::chrono::hours(12)); // the phone's clock set back
    screen.ClaimDaily();
    EXPECT_EQ(screen.messageText->text, hm::TimedRewards::kClockWentBack);
    // The fake clock is global, like the service, and would otherwise stay in force for the tests
    // that follow.
    hm::LocalClock::clear_fake();
    service.reset();
}
