// The reward clock cannot be played: a claim time is never moved back by looking at it, so
// winding the clock back and forth pays nothing again; a time that cannot be read counts as
// just claimed and is said once; an absent one is never claimed.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/services/local_clock.hpp"
#include "rewards/timed_rewards.hpp"
#include "support/test_world.hpp"

namespace {

using namespace std::chrono_literals;

// Drives one timed reward (60 min wait) and a two-day daily list under a fake clock, then reads
// back both the claim results and the raw stored text. The reward service is a singleton and the
// fake clock is static, so both outlive a test; the setup and teardown hooks therefore reset them
// around every case. Each test claims or plants a time, polls for many frames as a screen would,
// then moves the clock and claims again.
struct RewardClock : ::testing::Test {
    hm::test::TestWorld world;
    hm::TimedRewards& service = hm::TimedRewards::instance();
    // Noon keeps the offsets readable: 12 h back is 00:00 on the same date, 61 min ahead is still
    // the same day, and 24 h ahead is the next one.
    const hm::LocalClock::time_point today = *hm::LocalClock::from_text("2026-12-22T12:00:00");

    void SetUp() override
    {
        service.reset();
        service.configure({{{"Coins", 100}, 60min}}, {{"Coins", 10}, {"Coins", 20}});
        hm::LocalClock::set_fake(today);
    }
    void TearDown() override
    {
        service.reset();
        hm::LocalClock::clear_fake();
    }
    /// What the two claim screens ask every frame.
    void look(int frames)
    {
        // The answers are thrown away because only side effects matter here: a getter that rewrote
        // a claim time or logged on each call would show up in the stored text or the line count.
        for (int i = 0; i < frames; ++i) {
            (void)service.is_timed_ready(0);
            (void)service.timed_time_left(0);
            (void)service.is_daily_ready();
            (void)service.daily_day();
        }
    }
    size_t lines_with(std::string_view part)
    {
        size_t n = 0;
        for (const auto& line : world.log().lines()) {
            n += line.find(part) != std::string::npos ? 1 : 0;
        }
        return n;
    }
    std::string stored(const char* name)
    {
        // Reads the preference store directly, not through the service; an absent key gives an
        // empty string.
        return world.prefs().get_string(std::string(hm::kTimedRewardsKeyPrefix) + name, "");
    }
};

TEST_F(RewardClock, WindingTheClockBackAndForthPaysNothingAgain)
{
    struct Case {
        const char* name;
        std::chrono::hours back;
    };
    for (const Case c :
         {Case{"two days", 48h}, Case{"half a day", 12h}, Case{"ten years", 87660h}}) {
        SCOPED_TRACE(c.name);
        // The previous case ended with claims at 61 min and 24 h past noon, which would refuse the
        // claims below, so each case starts on an empty store.
        world.engine().set_prefs(hm::PrefStore::in_memory());
        hm::LocalClock::set_fake(today);
        ASSERT_TRUE(service.claim_timed(0).claimed);
        ASSERT_TRUE(service.claim_daily().claimed);
        const std::string timed_at = stored("timed.0.last");
        const std::string daily_at = stored("daily.last");

        hm::LocalClock::set_fake(today - c.back);
        look(600);
        EXPECT_FALSE(service.is_timed_ready(0));
        EXPECT_FALSE(service.is_daily_ready());
        EXPECT_FALSE(service.claim_timed(0).claimed);
        EXPECT_FALSE(service.claim_daily().claimed);
        EXPECT_EQ(stored("timed.0.last"), timed_at) << "looking moved the claim back";
        EXPECT_EQ(stored("daily.last"), daily_at);

        // Had the two-day case moved the claim back 48 h, the wait would look long over here;
        // counted from the real claim only 10 of the 60 minutes have passed.
        hm::LocalClock::set_fake(today + 10min);
        EXPECT_FALSE(service.claim_timed(0).claimed) << "the hour runs from the claim";
        EXPECT_FALSE(service.claim_daily().claimed) << "the same day";
        hm::LocalClock::set_fake(today + 61min);
        EXPECT_TRUE(service.claim_timed(0).claimed);
        hm::LocalClock::set_fake(today + 24h);
        EXPECT_TRUE(service.claim_daily().claimed);
    }
}

TEST_F(RewardClock, AnUnreadableTimeCountsAsJustClaimedAndIsSaidOnce)
{
    world.prefs().set_string(std::string(hm::kTimedRewardsKeyPrefix) + "timed.0.last", "garbage");
    world.prefs().set_string(std::string(hm::kTimedRewardsKeyPrefix) + "daily.last", "31/31/31");
    look(600);
    EXPECT_FALSE(service.is_timed_ready(0));
    EXPECT_FALSE(service.is_daily_ready());
    EXPECT_FALSE(service.claim_timed(0).claimed);
    EXPECT_EQ(lines_with("unreadable time"), 2u) << "once for each broken time, not every look";
    // The broken text was replaced by the fake time of the first look, so the 60 minutes run from
    // noon and are over at 61.
    EXPECT_EQ(stored("timed.0.last"), "2026-12-22T12:00:00");

    hm::LocalClock::set_fake(today + 61min);
    EXPECT_TRUE(service.claim_timed(0).claimed) << "the wait runs from when it was found";
    hm::LocalClock::set_fake(today + 24h);
    EXPECT_TRUE(service.claim_daily().claimed);
}

TEST_F(RewardClock, AnAbsentTimeIsNeverClaimed)
{
    EXPECT_TRUE(service.is_timed_ready(0));
    EXPECT_TRUE(service.is_daily_ready());
    EXPECT_TRUE(service.claim_timed(0).claimed);
    EXPECT_TRUE(service.claim_daily().claimed);
    // Having no stored time is the normal first-run state, so it must not be logged as a broken
    // one.
    EXPECT_EQ(lines_with("unreadable"), 0u);
}

} // namespace
