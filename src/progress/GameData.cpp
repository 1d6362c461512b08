/*
 * Caches two saved counters: the first access to either loads both, and a write updates memory and
 * store together.
 */
#include "progress/GameData.hpp"

#include "platform/core/engine.hpp"
#include "progress/keys.hpp"

void GameData::load_once()
{
    if (loaded_) {
        return;
    }
    loaded_ = true;
    _coins = kTotalCoins.get();
    _gems = kGems.get();
}

int32_t GameData::Coins()
{
    load_once();
    return _coins;
}

void GameData::Coins(int32_t value)
{
    load_once();
    _coins = value;
    kTotalCoins.set(value);
}

int32_t GameData::Gems()
{
    load_once();
    return _gems;
}

void GameData::Gems(int32_t value)
{
    load_once();
    _gems = value;
    kGems.set(value);
}

void GameData::reset_run_state()
{
    // The old counts stay in memory until the next access overwrites both.
    loaded_ = false;
}
