// The timed-rewards service: waiting times, the daily streak, events, its own keys, and the
// refusal when the clock goes back.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/services/local_clock.hpp"
#include "rewards/timed_rewards.hpp"
#include "support/test_world.hpp"

using hm::LocalClock;
using hm::TimedRewards;
using hm::test::TestWorld;
using namespace std::chrono_literals;

namespace {

// Drives the process-wide TimedRewards instance through a fake clock, so hours and days pass
// without real waiting. Each test gets its own fixture and world, while the service is shared, so
// SetUp resets it, loads the two tables and then pins the clock, and TearDown undoes the clock and
// the service state. Claims go in through claim_timed and claim_daily; the tests read the outcome
// from the returned result, the subscribed handlers and the stored preferences.
struct TimedRewardsTest : ::testing::Test {
    TestWorld world;
    TimedRewards& service = TimedRewards::instance();
    LocalClock::time_point start = *LocalClock::from_text("2026-03-10T12:00:00");

    void SetUp() override
    {
        service.reset();
        service.configure({{{"Coins", 100}, 30min}, {{"Gems", 5}, 4h}},
                          {{"Coins", 10}, {"Coins", 20}, {"Coins", 30}});
        LocalClock::set_fake(start);
    }
    void TearDown() override
    {
        LocalClock::clear_fake();
        service.reset();
    }
};

} // namespace

TEST_F(TimedRewardsTest, EachTimedRewardWaitsItsOwnTime)
{
    std::vector<int> claimed;
    // The handler captures a local vector by reference, so it must be withdrawn before the test
    // ends; the service outlives the test.
    const auto id = service.subscribe_timed_claim([&](int i) { claimed.push_back(i); });
    EXPECT_TRUE(service.is_timed_ready(0));
    EXPECT_TRUE(service.claim_timed(0).claimed);
    EXPECT_TRUE(service.claim_timed(1).claimed);
    EXPECT_FALSE(service.is_timed_ready(0));
    EXPECT_EQ(service.timed_time_left(0), 30min);

    // Now 12:30: reward 0 has waited exactly its 30 minutes, and reaching the limit counts as
    // ready, while reward 1 still has 3.5 of its 4 hours to go.
    LocalClock::advance_fake(30min);
    EXPECT_TRUE(service.is_timed_ready(0));
    EXPECT_FALSE(service.is_timed_ready(1));
    const auto refused = service.claim_timed(1);
    EXPECT_FALSE(refused.claimed);
    EXPECT_FALSE(refused.message.empty());
    EXPECT_TRUE(service.claim_timed(0).claimed);
    // Two successful claims of 0 and one of 1, in claim order; the refused claim of 1 must add
    // nothing.
    EXPECT_EQ(claimed, (std::vector<int>{0, 1, 0}));

    EXPECT_EQ(service.GetReward(1).unit, "Gems");
    EXPECT_EQ(service.GetReward(1).amount, 5);
    // The table has two entries, so index 9 is out of range: it yields an amount of 0 and a
    // refused claim.
    EXPECT_EQ(service.GetReward(9).amount, 0);
    EXPECT_FALSE(service.claim_timed(9).claimed);
    service.withdraw(id);
}

TEST_F(TimedRewardsTest, DailyStreakGrowsDayByDayAndAMissedDayStartsOver)
{
    std::vector<int> days;
    const auto id = service.subscribe_daily_claim([&](int d) { days.push_back(d); });
    EXPECT_EQ(service.daily_day(), 1);
    EXPECT_TRUE(service.claim_daily().claimed);
    EXPECT_FALSE(service.is_daily_ready());
    EXPECT_FALSE(service.claim_daily().claimed) << "once per calendar day";

    LocalClock::advance_fake(24h);
    EXPECT_EQ(service.daily_day(), 2);
    EXPECT_TRUE(service.claim_daily().claimed);
    LocalClock::advance_fake(24h);
    EXPECT_TRUE(service.claim_daily().claimed);
    // The fourth day in a row, but the table holds three rewards, so the day after 3 is 1 again.
    LocalClock::advance_fake(24h);
    EXPECT_EQ(service.daily_day(), 1) << "past the table the streak starts over";
    EXPECT_TRUE(service.claim_daily().claimed);
    // The last claim was on 13 March and the clock now reads 16 March, leaving the 14th and 15th
    // unclaimed.
    LocalClock::advance_fake(72h); // two days missed
    EXPECT_EQ(service.daily_day(), 1);
    EXPECT_TRUE(service.claim_daily().claimed);
    EXPECT_EQ(days, (std::vector<int>{1, 2, 3, 1, 1}));
    EXPECT_EQ(service.GetDailyReward(2).amount, 20);
    // Days count from 1, so day 2 pays 20 and day 4 lies past the three-day table.
    EXPECT_EQ(service.GetDailyReward(4).amount, 0);
    service.withdraw(id);
}

