#pragma once
// Pays the timed-rewards service's daily rewards into the kit's coin ledger and refreshes the
// kit menu's coin text. Subscribed exactly while enabled.

#include <cstdint>

#include "platform/core/component.hpp"

class IntegrationDailyRewards : public hm::Component {
  public:
    /// The service's daily claim event: `day` is 1 for the first day.
    void OnClaimPrizeDailyRewards(int day);

  protected:
    void on_enable() override;
    void on_disable() override;

  private:
    uint64_t subscription_ = 0;
};
