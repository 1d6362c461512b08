#pragma once
// The level kit's coin ledger: its price and reward tables, and its face over the wallet's
// kit ledger, whose value of record is the saved "TotalCoinsEarned"; the
// component only keeps a copy of the last value it saw. One instance lives for the whole run.

#include <cstdint>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/handle.hpp"

class StoreScriptHandler : public hm::Component {
  public:
    /// Coins paid for completing kit level i.
    std::vector<int32_t> rewardPerLevels;
    /// Price in coins of kit product i (the players of the selection store).
    std::vector<int32_t> costOfProduct;

    /// The single live ledger; the first one created in a run keeps it.
    static inline hm::Handle<StoreScriptHandler> storeScript;

    /// Grants the starting balance `temp` once per installation, replacing the ledger.
    void firstTimeComing(int32_t temp);
    /// Stores `temp` as the ledger.
    void setTotalEarnedCoins(int32_t temp);
    /// Reads the ledger from the store.
    int32_t getTotalEarnedCoins();
    /// Coins for completing kit level `temp`.
    int32_t getRewardOfLevel(int32_t temp) const;
    /// Whether the ledger covers product `temp`'s price; takes nothing away.
    bool buyCurrentProduct(int32_t temp);
    /// Price of product `temp`.
    int32_t returnCostOfProduct(int32_t temp) const;

  protected:
    void on_create() override;

  private:
    int32_t totalEarnedCoins = 0;
};
