#pragma once
// Counts every claimed timed reward of the timed-rewards service under "MY_REWARD_KEY" and
// flushes the store at once. Subscribed exactly while enabled.

#include <cstdint>

#include "platform/core/component.hpp"

class IntegrationTimedRewards : public hm::Component {
  public:
    /// The service's timed claim event: `index` is the claimed reward's place in its list.
    void OnClaimPrizeTimedRewards(int index);

  protected:
    void on_enable() override;
    void on_disable() override;

  private:
    uint64_t subscription_ = 0;
};
