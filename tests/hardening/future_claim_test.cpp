// A reward claimed while the clock ran ten years ahead must not lock every later claim until
// the real clock catches up: the far-future time is not believed, one line says so, and the
// wait starts again from now.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/services/local_clock.hpp"
#include "platform/services/timed_rewards.hpp"
#include "support/test_world.hpp"

namespace {

using namespace std::chrono_literals;

TEST(FutureClaim, AClaimFromTenYearsAheadLocksNothingOnceTheClockIsBack)
{
    hm::test::TestWorld world;
    const auto today = hm::LocalClock::time_point{} + std::chrono::hours(24 * 20800);
    auto& service = hm::TimedRewards::instance();
    service.reset();
    service.configure({{{"Coins", 100}, 60min}}, {{"Coins", 10}, {"Coins", 20}});

    hm::LocalClock::set_fake(today + std::chrono::hours(24 * 3652));
    ASSERT_TRUE(service.claim_timed(0).claimed);
    ASSERT_TRUE(service.claim_daily().claimed);

    hm::LocalClock::set_fake(today);
    EXPECT_FALSE(service.is_daily_ready()) << "the daily wait starts from now";
    const auto refused = service.claim_timed(0);
    EXPECT_FALSE(refused.claimed);
    EXPECT_EQ(refused.message, "This reward is ready again in 60 min.") << "the wait from now";
    size_t lines = 0;
    for (const auto& line : world.log().lines()) {
        lines += line.find("more than a day ahead") != std::string::npos;
    }
    EXPECT_GE(lines, 1u);
    const size_t lines_before = world.log().lines().size();
    EXPECT_FALSE(service.claim_timed(0).claimed);
    EXPECT_EQ(world.log().lines().size(), lines_before) << "told once, not at every look";

    hm::LocalClock::set_fake(today + 61min);
    EXPECT_TRUE(service.claim_timed(0).claimed);
    hm::LocalClock::set_fake(today + 25h);
    EXPECT_TRUE(service.claim_daily().claimed) << "the daily claim is open again the next day";
    service.reset();
    hm::LocalClock::clear_fake();
}

} // namespace
