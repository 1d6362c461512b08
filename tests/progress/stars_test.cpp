#include <gtest/gtest.h>

#include "progress/keys.hpp"
#include "progress/stars.hpp"
#include "support/test_world.hpp"

using hm::test::TestWorld;

TEST(Stars, ACampaignWinEarnsThreeWithinParTwoWithinHalfAgainOneAfter)
{
    const struct {
        float seconds, par;
        int stars;
    } cases[] = {
        {80.0f, 120.0f, 3},   {120.0f, 120.0f, 3}, // the par itself still earns three
        {120.5f, 120.0f, 2},  {180.0f, 120.0f, 2}, {180.5f, 120.0f, 1},
        {3600.0f, 120.0f, 1}, {500.0f, 0.0f, 3}, // no par: nothing to beat
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stars::for_time(c.seconds, c.par), c.stars) << c.seconds << " of " << c.par;
    }
}

TEST(Stars, AKitWinCountsTheTimeLeft)
{
    const struct {
        float left, allotted;
        int stars;
    } cases[] = {
        {60.0f, 120.0f, 3}, {59.0f, 120.0f, 2}, {30.0f, 120.0f, 2},
        {29.0f, 120.0f, 1}, {0.0f, 120.0f, 1},  {20.0f, 0.0f, 3}, // an untimed level
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stars::for_time_left(c.left, c.allotted), c.stars)
            << c.left << " of " << c.allotted;
    }
}

TEST(Stars, TheBestCountIsKeptWhateverALaterRunEarns)
{
    TestWorld world;
    kLevelLockState.set(4, 1); // level 3 not won yet
    EXPECT_EQ(stars::campaign_best(3), 0);
    EXPECT_EQ(stars::keep_campaign_best(3, 2), 2);
    EXPECT_EQ(stars::keep_campaign_best(3, 1), 2);
    EXPECT_EQ(world.prefs().get_int("game.level_stars3", -1), 2);
    EXPECT_EQ(stars::keep_campaign_best(3, 3), 3);
    EXPECT_EQ(stars::campaign_best(3), 3);
    // The last level has no next one to tell by; its count alone shows it.
    EXPECT_EQ(stars::campaign_best(24), 0);
    stars::keep_campaign_best(24, 1);
    EXPECT_EQ(stars::campaign_best(24), 1);
    // A count out of range in the save shows as the nearest that can be earned.
    world.prefs().set_int("game.level_stars5", 9);
    EXPECT_EQ(stars::campaign_best(5), 3);
}

TEST(Stars, AnOldSaveShowsOneStarOnEveryWonLevelUntilItIsWonAgain)
{
    TestWorld world;
    for (int n = 0; n < 25; ++n) {
        kLevelLockState.set(n, n <= 3 ? 0 : 1); // levels 0..2 won, 3 open, the rest locked
    }
    EXPECT_EQ(stars::campaign_best(0), 1);
    EXPECT_EQ(stars::campaign_best(2), 1);
    EXPECT_EQ(stars::campaign_best(3), 0);
    // Winning again with one star writes the count; with more it raises it.
    EXPECT_EQ(stars::keep_campaign_best(0, 1), 1);
    EXPECT_EQ(world.prefs().get_int("game.level_stars0", -1), 1);
    EXPECT_EQ(stars::keep_campaign_best(2, 3), 3);
}

TEST(Stars, OpeningEveryLevelAtOnceDoesNotMakeThemWon)
{
    TestWorld world;
    for (int n = 0; n < 25; ++n) {
        kLevelLockState.set(n, n <= 2 ? 0 : 1); // levels 0 and 1 won (one by an old save)
    }
    stars::keep_campaign_best(0, 3);
    stars::settle_campaign_counts();
    for (int n = 0; n < 25; ++n) {
        kLevelLockState.set(n, 0); // what UNLOCK ALL does next
    }
    EXPECT_EQ(stars::campaign_best(0), 3);
    EXPECT_EQ(stars::campaign_best(1), 1);
    EXPECT_EQ(stars::campaign_best(2), 0);
    EXPECT_EQ(stars::campaign_best(23), 0);

    // The kit's levels the same way: levels 0..1 won, then all eight opened.
    kTotalLevelsUnlocked.set(2);
    stars::settle_kit_counts(8);
    kTotalLevelsUnlocked.set(7);
    EXPECT_EQ(stars::kit_best(1), 1);
    EXPECT_EQ(stars::kit_best(2), 0);
    EXPECT_EQ(stars::keep_kit_best(2, 2), 2);
}
