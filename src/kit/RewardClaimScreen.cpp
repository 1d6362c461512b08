/*
 * Passes claim presses to the timed-rewards service and turns its answers into text. The service
 * holds all the reward state; this screen keeps none and reads it afresh in Refresh, which runs
 * every frame and also right after a claim, so the rows agree with the new message.
 */
#include "kit/RewardClaimScreen.hpp"

#include <fmt/format.h>

#include "platform/ui/button.hpp"
#include "platform/ui/text.hpp"
#include "rewards/timed_rewards.hpp"

void RewardClaimScreen::ClaimTimed(int index)
{
    const hm::ClaimResult result = hm::TimedRewards::instance().claim_timed(index);
    if (messageText) {
        messageText->text = result.claimed ? "Reward claimed!" : result.message;
    }
    Refresh();
}

void RewardClaimScreen::ClaimDaily()
{
    const hm::ClaimResult result = hm::TimedRewards::instance().claim_daily();
    if (messageText) {
        messageText->text = result.claimed ? "Daily reward claimed!" : result.message;
    }
    Refresh();
}

void RewardClaimScreen::Refresh()
{
    const hm::TimedRewards& service = hm::TimedRewards::instance();
    // Rows are matched to rewards by position: text 0 shows reward 0. An empty slot is skipped but
    // still uses up its number.
    for (size_t i = 0; i < timedStateTexts.size(); ++i) {
        const int index = static_cast<int>(i);
        const bool ready = service.is_timed_ready(index);
        if (timedStateTexts[i]) {
            const hm::RewardValue reward = service.GetReward(index);
            if (ready) {
                timedStateTexts[i]->text = fmt::format("{} {}: ready", reward.amount, reward.unit);
            } else {
                const auto left = service.timed_time_left(index).count();
                // The remainder is padded to two digits, so a count of 125 reads "2:05".
                timedStateTexts[i]->text = fmt::format("{} {}: in {}:{:02}", reward.amount,
                                                       reward.unit, left / 60, left % 60);
            }
        }
    }
    // The same day number serves both texts: while ready it is the day to claim now, and after a
    // claim it is shown as tomorrow's.
    const int day = service.daily_day();
    const hm::RewardValue daily = service.GetDailyReward(day);
    const bool ready = service.is_daily_ready();
    if (dailyStateText) {
        dailyStateText->text = ready ? fmt::format("Day {}: {} {}", day, daily.amount, daily.unit)
                                     : fmt::format("Claimed today. Tomorrow: day {}, {} {}", day,
                                                   daily.amount, daily.unit);
    }
}
