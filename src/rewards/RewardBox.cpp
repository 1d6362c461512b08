#include "rewards/RewardBox.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "platform/anim/particle_system.hpp"
#include "platform/core/engine.hpp"
#include "platform/services/local_clock.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "progress/GameData.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "progress/keys.hpp"
#include "progress/totals.hpp"
#include "progress/wallet.hpp"

namespace {

hm::Text* text_of_child(hm::GameObject* parent, size_t index)
{
    hm::GameObject* child = parent ? parent->child(index) : nullptr;
    return child ? child->get<hm::Text>() : nullptr;
}
} // namespace

void RewardBox::on_create()
{
    remainingAdsBadgeText = text_of_child(remainingAdsBadge, 0);
    watchAdButtonText = watchAdButton ? text_of_child(&watchAdButton->go(), 0) : nullptr;
    // The label is kept before a click can replace it with the loading text; AdClose puts it back.
    if (watchAdButtonText) {
        watchAdButtonDefaultText = watchAdButtonText->text;
    }
}

void RewardBox::on_start()
{
    // Must come first: it sets currentRewardIndex, which the drawing and both texts read. It is
    // called only here, so a wait that ends while the box is alive takes effect at the next start.
    CheckForAvailableRewards();
    DrawRewardsUI();
    UpdateRemainingRewardsTextUI();
    UpdateWatchedADsTextUI();
}

void RewardBox::OpenUI()
{
    hm::set_active_if_present(rewardBoxUICanvas, true);
    hm::set_active_if_present(mainMenuUIPanel, false);
}

void RewardBox::CloseUI()
{
    if (requesting_) {
        // Deactivating the box would stop the request where it stands and leave WATCH AD
        // saying LOADING.. for good: the advert is called off instead, as one not watched.
        stop_all_sequences();
        isAdWatched = false;
        AdClose();
    }
    if (fill_.active()) {
        // Paid already; a fill held with the closed box would show it only on reopening.
        fill_.cancel();
        if (progressBarFill) {
            progressBarFill->fill_amount =
                static_cast<float>(currentRewardIndex) / static_cast<float>(TOTAL_REWARDS);
        }
        RewardUser();
    }
    hm::set_active_if_present(rewardBoxUICanvas, false);
    hm::set_active_if_present(mainMenuUIPanel, true);
}

void RewardBox::CheckForAvailableRewards()
{
    // A saved count outside the cycle (an old or damaged save) counts as its nearest end.
    currentRewardIndex = std::clamp(kCurrentRewardIndex.get(), 0, TOTAL_REWARDS);
    if (currentRewardIndex == TOTAL_REWARDS) {
        const auto now = hm::LocalClock::now();
        const std::string stored = kRewardsCompletionDateTime.get("");
        std::optional<hm::LocalClock::time_point> completed;
        if (!stored.empty()) {
            completed = hm::LocalClock::from_text(stored);
            if (!completed) {
                // Text neither in our fixed form nor in the phone culture's (a date format
                // changed under an old save): the cycle counts as just completed, and the time
                // is written again so the wait runs out from here.
                hm::log_line(fmt::format("RewardsCompletionDateTime \"{}\" cannot be read; the "
                                         "waiting period starts again from now",
                                         stored));
                kRewardsCompletionDateTime.set(hm::LocalClock::to_text(now));
                completed = now;
            }
        }
        // No time at all: the cycle was never completed, so nothing holds the box. A time ahead
        // of the clock is kept as it stands: moving the clock back never opens the box early.
        const double elapsed =
            completed ? std::chrono::duration<double, std::ratio<60>>(now - *completed).count()
                      : waitTimeToActivateRewards;
        hm::log_line(fmt::format("Time Passed Since Last Reward: {}", elapsed));
        if (elapsed >= waitTimeToActivateRewards) {
            kRewardsCompletionDateTime.set("");
            kCurrentRewardIndex.set(0);
            currentRewardIndex = 0;
        } else {
            hm::log_line(fmt::format("wait for {} Minutes", waitTimeToActivateRewards - elapsed));
        }
    }
    for (int i = 0; i < currentRewardIndex; ++i) {
        MarkRewardAsCheked(i);
    }
}

void RewardBox::DrawRewardsUI()
{
    if (!rewardsParent) {
        return;
    }
    // Slots below the count were hidden by the marking step, so only unpaid ones are filled in.
    for (int i = currentRewardIndex; i < TOTAL_REWARDS; ++i) {
        hm::GameObject* slot = rewardsParent->child(static_cast<size_t>(i));
        // The reward list is public and may be shorter than the cycle; slots without an entry keep
        // what the scene gave them.
        if (!slot || static_cast<size_t>(i) >= userRewards.size()) {
            continue;
        }
        if (hm::GameObject* icon = slot->child(1)) {
            if (auto* image = icon->get<hm::Image>()) {
                image->sprite = userRewards[static_cast<size_t>(i)].Icon;
            }
        }
        if (hm::Text* amount = text_of_child(slot, 2)) {
            amount->text = std::to_string(userRewards[static_cast<size_t>(i)].Amount);
        }
    }
}

