#include "progress/StoreScriptHandler.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/game_object.hpp"
#include "progress/keys.hpp"
#include "progress/totals.hpp"
#include "progress/wallet.hpp"

#include <fmt/format.h>

namespace {

// The lists come from data/kit.json: an index past a list is a data fault, logged once per
// call, never a crash.
const int32_t* entry(const std::vector<int32_t>& list, int32_t index, const char* what)
{
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        hm::log_line(fmt::format("kit ledger: no {} entry {} (the list holds {})", what, index,
                                 list.size()));
        return nullptr;
    }
    return &list[static_cast<size_t>(index)];
}
} // namespace

void StoreScriptHandler::on_create()
{
    hm::take_instance(storeScript, *this, hm::InstanceRule::FirstOnly);
    go().keep_across_loads();
}

void StoreScriptHandler::firstTimeComing(int32_t temp)
{
    if (kFirstTimeComing1.get() != 0) {
        return;
    }
    kFirstTimeComing1.set(1);
    // The starting balance replaces whatever the ledger held; it is not a bonus on top.
    setTotalEarnedCoins(temp);
}

void StoreScriptHandler::setTotalEarnedCoins(int32_t temp)
{
    totalEarnedCoins = temp;
    Wallet::set(Ledger::Kit, temp);
}

int32_t StoreScriptHandler::getTotalEarnedCoins()
{
    totalEarnedCoins = Wallet::balance(Ledger::Kit);
    return totalEarnedCoins;
}

int32_t StoreScriptHandler::getRewardOfLevel(int32_t temp) const
{
    const int32_t* reward = entry(rewardPerLevels, temp, "rewardPerLevels");
    return reward ? *reward : 0;
}

bool StoreScriptHandler::buyCurrentProduct(int32_t temp)
{
    totalEarnedCoins = Wallet::balance(Ledger::Kit);
    const int32_t* price = entry(costOfProduct, temp, "costOfProduct");
    return price && totalEarnedCoins >= PriceOrZero(*price);
}

int32_t StoreScriptHandler::returnCostOfProduct(int32_t temp) const
{
    const int32_t* price = entry(costOfProduct, temp, "costOfProduct");
    return price ? PriceOrZero(*price) : 0;
}
