/*
 * Looks up a day's reward only when its claim arrives, then logs it, pays it and flushes the
 * preferences.
 */
#include "kit/IntegrationDailyRewards.hpp"

#include <string>

#include "platform/core/engine.hpp"
#include "platform/prefs/pref_store.hpp"
#include "progress/wallet.hpp"
#include "rewards/timed_rewards.hpp"

void IntegrationDailyRewards::on_enable()
{
    subscription_ = hm::TimedRewards::instance().subscribe_daily_claim(
        [this](int day) { OnClaimPrizeDailyRewards(day); });
}

void IntegrationDailyRewards::on_disable()
{
    // The callback captured this component, so it is withdrawn here and cannot be called on it
    // while disabled; on_enable subscribes afresh.
    hm::TimedRewards::instance().withdraw(subscription_);
    subscription_ = 0;
}

void IntegrationDailyRewards::OnClaimPrizeDailyRewards(int day)
{
    const hm::RewardValue reward = hm::TimedRewards::instance().GetDailyReward(day);
    hm::log_line(reward.unit);
    hm::log_line(std::to_string(reward.amount));
    Wallet::pay(Ledger::Kit, reward.amount);
    hm::prefs().flush(); // in storage before the handler returns; the menu shows it on the pay
}