void RewardBox::MarkRewardAsCheked(int rewardIndex)
{
    if (rewardsParent) {
        hm::set_active_if_present(rewardsParent->child(static_cast<size_t>(rewardIndex)), false);
    }
    if (rewardsCheckMarksParent) {
        hm::set_active_if_present(rewardsCheckMarksParent->child(static_cast<size_t>(rewardIndex)),
                                  true);
    }
    if (progressBarFill) {
        // Uses the count of paid rewards, not rewardIndex, so replaying marks at load writes the
        // same fill each time: 3 paid of 6 gives 0.5.
        progressBarFill->fill_amount =
            static_cast<float>(currentRewardIndex) / static_cast<float>(TOTAL_REWARDS);
    }
    // The last slot ends the cycle: the button is disabled and the badge gives way to the panel
    // saying nothing is left.
    if (rewardIndex == TOTAL_REWARDS - 1) {
        if (watchAdButton) {
            watchAdButton->interactable = false;
        }
        hm::set_active_if_present(remainingAdsBadge, false);
        hm::set_active_if_present(noMoreRewardsPanel, true);
        currentRewardIndex = TOTAL_REWARDS;
    }
}

void RewardBox::UpdateRemainingRewardsTextUI()
{
    if (remainingAdsBadgeText) {
        remainingAdsBadgeText->text = std::to_string(TOTAL_REWARDS - currentRewardIndex);
    }
}

void RewardBox::UpdateWatchedADsTextUI()
{
    if (watchedAdsText) {
        watchedAdsText->text = fmt::format("{0}/{1}", currentRewardIndex, TOTAL_REWARDS);
    }
}

void RewardBox::WatchAdButtonClick()
{
    isAdWatched = false;
    if (watchAdButton) {
        watchAdButton->interactable = false;
    }
    if (watchAdButtonText) {
        watchAdButtonText->text = "LOADING..";
    }
    requesting_ = true;
    start_sequence(SimulateEditorRequestRewardAd());
}

hm::Sequence RewardBox::SimulateEditorRequestRewardAd()
{
    co_await hm::wait_seconds(hm::random_range(0.3f, 1.3f));
    // Set before AdClose, which pays nothing while this is false.
    isAdWatched = true;
    AdClose();
}

void RewardBox::AdClose()
{
    requesting_ = false;
    if (watchAdButtonText) {
        watchAdButtonText->text = watchAdButtonDefaultText;
    }
    if (!isAdWatched) {
        if (watchAdButton) {
            watchAdButton->interactable = true;
        }
        return;
    }
    if (watchAdButton) {
        watchAdButton->interactable = false;
    }
    if (currentRewardIndex >= TOTAL_REWARDS ||
        static_cast<size_t>(currentRewardIndex) >= userRewards.size()) {
        return; // a cycle already paid out; nothing left to give
    }
    currentReward = userRewards[static_cast<size_t>(currentRewardIndex)];
    ++currentRewardIndex;
    PayReward();
    const float to = static_cast<float>(currentRewardIndex) / static_cast<float>(TOTAL_REWARDS);
    if (progressBarFill) {
        fill_ = hm::tween_fill(*progressBarFill, to, 1.5f, [this] { RewardUser(); });
    } else {
        RewardUser();
    }
}

void RewardBox::PayReward()
{
    if (currentReward.RewardType == UserRewardType::Coins) {
        hm::log_line(fmt::format("<color=orange>Coins Reward : +{}</color>", currentReward.Amount));
        Wallet::pay(Ledger::Wallet, currentReward.Amount);
        // The kit's ledger is paid too, while the kit is running (its ledger exists).
        if (StoreScriptHandler::storeScript.get()) {
            const int32_t kit = Wallet::pay(Ledger::Kit, currentReward.Amount);
            if (kitMenuCoinsText) {
                kitMenuCoinsText->text = std::to_string(kit);
            }
        }
    } else {
        hm::log_line(fmt::format("<color=green>Gems Reward : +{}</color>", currentReward.Amount));
        GameData::Gems(SaturatingAdd(GameData::Gems(), currentReward.Amount));
    }
    kCurrentRewardIndex.set(currentRewardIndex);
    if (currentRewardIndex == TOTAL_REWARDS) {
        kRewardsCompletionDateTime.set(hm::LocalClock::to_text(hm::LocalClock::now()));
    }
}

void RewardBox::RewardUser()
{
    if (watchAdButton) {
        watchAdButton->interactable = true;
    }
    hm::ParticleSystem* fx =
        currentReward.RewardType == UserRewardType::Coins ? coinsRewardFx : gemssRewardFx;
    if (fx) {
        fx->play();
    }
    UpdateRemainingRewardsTextUI();
    UpdateWatchedADsTextUI();
    MarkRewardAsCheked(currentRewardIndex - 1);
}
