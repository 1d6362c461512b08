#pragma once
// The kit menu's reward box: six rewards in a fixed order, one per watched rewarded advert,
// then a waiting period in minutes from the sixth payment. Coins go into the wallet and the
// kit ledger, gems into the wallet only. The advert is simulated: a random 0.3 to 1.3 s of
// scaled time, always watched.
//
// A reward is paid (and its count saved) the moment its advert ends; the bar's fill that
// follows only shows it, so closing the box or leaving the menu during the fill loses nothing.
// Closing the box while an advert is requested cancels the request.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/anim/tween.hpp"
#include "platform/core/component.hpp"
#include "rewards/UserReward.hpp"

namespace hm {
class Button;
class GameObject;
class Image;
class ParticleSystem;
class Text;
} // namespace hm

class RewardBox : public hm::Component {
  public:
    static constexpr int TOTAL_REWARDS = 6;

    // Wired by the scene.
    hm::GameObject* rewardBoxUICanvas = nullptr;
    hm::GameObject* mainMenuUIPanel = nullptr;
    /// Slot i is child i; in a slot, child 1 carries the icon image and child 2 the amount.
    hm::GameObject* rewardsParent = nullptr;
    /// Check mark i is child i.
    hm::GameObject* rewardsCheckMarksParent = nullptr;
    hm::GameObject* noMoreRewardsPanel = nullptr;
    hm::Image* progressBarFill = nullptr;
    hm::GameObject* remainingAdsBadge = nullptr;
    hm::Button* watchAdButton = nullptr;
    hm::Text* watchedAdsText = nullptr;
    hm::Text* coinsText = nullptr;
    hm::Text* gemsText = nullptr;
    hm::ParticleSystem* coinsRewardFx = nullptr;
    hm::ParticleSystem* gemssRewardFx = nullptr;
    /// The kit menu's coin text (UserCoinsText of MainMenu_Manager::mmsh), wired by the kit
    /// menu scene that holds the box: the rewards library does not see the kit's classes.
    hm::Text* kitMenuCoinsText = nullptr;

    /// Minutes to wait after the sixth reward before a new cycle.
    double waitTimeToActivateRewards = 0.0;
    /// The six rewards in paying order.
    std::vector<UserReward> userRewards = std::vector<UserReward>(TOTAL_REWARDS);
    /// Whether the last advert request ended with the advert watched.
    bool isAdWatched = false;

    void OpenUI();
    /// Closes the box: a request in flight is cancelled (WATCH AD works again on reopening), a
    /// fill in progress is shown finished.
    void CloseUI();
    /// Requests one advert.
    void WatchAdButtonClick();
    /// Settles the advert request.
    void AdClose();

    /// Rewards paid in the current cycle, 0..6.
    static int current_reward_index() { return currentRewardIndex; }

  protected:
    void on_create() override;
    void on_start() override;

  private:
    void CheckForAvailableRewards();
    void DrawRewardsUI();
    void MarkRewardAsCheked(int rewardIndex);
    /// Pays currentReward and saves the count: when its advert ends.
    void PayReward();
    /// Shows the paid reward: at the end of the bar's fill.
    void RewardUser();
    void UpdateRemainingRewardsTextUI();
    void UpdateWatchedADsTextUI();
    void UpdateCoinsTextUI() {}
    void UpdateGemsTextUI() {}
    hm::Sequence SimulateEditorRequestRewardAd();

    hm::Text* remainingAdsBadgeText = nullptr;
    hm::Text* watchAdButtonText = nullptr;
    std::string watchAdButtonDefaultText;
    /// An advert has been requested and has not ended.
    bool requesting_ = false;
    /// The fill that shows the last payment.
    hm::TweenHandle fill_;

    static inline UserReward currentReward;
    static inline int currentRewardIndex = 0;
};
