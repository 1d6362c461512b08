/*
 * Decides from stored local times whether a timed or daily reward may be claimed. Readiness, time
 * left and the day number are worked out afresh from the preference store at each call; the object
 * itself holds just the reward tables and the subscriptions. A claim first refuses a clock that
 * went back, then checks the wait or the calendar day, then writes its times, and raises its event
 * last, so handlers find the claim already saved. Reading a stored time can also write, because
 * unreadable text is repaired on the spot.
 */
#include "rewards/timed_rewards.hpp"

#include <algorithm>
#include <ctime>

#include <fmt/format.h>

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/services/local_clock.hpp"

namespace hm {

namespace {

// Written by timed and daily claims alike, so after either kind a clock set back blocks both.
constexpr std::string_view kLastClaim = "last_claim";
constexpr std::string_view kDailyLast = "daily.last";
constexpr std::string_view kDailyStreak = "daily.streak";

// The stored time belongs to the position in the table, not to the reward: index 2 is kept under
// "hm.rewards.timed.2.last". Reordering the table hands each waiting time to whichever entry now
// has that index.
std::string timed_name(int index)
{
    return fmt::format("timed.{}.last", index);
}

/// Days since 1970-01-01 of the local calendar date of `t`.
int64_t local_day(TimedRewards::time_point t)
{
    const auto secs = static_cast<std::time_t>(
        std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count());
    std::tm tm{};
    localtime_r(&secs, &tm);
    // Days from civil (Howard Hinnant's algorithm).
    int64_t y = tm.tm_year + 1900;
    const unsigned m = static_cast<unsigned>(tm.tm_mon + 1);
    const unsigned d = static_cast<unsigned>(tm.tm_mday);
    // The formula's year begins in March, so January and February count with the year before and
    // the leap day falls at a year's end. 1 March 1970 gives era 4, yoe 370, doy 0 and doe 135139;
    // 584388 + 135139 - 719468 is day 59, after 31 + 28 days.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

/// A stored time's text read: absent (never claimed), unreadable, or the time.
std::optional<TimedRewards::time_point> parse_stored(const std::string& text, bool& unreadable)
{
    // Both an absent and an unreadable time return nothing; this flag is what tells them apart.
    unreadable = false;
    if (text.empty()) {
        return std::nullopt;
    }
    auto t = LocalClock::from_text(text);
    unreadable = !t;
    return t;
}

} // namespace

TimedRewards& TimedRewards::instance()
{
    static TimedRewards service;
    return service;
}

void TimedRewards::configure(std::vector<TimedRewardDef> timed, std::vector<RewardValue> daily)
{
    timed_ = std::move(timed);
    daily_ = std::move(daily);
}

std::string TimedRewards::key(std::string_view name)
{
    std::string k(kTimedRewardsKeyPrefix);
    k += name;
    return k;
}

TimedRewards::time_point TimedRewards::latest_seen() const
{
    // Reads through parse_stored and not read_time, which calls this method for a bad text and
    // would recurse without end. Unreadable entries are skipped here, so the result is at least
    // the present second.
    time_point latest = std::chrono::floor<std::chrono::seconds>(LocalClock::now());
    std::vector<std::string> names{std::string(kLastClaim), std::string(kDailyLast)};
    for (size_t i = 0; i < timed_.size(); ++i) {
        names.push_back(timed_name(static_cast<int>(i)));
    }
    for (const std::string& name : names) {
        bool unreadable = false;
        if (auto t = parse_stored(prefs().get_string(key(name), ""), unreadable)) {
            latest = std::max(latest, *t);
        }
    }
    return latest;
}

std::optional<TimedRewards::time_point> TimedRewards::read_time(std::string_view name) const
{
    const std::string text = prefs().get_string(key(name), "");
    bool unreadable = false;
    auto t = parse_stored(text, unreadable);
    if (unreadable) {
        // Taken as never claimed, a damaged time would pay at every look. Written back as the
        // latest time seen it reads from now on, so this is said once.
        t = latest_seen();
        log_line(fmt::format("timed rewards: unreadable time \"{}\" under {}; counted as claimed "
                             "at {}",
                             text, key(name), LocalClock::to_text(*t)));
        write_time(name, *t);
    }
    return t;
}

void TimedRewards::write_time(std::string_view name, time_point t) const
{
    prefs().set_string(key(name), LocalClock::to_text(t));
}

// Without an earlier claim nothing can have gone back. An equal second passes: after a claim at
// 12:00:00 the clock may read 12:00:00, but 11:59:59 is refused.
bool TimedRewards::clock_went_back(time_point now) const
{
    const auto last = read_time(kLastClaim);
    // The stored text keeps whole seconds: compare at that precision.
    return last && std::chrono::floor<std::chrono::seconds>(now) < *last;
}

RewardValue TimedRewards::GetReward(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= timed_.size()) {
        return {};
    }
    return timed_[static_cast<size_t>(index)].reward;
}

// An unknown index also gives 0, so 0 alone does not mean claimable; is_timed_ready checks the
// index and the clock as well.
std::chrono::seconds TimedRewards::timed_time_left(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= timed_.size()) {
        return std::chrono::seconds{0};
    }
    const auto last = read_time(timed_name(index));
    if (!last) {
        return std::chrono::seconds{0};
    }
    // With a wait of 10 min, a claim at 12:00 and the clock now at 11:00, due is 12:10 and 70 min
    // away; the cap below shows 10.
    const auto due = *last + timed_[static_cast<size_t>(index)].wait;
    const auto now = std::chrono::floor<std::chrono::seconds>(LocalClock::now());
    if (now >= due) {
        return std::chrono::seconds{0};
    }
    // A clock set back before the last claim would show a wait longer than the entry's own;
    // cap it, the claim itself is refused anyway.
    return std::min(std::chrono::duration_cast<std::chrono::seconds>(due - now),
                    timed_[static_cast<size_t>(index)].wait);
}

