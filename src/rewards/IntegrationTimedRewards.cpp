/*
 * Links the timed-rewards claim event to its ledger: enabling subscribes, a claim looks up the
 * reward by index, logs its unit and amount and pays the amount, and disabling withdraws.
 */
#include "rewards/IntegrationTimedRewards.hpp"

#include <string>

#include "platform/core/engine.hpp"
#include "platform/prefs/pref_store.hpp"
#include "progress/wallet.hpp"
#include "rewards/timed_rewards.hpp"

void IntegrationTimedRewards::on_enable()
{
    subscription_ = hm::TimedRewards::instance().subscribe_timed_claim(
        [this](int index) { OnClaimPrizeTimedRewards(index); });
}

void IntegrationTimedRewards::on_disable()
{
    // The subscribed lambda captures this, so it must not stay registered after the component is
    // gone.
    hm::TimedRewards::instance().withdraw(subscription_);
    subscription_ = 0;
}

void IntegrationTimedRewards::OnClaimPrizeTimedRewards(int index)
{
    const hm::RewardValue reward = hm::TimedRewards::instance().GetReward(index);
    hm::log_line(reward.unit);
    hm::log_line(std::to_string(reward.amount));
    Wallet::pay(Ledger::TimedRewards, reward.amount);
    hm::prefs().flush(); // the new total is in storage before the handler returns
}
