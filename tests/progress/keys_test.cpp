/*
 * Checks that the typed preference keys build the exact stored names, fall back to their own
 * defaults and write into the current world's store. It then runs the PREFS component for a frame
 * and compares its log lines with the values it wrote.
 */
#include <gtest/gtest.h>

#include "platform/core/log.hpp"
#include <string>
#include <vector>

#include "progress/PREFS.hpp"
#include "progress/keys.hpp"
#include "support/test_world.hpp"

using hm::test::TestWorld;

TEST(Keys, NumberedKeysHaveNoSeparatorAndNoLeadingZeros)
{
    EXPECT_EQ(kLevelLockState.name(10), "lvl_lockstate10");
    EXPECT_EQ(kLevelLockState.name(7), "lvl_lockstate7");
    EXPECT_EQ(kLevelLockState.name(0), "lvl_lockstate0");
    EXPECT_EQ(kUnlocked.name(2), "Unlocked2");
    EXPECT_EQ(kUnlockedPlayer.name(0), "UnlockedPlayer0");
    EXPECT_EQ(kTestPref.name(4), "TestPref4");
}

TEST(Keys, AbsentKeysReadTheirDefaults)
{
    TestWorld world;
    // Defaults belong to each key: kVolume and kVol look alike but start at 0 and 1.
    EXPECT_EQ(kTotalScore.get(), 0);
    EXPECT_EQ(kLevelLockState.get(3), 0); // a fresh install counts every level open
    EXPECT_FLOAT_EQ(kVolume.get(), 0.0f);
    EXPECT_FLOAT_EQ(kSFXVol.get(), 1.0f);
    EXPECT_FLOAT_EQ(kVol.get(), 1.0f);
}

TEST(Keys, WritesReachTheStoreUnderTheExactName)
{
    TestWorld world;
    kLevelLockState.set(10, 1);
    kTotalScore.set(1234);
    kMusic.set(0.4f);
    EXPECT_EQ(world.prefs().get_int("lvl_lockstate10", -1), 1);
    // Writing index 10 must not touch index 1, whose name is a prefix of the other.
    EXPECT_EQ(world.prefs().get_int("lvl_lockstate1", -1), -1);
    EXPECT_EQ(world.prefs().get_int("TotalScore", -1), 1234);
    EXPECT_FLOAT_EQ(world.prefs().get_float("Music", -1.0f), 0.4f);
}

namespace {
std::vector<std::string> tail(const hm::LogLines& lines, size_t n)
{
    std::vector<std::string> out;
    // With fewer than n lines the unsigned start wraps round to a huge number, the loop never runs
    // and the result is empty.
    for (size_t i = lines.size() - n; i < lines.size(); ++i) {
        out.emplace_back(lines[i]);
    }
    return out;
}
} // namespace

TEST(PREFS, StartWritesThePatternAndLogsItThenFuncSetsOne)
{
    TestWorld world;
    auto& prefs = world.spawn<PREFS>("Prefs");
    world.frame();
    EXPECT_EQ(tail(world.log().lines(), 5), (std::vector<std::string>{"0", "0", "1", "0", "1"}));
    EXPECT_EQ(world.prefs().get_int("TestPref2", -1), 1);

    world.log().clear();
    // Slot 1 turns to 1, the other four keep the pattern from the first frame, and all five are
    // logged again.
    prefs.Func(1);
    ASSERT_EQ(world.log().lines().size(), 5u);
    EXPECT_EQ(tail(world.log().lines(), 5), (std::vector<std::string>{"0", "1", "1", "0", "1"}));
}
