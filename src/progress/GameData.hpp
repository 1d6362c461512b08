#pragma once
// The coin and gem wallet: static counters written through to "totalCoins" and "Gems". Loaded
// from the store at its first use in a run and never reloaded; only the reward box fills it.

#include <cstdint>

class GameData {
  public:
    GameData() = delete;

    /// Wallet coins.
    static int32_t Coins();
    /// Stores the coins in memory and under "totalCoins".
    static void Coins(int32_t value);
    /// Wallet gems.
    static int32_t Gems();
    /// Stores the gems in memory and under "Gems".
    static void Gems(int32_t value);

    /// Forgets the loaded values so the next use reads the store again, as at the start of a
    /// run (a fresh engine in tests or a new session).
    static void reset_run_state();

  private:
    static void load_once();

    static inline int32_t _coins = 0;
    static inline int32_t _gems = 0;
    static inline bool loaded_ = false;
};
