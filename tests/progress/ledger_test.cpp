// The kit's coin ledger and the coin and gem wallet.

#include <gtest/gtest.h>

#include "platform/core/engine.hpp"
#include "platform/prefs/pref_store.hpp"
#include "progress/GameData.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "support/test_world.hpp"

using hm::test::TestWorld;

namespace {

// Gives each test its own world with a ledger of three rewards and three prices, both indexed from
// 0. The world must be declared before the ledger, because make() spawns into it while the members
// are being initialised.
struct LedgerTest : ::testing::Test {
    TestWorld world;
    StoreScriptHandler& ledger = make();

    StoreScriptHandler& make()
    {
        auto& s = world.spawn<StoreScriptHandler>("Ledger");
        s.rewardPerLevels = {100, 200, 300};
        s.costOfProduct = {0, 500, 1500};
        return s;
    }
};

} // namespace

TEST_F(LedgerTest, FirstGrantReplacesTheLedgerOnceAndNeverAgain)
{
    world.prefs().set_int("TotalCoinsEarned", 750); // a value from before the first grant
    // The grant overwrites the 750 instead of adding to it, and leaves a flag in the store. That
    // flag, not the balance, is what stops the second call.
    ledger.firstTimeComing(10000);
    EXPECT_EQ(world.prefs().get_int("TotalCoinsEarned"), 10000);
    EXPECT_EQ(world.prefs().get_int("FirstTimeComing_1"), 1);

    ledger.setTotalEarnedCoins(0);
    ledger.firstTimeComing(10000);
    EXPECT_EQ(ledger.getTotalEarnedCoins(), 0) << "a later start grants nothing, even at 0";
}

TEST_F(LedgerTest, BuyingNeedsAtLeastThePriceAndTakesNothing)
{
    struct Case {
        int32_t ledger;
        bool affordable;
    };
    // Product 2 costs 1500, so the rows sit on the price and one coin to either side.
    for (const Case c : {Case{1500, true}, Case{1499, false}, Case{1501, true}}) {
        ledger.setTotalEarnedCoins(c.ledger);
        EXPECT_EQ(ledger.buyCurrentProduct(2), c.affordable) << c.ledger;
        EXPECT_EQ(world.prefs().get_int("TotalCoinsEarned"), c.ledger) << "nothing deducted";
    }
    EXPECT_EQ(ledger.returnCostOfProduct(1), 500);
}

TEST_F(LedgerTest, EveryReadGoesToTheStore)
{
    ledger.setTotalEarnedCoins(40);
    world.prefs().set_int("TotalCoinsEarned", 90); // written behind the ledger's back
    EXPECT_EQ(ledger.getTotalEarnedCoins(), 90);
    // Product 0 has a price of 0, so any balance from 0 up covers it.
    EXPECT_TRUE(ledger.buyCurrentProduct(0));
}

TEST_F(LedgerTest, IndexesOutsideTheListsPayAndSellNothing)
{
    ledger.setTotalEarnedCoins(1'000'000);
    EXPECT_EQ(ledger.getRewardOfLevel(3), 0);
    EXPECT_EQ(ledger.getRewardOfLevel(-1), 0);
    // An unknown product reports a cost of 0 yet cannot be bought, even with a million coins. A
    // cost of 0 alone therefore does not tell a free product from a missing one.
    EXPECT_FALSE(ledger.buyCurrentProduct(7));
    EXPECT_EQ(ledger.returnCostOfProduct(7), 0);
    EXPECT_EQ(ledger.getRewardOfLevel(2), 300);
}

TEST_F(LedgerTest, FirstLedgerKeepsTheSlotAndSurvivesSceneLoads)
{
    EXPECT_EQ(StoreScriptHandler::storeScript.get(), &ledger);
    auto& second = world.spawn<StoreScriptHandler>("Ledger2");
    EXPECT_EQ(StoreScriptHandler::storeScript.get(), &ledger);
    // The newcomer is marked for destruction as soon as it is spawned, without waiting for a
    // frame.
    EXPECT_TRUE(second.go().destroy_pending());

    world.engine().scenes().add({"Other", -1, {}, [](hm::Scene&, const hm::PreparedScene&) {}});
    world.load_now("Other");
    // The frame after the load gives pending destruction a chance to run before the slot is
    // checked.
    world.frame();
    EXPECT_EQ(StoreScriptHandler::storeScript.get(), &ledger);
}

TEST(Wallet, LoadsOnceAtFirstUseAndWritesThrough)
{
    TestWorld world;
    // The wallet is static and outlives any one world, so values left by an earlier test have to
    // be dropped before the first read.
    GameData::reset_run_state();
    EXPECT_EQ(GameData::Coins(), 0);
    EXPECT_EQ(GameData::Gems(), 0);

    GameData::Coins(GameData::Coins() + 50);
    GameData::Gems(GameData::Gems() + 5);
    EXPECT_EQ(world.prefs().get_int("totalCoins"), 50);
    EXPECT_EQ(world.prefs().get_int("Gems"), 5);

    world.prefs().set_int("totalCoins", 999); // the wallet is not reloaded within a run
    EXPECT_EQ(GameData::Coins(), 50);
    GameData::reset_run_state();
    EXPECT_EQ(GameData::Coins(), 999);
    // Leaves no 999 behind for a later test in the same process.
    GameData::reset_run_state();
}
