// The reward box across its cycle, with a fake local clock, and the timed-reward hook.

#include <gtest/gtest.h>

#include <limits>

#include <chrono>

#include "platform/anim/particle_system.hpp"
#include "platform/core/engine.hpp"
#include "platform/services/local_clock.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "progress/GameData.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "rewards/IntegrationTimedRewards.hpp"
#include "rewards/RewardBox.hpp"
#include "rewards/timed_rewards.hpp"
#include "support/test_world.hpp"

using hm::test::TestWorld;
using namespace std::chrono_literals;

namespace {

// Runs a RewardBox through simulated seconds against a fake local clock and reads the outcome from
// the saved prefs, the log and the UI objects. BoxRig builds the objects the box works on and
// starts it, while the fixture fixes the clock at noon and seeds the totals. Prefs and clock have
// to be set before a rig is built, because the box decides at its start whether a finished cycle
// is still waiting. Removing a rig and building another on the same prefs stands for leaving and
// coming back. The last test uses the timed-reward service without a rig.
bool logged(TestWorld& world, std::string_view part)
{
    for (std::string_view line : world.log().lines()) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

/// A fixed local noon, so the text forms are easy to write by hand.
hm::LocalClock::time_point noon()
{
    // The result is dereferenced unchecked, so the text must parse. It has the same form as the
    // completion time the box saves.
    return *hm::LocalClock::from_text("2026-12-22T12:00:00");
}

// The pointers refer to objects that live in the world's scene. After remove() only the world may
// be used, as those objects have been destroyed.
struct BoxRig {
    TestWorld& world;
    RewardBox* box = nullptr;
    hm::GameObject* slots = nullptr;
    hm::GameObject* checks = nullptr;
    hm::GameObject* no_more = nullptr;
    hm::GameObject* badge = nullptr;
    hm::Button* button = nullptr;
    hm::Text* button_text = nullptr;
    hm::Text* watched = nullptr;
    hm::Image* bar = nullptr;
    hm::ParticleSystem* coin_fx = nullptr;
    hm::ParticleSystem* gem_fx = nullptr;
    hm::Text* menu_coins = nullptr;

    BoxRig(TestWorld& w, double wait_minutes) : world(w)
    {
        slots = &world.create("Rewards");
        checks = &world.create("CheckMarks");
        for (int i = 0; i < RewardBox::TOTAL_REWARDS; ++i) {
            auto& slot = world.create("Slot" + std::to_string(i), slots);
            // The order of creation matters: amount_text() reads child 2 of a slot, so Amount must
            // be added third.
            world.create("Background", &slot);
            world.create("Icon", &slot).add<hm::Image>();
            world.create("Amount", &slot).add<hm::Text>();
            // The marks start hidden, so checked() counts only those the box has switched on.
            world.create("Check" + std::to_string(i), checks).set_active(false);
        }
        no_more = &world.create("NoMore");
        no_more->set_active(false);
        badge = &world.create("Badge");
        world.create("Count", badge).add<hm::Text>();
        auto& button_obj = world.create("WatchAd");
        button = &button_obj.add<hm::Button>();
        button_text = &world.create("Label", &button_obj).add<hm::Text>("WATCH AD");
        watched = &world.create("Watched").add<hm::Text>();
        bar = &world.create("Bar").add<hm::Image>();
        bar->fill_amount = 0.0f;
        coin_fx = &world.create("CoinFx").add<hm::ParticleSystem>();
        gem_fx = &world.create("GemFx").add<hm::ParticleSystem>();
        // With automatic play off, play_count() counts only the plays the box asks for.
        coin_fx->play_on_enable = false;
        gem_fx->play_on_enable = false;

        auto& b = world.create("RewardBox").add<RewardBox>();
        b.rewardsParent = slots;
        b.rewardsCheckMarksParent = checks;
        b.noMoreRewardsPanel = no_more;
        b.progressBarFill = bar;
        b.remainingAdsBadge = badge;
        b.watchAdButton = button;
        b.watchedAdsText = watched;
        b.coinsRewardFx = coin_fx;
        b.gemssRewardFx = gem_fx;
        b.waitTimeToActivateRewards = wait_minutes;
        menu_coins = &world.create("MenuCoins").add<hm::Text>();
        b.kitMenuCoinsText = menu_coins;
        const int amounts[] = {100, 5, 50, 10, 200, 20};
        for (int i = 0; i < RewardBox::TOTAL_REWARDS; ++i) {
            // Even slots pay coins and odd slots pay gems, so two adverts in a row cover both
            // kinds.
            b.userRewards[static_cast<size_t>(i)] = {
                i % 2 == 0 ? UserRewardType::Coins : UserRewardType::Gems, nullptr, amounts[i]};
        }
        box = &b;
        // The listener keeps the address of this rig, so the rig must stay in place for as long as
        // the button can be clicked.
        button->on_click.add_listener([this] { box->WatchAdButtonClick(); });
        // Tests read the badge, texts and marks straight after construction, so the box's start
        // must be over by the end of this constructor.
        world.settle();
        world.frame();
    }

    std::string badge_text() const { return badge->child(0)->get<hm::Text>()->text; }
    std::string amount_text(int i) const
    {
        return slots->child(i)->child(2)->get<hm::Text>()->text;
    }
    int checked() const
    {
        int n = 0;
        for (size_t i = 0; i < checks->child_count(); ++i) {
            n += checks->child(i)->active_self() ? 1 : 0;
        }
        return n;
    }
    /// Clicks the button and waits out the advert (at most 1.3 s) and the 1.5 s fill.
    void watch_one()
    {
        button->click();
        // The two waits add up to at most 2.8 s, which leaves 0.2 s to spare.
        world.seconds(3.0f);
    }
    void remove()
    {
        // Every root in the scene goes, not just the objects made by the rig. The prefs stay, and
        // the next rig starts from them.
        for (hm::GameObject* root : world.scene().roots()) {
            root->destroy();
        }
        world.frame();
    }
};

struct RewardBoxTest : ::testing::Test {
    TestWorld world;
    // Must follow the world, since members are initialised in order of declaration and this one is
    // spawned in it.
    StoreScriptHandler& ledger = world.spawn<StoreScriptHandler>("StoreScript");

    void SetUp() override
    {
        GameData::reset_run_state();
        // Simulated seconds do not move this clock: six adverts take 18 s, yet the completion time
        // is saved as exactly 12:00:00.
        hm::LocalClock::set_fake(noon());
        // Starting at 1000 keeps this total apart from totalCoins: after one payment of 100 they
        // read 1100 and 100.
        ledger.setTotalEarnedCoins(1000);
        // No reward may touch this total, so a test can check that it still reads 77 after coins
        // and gems were paid.
        world.prefs().set_int("TotalScore", 77);
    }
    void TearDown() override
    {
        // The fake clock is set through a static call and would otherwise still be in force for
        // later tests in the same process.
        hm::LocalClock::clear_fake();
        GameData::reset_run_state();
    }
};

} // namespace

TEST_F(RewardBoxTest, FreshInstallDrawsAllSixSlots)
{
    BoxRig rig(world, 30.0);
    EXPECT_EQ(rig.badge_text(), "6");
    EXPECT_EQ(rig.watched->text, "0/6");
    EXPECT_TRUE(rig.button->interactable);
    EXPECT_EQ(rig.amount_text(0), "100");
    EXPECT_EQ(rig.amount_text(5), "20");
    EXPECT_EQ(rig.checked(), 0);
}

TEST_F(RewardBoxTest, PaysInOrderCoinsToWalletAndLedgerGemsToWalletOnly)
{
    BoxRig rig(world, 30.0);
    rig.button->click();
    // The button goes off within the click itself, before any frame runs, which is what makes the
    // second click below return false.
    EXPECT_FALSE(rig.button->interactable);
    EXPECT_EQ(rig.button_text->text, "LOADING..");
    EXPECT_FALSE(rig.button->click()) << "a second quick click finds the button off";
    world.seconds(3.0f);
    EXPECT_EQ(rig.button_text->text, "WATCH AD");
    EXPECT_EQ(world.prefs().get_int("totalCoins"), 100);
    EXPECT_EQ(world.prefs().get_int("TotalCoinsEarned"), 1100);
    EXPECT_EQ(world.prefs().get_int("CurrentRewardIndex"), 1) << "paid once";
    EXPECT_EQ(rig.coin_fx->play_count(), 1);
    EXPECT_EQ(rig.menu_coins->text, "1100") << "the kit menu shows the new ledger";
    EXPECT_TRUE(logged(world, "<color=orange>Coins Reward : +100</color>"));

    rig.watch_one();
    EXPECT_EQ(world.prefs().get_int("Gems"), 5);
    EXPECT_EQ(world.prefs().get_int("TotalCoinsEarned"), 1100) << "gems stay out of the ledger";
    EXPECT_EQ(world.prefs().get_int("totalCoins"), 100);
    EXPECT_EQ(rig.gem_fx->play_count(), 1);
    // The badge counts what is left, 6 - 2 = 4, while the text beside it counts what has been
    // watched.
    EXPECT_EQ(rig.badge_text(), "4");
    EXPECT_EQ(rig.watched->text, "2/6");
    EXPECT_EQ(rig.checked(), 2);
    EXPECT_FLOAT_EQ(rig.bar->fill_amount, 2.0f / 6.0f);
    EXPECT_EQ(world.prefs().get_int("TotalScore"), 77);
}

TEST_F(RewardBoxTest, ACycleEndsWaitsItsPeriodAndStartsOver)
{
    {
        BoxRig rig(world, 30.0);
        for (int i = 0; i < 6; ++i) {
            rig.watch_one();
        }
        // The index is the number of rewards paid, so 6 means that the cycle is complete and no
        // slot is left to pay.
        EXPECT_EQ(world.prefs().get_int("CurrentRewardIndex"), 6);
        EXPECT_EQ(world.prefs().get_string("RewardsCompletionDateTime"), "2026-12-22T12:00:00");
        EXPECT_TRUE(rig.no_more->active_self());
        EXPECT_FALSE(rig.badge->active_self());
        EXPECT_FALSE(rig.button->interactable);
        // Coins come from slots 0, 2 and 4: 100 + 50 + 200 = 350, which also lifts the other total
        // from 1000 to 1350. Gems come from slots 1, 3 and 5: 5 + 10 + 20 = 35.
        EXPECT_EQ(world.prefs().get_int("totalCoins"), 350);
        EXPECT_EQ(world.prefs().get_int("Gems"), 35);
        EXPECT_EQ(world.prefs().get_int("TotalCoinsEarned"), 1350);
        rig.remove();
    }
    // Ten of the 30 minutes have passed at the next start, so the box logs 20 to go and shows all
    // six marks from the saved index.
    hm::LocalClock::set_fake(noon() + 10min);
    {
        BoxRig rig(world, 30.0);
        EXPECT_TRUE(logged(world, "Time Passed Since Last Reward: 10"));
        EXPECT_TRUE(logged(world, "wait for 20 Minutes"));
        EXPECT_EQ(rig.checked(), 6);
        EXPECT_FALSE(rig.button->interactable);
        EXPECT_FALSE(rig.button->click());
        rig.remove();
    }
    // The limit is inclusive: a wait of 30 minutes is over when 30 have passed, not only after
    // more than that.
    hm::LocalClock::set_fake(noon() + 30min); // exactly the waiting period
    BoxRig rig(world, 30.0);
    EXPECT_EQ(world.prefs().get_int("CurrentRewardIndex"), 0);
    EXPECT_EQ(world.prefs().get_string("RewardsCompletionDateTime", "x"), "");
    EXPECT_EQ(rig.checked(), 0);
    EXPECT_EQ(rig.badge_text(), "6");
    EXPECT_TRUE(rig.button->interactable);
}

TEST_F(RewardBoxTest, CompletionTimeInTheCultureFormOrMissingReads)
{
    struct Case {
        const char* stored; // nullptr: the key is absent
        double wait;
        bool reset;
    };
    // Against the noon clock the first time is 60 minutes old, past the wait of 30, and the second
    // only 10. Both are written month first.
    const Case cases[] = {
        {"12/22/2026 11:00:00", 30.0, true},  // an hour ago, written by an older build
        {"12/22/2026 11:50:00", 30.0, false}, // ten minutes ago
        {nullptr, 30.0, true},                // absent: the cycle never completed, nothing holds it
    };
    for (const Case& c : cases) {
        world.prefs().set_int("CurrentRewardIndex", 6);
        if (c.stored) {
            world.prefs().set_string("RewardsCompletionDateTime", c.stored);
        } else {
            world.prefs().set_string("RewardsCompletionDateTime", "");
            // The fresh store drops every earlier key, the index included, so the index has to be
            // written again.
            world.engine().set_prefs(hm::PrefStore::in_memory());
            world.prefs().set_int("CurrentRewardIndex", 6);
        }
        BoxRig rig(world, c.wait);
        EXPECT_EQ(world.prefs().get_int("CurrentRewardIndex"), c.reset ? 0 : 6)
            << (c.stored ? c.stored : "absent") << " wait " << c.wait;
        rig.remove();
    }
}

TEST_F(RewardBoxTest, AnUnreadableCompletionTimeRestartsTheWaitFromNow)
{
    world.prefs().set_int("CurrentRewardIndex", 6);
    // Matches neither the saved form nor the month-first form, so no elapsed time can be worked
    // out from it.
    world.prefs().set_string("RewardsCompletionDateTime", "22.12.2026 kl. 11");
    {
        BoxRig rig(world, 30.0);
        EXPECT_TRUE(
            logged(world, "RewardsCompletionDateTime \"22.12.2026 kl. 11\" cannot be read"));
        // The current time replaces the unreadable text and gives the wait a start. At 12:31 that
        // makes 31 minutes, enough for the reset checked below.
        EXPECT_EQ(world.prefs().get_string("RewardsCompletionDateTime"), "2026-12-22T12:00:00");
        EXPECT_EQ(world.prefs().get_int("CurrentRewardIndex"), 6);
        rig.remove();
    }
    hm::LocalClock::set_fake(noon() + 31min);
    BoxRig rig(world, 30.0);
    EXPECT_EQ(world.prefs().get_int("CurrentRewardIndex"), 0) << "the new wait has run out";
}

TEST_F(RewardBoxTest, WindingTheClockBackNeverOpensTheBoxEarly)
{
    // Completed at noon; the clock goes back (two days, ten years) while the box is started,
    // then forward again: the wait still runs from noon.
    for (auto back : {48h, 87660h}) {
        hm::LocalClock::set_fake(noon());
        world.prefs().set_int("CurrentRewardIndex", 6);
        world.prefs().set_string("RewardsCompletionDateTime", "2026-12-22T12:00:00");
        // The completion time now lies in the future. The box must neither reset nor save the
        // earlier time: with the clock two days back, a saved rewound time would make the later
        // start at 12:10 see 48 h 10 min gone and open 20 minutes early.
        hm::LocalClock::set_fake(noon() - back);
        {
            BoxRig rig(world, 30.0);
            EXPECT_EQ(world.prefs().get_int("CurrentRewardIndex"), 6);
            EXPECT_EQ(world.prefs().get_string("RewardsCompletionDateTime"), "2026-12-22T12:00:00");
            rig.remove();
        }
        hm::LocalClock::set_fake(noon() + 10min);
        {
            BoxRig rig(world, 30.0);
            EXPECT_EQ(world.prefs().get_int("CurrentRewardIndex"), 6) << back.count() << " h";
            rig.remove();
        }
        hm::LocalClock::set_fake(noon() + 30min);
        BoxRig rig(world, 30.0);
        EXPECT_EQ(world.prefs().get_int("CurrentRewardIndex"), 0);
        rig.remove();
    }
}

TEST_F(RewardBoxTest, TheRewardIsPaidWhenTheAdvertEndsWhateverHappensToTheFill)
{
    {
        // Leaving during the fill: the reward is paid and its count saved already.
        BoxRig rig(world, 30.0);
        rig.button->click();
        // 1.4 s is past the longest advert, 1.3 s, and short of 1.5 s, the earliest the fill can
        // end.
        world.seconds(1.4f); // the advert is done, the fill is still running
        EXPECT_FALSE(rig.button->interactable) << "one request at a time until the fill ends";
        EXPECT_EQ(rig.checked(), 0) << "the fill shows the payment";
        rig.remove();
        // Runs past the time the fill would have ended, so that anything still at work after the
        // removal would show up as a second payment.
        world.seconds(3.0f);
        EXPECT_EQ(world.prefs().get_int("CurrentRewardIndex"), 1);
        EXPECT_EQ(world.prefs().get_int("totalCoins"), 100);
        EXPECT_EQ(world.prefs().get_int("TotalCoinsEarned"), 1100);
    }
    // Closed during the fill: paid once, and shown settled.
    BoxRig rig(world, 30.0);
    // Both tests that call CloseUI() and OpenUI() assign this first, as the rig leaves it unset.
    rig.box->rewardBoxUICanvas = &rig.box->go();
    rig.button->click();
    world.seconds(1.4f);
    // The index was left at 1 by the first rig, so this advert pays slot 1, which is 5 gems.
    EXPECT_EQ(world.prefs().get_int("Gems"), 5);
    rig.box->CloseUI();
    // Time passes both closed and reopened, so a second payment in either state would push the
    // index past 2 or the gems past 5.
    world.seconds(3.0f);
    rig.box->OpenUI();
    world.seconds(3.0f);
    EXPECT_EQ(world.prefs().get_int("CurrentRewardIndex"), 2);
    EXPECT_EQ(world.prefs().get_int("Gems"), 5);
    EXPECT_EQ(rig.checked(), 2);
    EXPECT_EQ(rig.watched->text, "2/6");
    EXPECT_TRUE(rig.button->interactable);
}

TEST_F(RewardBoxTest, ClosingDuringTheRequestCallsItOff)
{
    BoxRig rig(world, 30.0);
    rig.box->rewardBoxUICanvas = &rig.box->go();
    rig.button->click();
    // A single frame leaves the request still loading. Closing after 1.4 s, as in the test before,
    // would come too late to stop the payment.
    world.frame();
    EXPECT_EQ(rig.button_text->text, "LOADING..");
    rig.box->CloseUI();
    // Longer than any advert lasts, so a request that was still alive would have paid by now.
    world.seconds(3.0f);
    rig.box->OpenUI();
    world.seconds(3.0f);
    EXPECT_EQ(rig.button_text->text, "WATCH AD");
    EXPECT_TRUE(rig.button->interactable);
    EXPECT_EQ(world.prefs().get_int("CurrentRewardIndex"), 0) << "a called-off advert pays nothing";
    rig.watch_one();
    EXPECT_EQ(world.prefs().get_int("CurrentRewardIndex"), 1);
    EXPECT_EQ(world.prefs().get_int("TotalCoinsEarned"), 1100);
}

TEST_F(RewardBoxTest, PaymentsOnTotalsAtTheLimitStayAtTheLimit)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // Each total is closer to the limit than the reward due: 10 below it with 100 coins to come,
    // and 1 below it with 5 gems.
    world.prefs().set_int("totalCoins", kMax - 10);
    world.prefs().set_int("Gems", kMax - 1);
    ledger.setTotalEarnedCoins(kMax);
    BoxRig rig(world, 30.0);
    rig.watch_one(); // coins
    rig.watch_one(); // gems
    EXPECT_EQ(world.prefs().get_int("totalCoins"), kMax);
    EXPECT_EQ(world.prefs().get_int("TotalCoinsEarned"), kMax);
    EXPECT_EQ(world.prefs().get_int("Gems"), kMax);
    EXPECT_EQ(rig.menu_coins->text, std::to_string(kMax));

