#pragma once
// The timed-rewards service: a list of timed rewards, each claimable again once its own
// waiting time has passed since its last claim, and a daily reward table paid along a day
// streak (one claim per calendar day; a missed day starts the streak over at day 1).
//
// State lives in the preference store under keys that begin with kTimedRewardsKeyPrefix
// ("hm.rewards."), so it never collides with a game key. Times are written in LocalClock's
// fixed text form. A claim made when the local clock reads earlier than the latest claim is
// refused with a message: the player cannot wind the clock back for an early reward. A stored
// claim time is never moved back by looking at it, however far ahead of the clock it stands,
// so moving the clock back and forth makes nothing claimable that was not. An absent time
// means never claimed; one that cannot be read counts as just claimed: it is logged once and
// replaced by the latest time the service has seen, and the wait runs from there.
//
// Claims raise events on the main thread. Handlers subscribe and withdraw by id; a handler may
// withdraw itself (or another) while the event runs.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/local_clock.hpp"

namespace hm {

inline constexpr std::string_view kTimedRewardsKeyPrefix = "hm.rewards.";

/// One reward as the service hands it out: what is paid ("Coins") and how much.
struct RewardValue {
    std::string unit;
    int32_t amount = 0;
};

/// One entry of the timed list.
struct TimedRewardDef {
    RewardValue reward;
    /// Time between two claims of this entry.
    std::chrono::seconds wait{0};
};

/// What a claim attempt gave.
struct ClaimResult {
    bool claimed = false;
    /// Why it was refused ("" when claimed).
    std::string message;
};

class TimedRewards {
  public:
    using time_point = LocalClock::time_point;
    using Handler = std::function<void(int)>;
    using SubscriptionId = uint64_t;

    /// The one service of the program.
    static TimedRewards& instance();

    /// Replaces the reward tables (kept state of entries that still exist stays).
    void configure(std::vector<TimedRewardDef> timed, std::vector<RewardValue> daily);
    const std::vector<TimedRewardDef>& timed_rewards() const { return timed_; }
    const std::vector<RewardValue>& daily_rewards() const { return daily_; }

    // --- timed rewards --------------------------------------------------------------------
    /// Timed reward `index` (unit text and amount); an empty reward for an unknown index.
    RewardValue GetReward(int index) const;
    /// Whether entry `index` can be claimed now.
    bool is_timed_ready(int index) const;
    /// Time until entry `index` can be claimed (0 when ready).
    std::chrono::seconds timed_time_left(int index) const;
    /// Claims entry `index`: raises the timed claim event with the index.
    ClaimResult claim_timed(int index);

    // --- daily rewards --------------------------------------------------------------------
    /// The day number (1 for the first day) that the next daily claim pays.
    int daily_day() const;
    /// Whether today's daily reward is still to be claimed.
    bool is_daily_ready() const;
    /// The reward of day `day` (1-based); an empty reward outside the table.
    RewardValue GetDailyReward(int day) const;
    /// Claims today's reward: raises the daily claim event with the day number.
    ClaimResult claim_daily();

    // --- events ---------------------------------------------------------------------------
    SubscriptionId subscribe_timed_claim(Handler handler);
    SubscriptionId subscribe_daily_claim(Handler handler);
    /// Withdraws a subscription of either event; unknown ids are ignored.
    void withdraw(SubscriptionId id);
    size_t subscriber_count() const;

    /// Forgets tables and subscriptions (tests; stored state stays in the store).
    void reset();

    /// The message of a claim refused because the clock went back.
    static constexpr std::string_view kClockWentBack =
        "The clock reads earlier than your last claim. Set the correct date and time to claim.";

  private:
    struct Subscription {
        SubscriptionId id;
        bool daily;
        Handler handler;
    };

    static std::string key(std::string_view name);
    /// A stored time; nothing when absent. Text that cannot be read is replaced (once, with a
    /// log line) by the latest time seen, so it counts as just claimed.
    std::optional<time_point> read_time(std::string_view name) const;
    /// The clock or the latest readable stored time, whichever is later.
    time_point latest_seen() const;
    void write_time(std::string_view name, time_point t) const;
    /// Refuses a claim when the clock reads earlier than the latest claim.
    bool clock_went_back(time_point now) const;
    void raise(bool daily, int value);

    std::vector<TimedRewardDef> timed_;
    std::vector<RewardValue> daily_;
    std::vector<Subscription> subscriptions_;
    SubscriptionId next_id_ = 1;
};

} // namespace hm
