#pragma once
// The kit menu's claim screens for the timed-rewards service: one row per timed reward and
// the daily table, each with its state ("Ready", "in 12 min", "Claimed today"), and the
// service's refusal message when a claim is turned down. The claim buttons stay pressable, so
// a refusal (too early, clock set back) always says why.

#include <vector>

#include "platform/core/component.hpp"

namespace hm {
class Button;
class Text;
} // namespace hm

class RewardClaimScreen : public hm::Component {
  public:
    /// Per timed reward: its state text and its claim button.
    std::vector<hm::Text*> timedStateTexts;
    std::vector<hm::Button*> timedButtons;
    /// The daily reward: which day is next, and its claim button.
    hm::Text* dailyStateText = nullptr;
    hm::Button* dailyButton = nullptr;
    /// Where a refused claim's message goes.
    hm::Text* messageText = nullptr;

    void ClaimTimed(int index);
    void ClaimDaily();
    /// Rewrites the states (every frame while the screen is shown).
    void Refresh();

  protected:
    void on_update() override { Refresh(); }
};