    auto& service = hm::TimedRewards::instance();
    // The service is one shared instance, so it is reset before use and again at the end to keep
    // its setup from reaching other tests.
    service.reset();
    service.configure({{{"Coins", 100}, 0s}}, {});
    world.spawn<IntegrationTimedRewards>("TimedRewards");
    // A claim of 100 would land one past the limit.
    world.prefs().set_int("MY_REWARD_KEY", kMax - 99);
    ASSERT_TRUE(service.claim_timed(0).claimed);
    EXPECT_EQ(world.prefs().get_int("MY_REWARD_KEY"), kMax);
    service.reset();
}

TEST(TimedRewardHook, ClaimsAddUpUnderTheirKeyAndFlushOnlyWhileEnabled)
{
    TestWorld world;
    auto& service = hm::TimedRewards::instance();
    service.reset();
    service.configure({{{"Coins", 100}, 0s}, {{"Coins", 50}, 0s}}, {});
    auto& hook = world.spawn<IntegrationTimedRewards>("TimedRewards");

    ASSERT_TRUE(service.claim_timed(0).claimed);
    EXPECT_EQ(world.prefs().get_int("MY_REWARD_KEY"), 100);
    // The check comes straight after the claim with no frame between, so the saving must happen
    // inside the claim call.
    EXPECT_FALSE(world.prefs().has_changes()) << "flushed before the handler returned";
    ASSERT_TRUE(service.claim_timed(1).claimed);
    EXPECT_EQ(world.prefs().get_int("MY_REWARD_KEY"), 150);
    EXPECT_EQ(world.prefs().get_int("TotalCoinsEarned"), 0);
    EXPECT_EQ(world.prefs().get_int("TotalScore"), 0);
    EXPECT_EQ(world.prefs().get_int("totalCoins"), 0);

    hook.set_enabled(false);
    // The claim itself still succeeds while the hook is disabled, but nothing is added under the
    // key. Those 100 are not made up later: the next claim brings 150 to 200, not 300.
    ASSERT_TRUE(service.claim_timed(0).claimed);
    EXPECT_EQ(world.prefs().get_int("MY_REWARD_KEY"), 150);
    hook.set_enabled(true);
    ASSERT_TRUE(service.claim_timed(1).claimed);
    EXPECT_EQ(world.prefs().get_int("MY_REWARD_KEY"), 200);
    service.reset();
}