TEST_F(TimedRewardsTest, AClockSetBackRefusesEveryClaimWithAMessage)
{
    int events = 0;
    const auto a = service.subscribe_timed_claim([&](int) { ++events; });
    const auto b = service.subscribe_daily_claim([&](int) { ++events; });
    ASSERT_TRUE(service.claim_timed(0).claimed);
    // Set back: refused with the message, however far (the hardening tests go further).
    LocalClock::set_fake(start - 12h);
    // Neither reward here was claimed before, yet both are refused: the claim of reward 0 at 12:00
    // is enough to make 00:00 count as going back for the whole service.
    for (const auto& result : {service.claim_timed(1), service.claim_daily()}) {
        EXPECT_FALSE(result.claimed);
        EXPECT_EQ(result.message, TimedRewards::kClockWentBack);
    }
    EXPECT_FALSE(service.is_daily_ready());
    // The one event is the claim made before the clock moved; refusals raise none.
    EXPECT_EQ(events, 1);
    LocalClock::set_fake(start + 1s);
    EXPECT_TRUE(service.claim_timed(1).claimed) << "the clock back where it was";
    service.withdraw(a);
    service.withdraw(b);
}

TEST_F(TimedRewardsTest, StateLivesUnderItsOwnPrefixAndOutlivesTheService)
{
    ASSERT_TRUE(service.claim_timed(0).claimed);
    ASSERT_TRUE(service.claim_daily().claimed);
    // The time is stored as text in the form from_text reads, under a key that carries the
    // reward's index.
    EXPECT_EQ(world.prefs().get_string("hm.rewards.timed.0.last"), "2026-03-10T12:00:00");
    EXPECT_EQ(world.prefs().get_int("hm.rewards.daily.streak"), 1);
    EXPECT_TRUE(std::string_view(hm::kTimedRewardsKeyPrefix).starts_with(hm::kEngineKeyPrefix));

    service.reset(); // a new run: tables again, state from the store
    // The waiting time and the amounts come from these tables again, while the last claims come
    // from the store, so both rewards are still waiting.
    service.configure({{{"Coins", 100}, 30min}}, {{"Coins", 10}, {"Coins", 20}});
    EXPECT_FALSE(service.is_timed_ready(0));
    EXPECT_FALSE(service.is_daily_ready());
    LocalClock::advance_fake(24h);
    EXPECT_EQ(service.daily_day(), 2);
}

TEST_F(TimedRewardsTest, HandlersMayWithdrawWhileTheEventRuns)
{
    int first = 0;
    int second = 0;
    // Declared before the first handler because that handler captures it by reference; the real id
    // is filled in below, before any claim runs the handler.
    TimedRewards::SubscriptionId id_second = 0;
    const auto id_first = service.subscribe_timed_claim([&](int) {
        ++first;
        service.withdraw(id_second);
    });
    id_second = service.subscribe_timed_claim([&](int) { ++second; });
    ASSERT_TRUE(service.claim_timed(0).claimed);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0) << "withdrawn before its turn";
    // The second handler went during the event, so the first is the one left.
    EXPECT_EQ(service.subscriber_count(), 1u);
    service.withdraw(id_first);
    service.withdraw(12345); // unknown ids are ignored
    EXPECT_EQ(service.subscriber_count(), 0u);
}
