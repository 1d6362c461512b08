#include "progress/GameData.hpp"

#include "platform/core/engine.hpp"
#include "platform/prefs/pref_store.hpp"

void GameData::load_once()
{
    if (loaded_) {
        return;
    }
    loaded_ = true;
    _coins = hm::prefs().get_int("totalCoins", 0);
    _gems = hm::prefs().get_int("Gems", 0);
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
    hm::prefs().set_int("totalCoins", value);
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
    hm::prefs().set_int("Gems", value);
}

void GameData::reset_run_state()
{
    loaded_ = false;
}
