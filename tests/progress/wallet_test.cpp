// The four ledgers behind the wallet: each on its own key, saturating, one change event per
// change.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/prefs/pref_store.hpp"
#include "progress/GameData.hpp"
#include "progress/wallet.hpp"
#include "support/test_world.hpp"

using hm::test::TestWorld;

namespace {

// Exercises the static Wallet calls on four ledgers and compares the balances they report with the
// integers saved under each ledger's key. kLedgers ties a ledger to its key, and the loops walk it
// so that one set of checks covers them all. The fixture resets the run state before and after
// each test, since static calls share state between tests in one process.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct LedgerKey {
    Ledger ledger;
    const char* key;
};
// saved() returns its values in this order, so an index into this table is also an index into that
// list.
constexpr LedgerKey kLedgers[] = {{Ledger::Campaign, "TotalScore"},
                                  {Ledger::Kit, "TotalCoinsEarned"},
                                  {Ledger::Wallet, "totalCoins"},
                                  {Ledger::TimedRewards, "MY_REWARD_KEY"}};

struct WalletLedgers : ::testing::Test {
    TestWorld world;
    WalletLedgers() { GameData::reset_run_state(); }
    ~WalletLedgers() override { GameData::reset_run_state(); }

    std::vector<int32_t> saved() const
    {
        std::vector<int32_t> values;
        for (const LedgerKey& l : kLedgers) {
            values.push_back(hm::prefs().get_int(l.key, 0));
        }
        return values;
    }
};

} // namespace

TEST_F(WalletLedgers, EachLedgerIsPaidAndSpentOnItsOwnKeyAlone)
{
    for (size_t i = 0; i < std::size(kLedgers); ++i) {
        const LedgerKey& l = kLedgers[i];
        const std::vector<int32_t> before = saved();
        EXPECT_EQ(Wallet::pay(l.ledger, 100), before[i] + 100) << l.key;
        EXPECT_TRUE(Wallet::spend(l.ledger, 30)) << l.key;
        EXPECT_FALSE(Wallet::spend(l.ledger, before[i] + 71)) << l.key << ": one coin short";
        EXPECT_EQ(Wallet::balance(l.ledger), before[i] + 70) << l.key;
        // Only entry i moves, by 100 - 30 = 70. Comparing the whole list also catches a payment
        // that reaches another ledger's key.
        std::vector<int32_t> after = before;
        after[i] += 70;
        EXPECT_EQ(saved(), after) << l.key << " moved another ledger";
    }
}

TEST_F(WalletLedgers, TotalsHoldAtTheLimitsAndANegativePriceCostsNothing)
{
    struct Case {
        int32_t start, pay, want;
    };
    // The first case would pass the top by one and the third would fall one below the bottom, so
    // both are held at the limit. The last shows that a negative balance still adds normally.
    const Case cases[] = {
        {kMax - 10, 11, kMax}, {kMax, kMax, kMax}, {kMin + 5, -6, kMin}, {-40, 15, -25}};
    for (const Case& c : cases) {
        for (const LedgerKey& l : kLedgers) {
            Wallet::set(l.ledger, c.start);
            EXPECT_EQ(Wallet::pay(l.ledger, c.pay), c.want) << l.key << " " << c.start;
            EXPECT_EQ(hm::prefs().get_int(l.key, 0), c.want) << l.key;
        }
    }
    Wallet::set(Ledger::Campaign, 50);
    // Subtracting the raw price would raise the balance from 50 to 1050.
    EXPECT_TRUE(Wallet::spend(Ledger::Campaign, -1000));
    EXPECT_EQ(Wallet::balance(Ledger::Campaign), 50) << "a price below 0 reads as 0";
    Wallet::set(Ledger::Campaign, -1);
    EXPECT_FALSE(Wallet::spend(Ledger::Campaign, 0)) << "a negative balance covers nothing";
}

TEST_F(WalletLedgers, OneEventPerChangeWithTheNewBalanceAndNoneForARefusal)
{
    std::vector<std::pair<Ledger, int32_t>> seen;
    // Declared after the list its callback writes to, so it is destroyed first and the callback
    // cannot outlive the list.
    Wallet::Subscription sub =
        Wallet::on_change([&](Ledger l, int32_t balance) { seen.emplace_back(l, balance); });
    Wallet::pay(Ledger::Kit, 500);
    Wallet::spend(Ledger::Kit, 200);
    Wallet::spend(Ledger::Kit, 10000); // refused
    Wallet::set(Ledger::Campaign, 7);
    const std::vector<std::pair<Ledger, int32_t>> want = {
        {Ledger::Kit, 500}, {Ledger::Kit, 300}, {Ledger::Campaign, 7}};
    EXPECT_EQ(seen, want);

    seen.clear();
    Wallet::announce_all();
    EXPECT_EQ(seen.size(), 4u) << "a write past the wallet is told for every ledger";
}

TEST_F(WalletLedgers, SubscriptionsEndWithTheirOwnerEvenDuringTheEvent)
{
    const size_t base = Wallet::subscriber_count();
    int first = 0;
    int second = 0;
    // Declared before the first callback, which captures it by reference, and filled only
    // afterwards.
    Wallet::Subscription b;
    Wallet::Subscription a = Wallet::on_change([&](Ledger, int32_t) {
        ++first;
        a.reset(); // drops itself and the one after it while the event runs
        b.reset();
    });
    b = Wallet::on_change([&](Ledger, int32_t) { ++second; });
    {
        Wallet::Subscription scoped = Wallet::on_change([&](Ledger, int32_t) { ++second; });
        EXPECT_EQ(Wallet::subscriber_count(), base + 3);
    }
    EXPECT_EQ(Wallet::subscriber_count(), base + 2) << "a destroyed subscription is withdrawn";

    // The first payment runs the earlier subscriber, which withdraws both before the later one has
    // its turn. The second payment finds neither, so the counts stay at 1 and 0.
    Wallet::pay(Ledger::Campaign, 1);
    Wallet::pay(Ledger::Campaign, 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0) << "a subscription withdrawn before its turn is not called";
    EXPECT_EQ(Wallet::subscriber_count(), base);

    Wallet::Subscription moved = Wallet::on_change([&](Ledger, int32_t) { ++second; });
    Wallet::Subscription to = std::move(moved);
    EXPECT_FALSE(moved.active());
    Wallet::pay(Ledger::Campaign, 1);
    EXPECT_EQ(second, 1) << "a moved subscription is called once";
}