bool TimedRewards::is_timed_ready(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < timed_.size() &&
           timed_time_left(index) == std::chrono::seconds{0} && !clock_went_back(LocalClock::now());
}

ClaimResult TimedRewards::claim_timed(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= timed_.size()) {
        return {false, fmt::format("There is no timed reward {}.", index)};
    }
    const auto now = LocalClock::now();
    if (clock_went_back(now)) {
        return {false, std::string(kClockWentBack)};
    }
    const auto left = timed_time_left(index);
    if (left > std::chrono::seconds{0}) {
        // Rounds up to whole minutes: 61 s left says 2 min, 60 s says 1, and a single second still
        // says 1, never 0.
        const auto mins =
            std::chrono::duration_cast<std::chrono::minutes>(left + std::chrono::seconds{59});
        return {false, fmt::format("This reward is ready again in {} min.", mins.count())};
    }
    // Both times are saved before the event, so a handler that asks about this entry sees it as
    // claimed.
    write_time(timed_name(index), now);
    write_time(kLastClaim, now);
    raise(false, index);
    return {true, ""};
}

int TimedRewards::daily_day() const
{
    const auto last = read_time(kDailyLast);
    if (!last) {
        return 1;
    }
    // Counts calendar dates, not 24-hour spans: from 23:59 to 00:01 the next day is a gap of 1 and
    // keeps the streak.
    const int64_t gap = local_day(LocalClock::now()) - local_day(*last);
    if (gap >= 2) {
        return 1; // a missed day starts the streak over
    }
    const int streak = prefs().get_int(key(kDailyStreak), 0);
    // With seven days in the table, streak 3 leads to day 4 and streak 7 wraps to day 1. So does a
    // saved streak longer than a table that has since shrunk.
    const int table = static_cast<int>(std::max<size_t>(daily_.size(), 1));
    return streak >= table ? 1 : streak + 1;
}

bool TimedRewards::is_daily_ready() const
{
    const auto now = LocalClock::now();
    const auto last = read_time(kDailyLast);
    return !daily_.empty() && !clock_went_back(now) && (!last || local_day(now) > local_day(*last));
}

RewardValue TimedRewards::GetDailyReward(int day) const
{
    if (day < 1 || static_cast<size_t>(day) > daily_.size()) {
        return {};
    }
    return daily_[static_cast<size_t>(day - 1)];
}

ClaimResult TimedRewards::claim_daily()
{
    if (daily_.empty()) {
        return {false, "There are no daily rewards."};
    }
    const auto now = LocalClock::now();
    if (clock_went_back(now)) {
        return {false, std::string(kClockWentBack)};
    }
    if (!is_daily_ready()) {
        return {false, "Today's reward has been claimed. Come back tomorrow."};
    }
    // Must be read before daily.last is written: with today stored there the gap would be 0, and a
    // missed day would no longer restart the streak.
    const int day = daily_day();
    prefs().set_int(key(kDailyStreak), day);
    write_time(kDailyLast, now);
    write_time(kLastClaim, now);
    raise(true, day);
    return {true, ""};
}

TimedRewards::SubscriptionId TimedRewards::subscribe_timed_claim(Handler handler)
{
    // One counter numbers both events, so withdraw needs no event kind.
    subscriptions_.push_back({next_id_, false, std::move(handler)});
    return next_id_++;
}

TimedRewards::SubscriptionId TimedRewards::subscribe_daily_claim(Handler handler)
{
    subscriptions_.push_back({next_id_, true, std::move(handler)});
    return next_id_++;
}

void TimedRewards::withdraw(SubscriptionId id)
{
    std::erase_if(subscriptions_, [id](const Subscription& s) { return s.id == id; });
}

size_t TimedRewards::subscriber_count() const
{
    return subscriptions_.size();
}

void TimedRewards::raise(bool daily, int value)
{
    // Handlers may withdraw during the event: call a snapshot of the ids, skipping any that
    // are gone by their turn.
    std::vector<SubscriptionId> ids;
    // Since the ids are gathered first, a handler subscribed during the event waits for the next
    // one.
    for (const auto& s : subscriptions_) {
        if (s.daily == daily) {
            ids.push_back(s.id);
        }
    }
    for (SubscriptionId id : ids) {
        auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(),
                               [id](const Subscription& s) { return s.id == id; });
        if (it != subscriptions_.end()) {
            Handler handler = it->handler; // the vector may change inside the call
            handler(value);
        }
    }
}

// next_id_ keeps counting, so an id held from before the reset cannot withdraw a later
// subscription.
void TimedRewards::reset()
{
    timed_.clear();
    daily_.clear();
    subscriptions_.clear();
}

} // namespace hm
