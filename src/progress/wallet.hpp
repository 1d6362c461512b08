#pragma once
// The game's four coin ledgers behind one door. Each keeps its own saved key, exactly as saves
// hold it: the campaign total "TotalScore", the kit's ledger "TotalCoinsEarned", the reward
// box's wallet "totalCoins" (through GameData, which loads it once a run) and the running total
// of claimed timed rewards "MY_REWARD_KEY". Totals saturate at the int32 limits.
//
// Every change made here raises one change event with the ledger and its new balance, so a
// screen that shows a total redraws when it moves instead of reading it every frame.
//
//   Wallet::pay(Ledger::Campaign, score);
//   if (!Wallet::spend(Ledger::Campaign, price)) { ...not enough coins... }
//   Wallet::Subscription shown = Wallet::on_change([this](Ledger l, int32_t b) { ... });

#include <cstdint>
#include <functional>

enum class Ledger {
    Campaign,     ///< "TotalScore": paid by won campaign levels, spent in the garage
    Kit,          ///< "TotalCoinsEarned": paid by kit levels and rewards, spent in the kit store
    Wallet,       ///< "totalCoins": paid by the reward box
    TimedRewards, ///< "MY_REWARD_KEY": every claimed timed reward, never spent
};

class Wallet {
  public:
    using Handler = std::function<void(Ledger, int32_t balance)>;

    /// A change-event subscription; withdrawn when it is destroyed or reset.
    class Subscription {
      public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { reset(); }
        void reset();
        bool active() const { return id_ != 0; }

      private:
        friend class Wallet;
        explicit Subscription(uint64_t id) : id_(id) {}
        uint64_t id_ = 0;
    };

    Wallet() = delete;

    /// The ledger's balance as saved.
    static int32_t balance(Ledger ledger);
    /// Adds `amount` (held at the int32 limits) and returns the new balance.
    static int32_t pay(Ledger ledger, int32_t amount);
    /// Takes `price` away when the balance covers it; a price below 0 costs nothing. False, and
    /// nothing taken, when the balance is short.
    static bool spend(Ledger ledger, int32_t price);
    /// Replaces the balance (the kit's starting balance, a tester's value).
    static void set(Ledger ledger, int32_t value);

    /// Calls `handler` after every change of any ledger, on the main thread. A handler may
    /// drop its own or another subscription while the event runs.
    [[nodiscard]] static Subscription on_change(Handler handler);
    /// Raises the change event for every ledger: the store was written from outside the
    /// wallet (a tester's script), so whatever shows a total reads it again.
    static void announce_all();
    /// Live subscriptions (tests).
    static size_t subscriber_count();
};
