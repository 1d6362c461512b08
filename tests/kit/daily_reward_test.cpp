// The daily reward pays into the kit's ledger, which holds at the int32 limit.

#include <gtest/gtest.h>

#include <limits>

#include "kit/IntegrationDailyRewards.hpp"
#include "platform/services/local_clock.hpp"
#include "rewards/timed_rewards.hpp"
#include "support/test_world.hpp"

namespace {

TEST(DailyReward, AClaimOnAFullLedgerLeavesItFull)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    hm::test::TestWorld world;
    hm::LocalClock::set_fake(hm::LocalClock::time_point{} + std::chrono::hours(24 * 20000));
    auto& service = hm::TimedRewards::instance();
    service.reset();
    service.configure({}, {{"Coins", 500}});
    // Spawned before the claim, because the coins reach the ledger through this component's
    // response to it.
    world.spawn<IntegrationDailyRewards>("DailyRewards");
    // Leaves room for 100 coins against a reward of 500, so a plain int32 addition would overflow;
    // the balance has to stop at the limit instead.
    world.prefs().set_int("TotalCoinsEarned", kMax - 100);
    ASSERT_TRUE(service.claim_daily().claimed);
    EXPECT_EQ(world.prefs().get_int("TotalCoinsEarned"), kMax);
    service.reset();
    hm::LocalClock::clear_fake();
}

} // namespace
