/*
 * Builds small levels out of indicator objects, hands them to a LevelManager and reads back which
 * indicators are active. The manager takes its first step during the frame run by the helper, so
 * its levels and level index must be filled in before that; later steps come from
 * UpdateCurrentTask. The managers also share one static registration, which the last test follows
 * across a scene change.
 */
#include <gtest/gtest.h>

#include "missions/LevelManager.hpp"
#include "support/test_world.hpp"

using hm::test::TestWorld;

namespace {

InsideLevel chain(TestWorld& world, int indicators, bool start_active)
{
    // The level keeps plain pointers to objects that belong to the world, so it must not be used
    // after that world is gone. Indicators and task texts are added in pairs to keep both lists
    // the same length.
    InsideLevel level;
    for (int i = 0; i < indicators; ++i) {
        hm::GameObject& obj = world.create("Indicator " + std::to_string(i));
        obj.set_active(start_active);
        level.LevelIndicator.push_back(&obj);
        level.IndicatorTask.push_back("Task " + std::to_string(i));
    }
    return level;
}

std::vector<bool> shown(const InsideLevel& level)
{
    std::vector<bool> out;
    for (const hm::GameObject* obj : level.LevelIndicator) {
        out.push_back(obj->active_self());
    }
    return out;
}

LevelManager& manager_with(TestWorld& world, std::vector<InsideLevel> levels, int current)
{
    auto& manager = world.create("Tasks").add<LevelManager>();
    // Both fields are set before the first frame, because that frame already moves the manager to
    // its first task.
    manager.TotalLevels = std::move(levels);
    manager.CurrentLevel = current;
    world.settle();
    world.frame();
    return manager;
}

} // namespace

TEST(LevelManager, ShowsOnlyTheCurrentTaskAndStopsAtTheLast)
{
    TestWorld world;
    // Indicators the scene left active are switched off by the first call, except the first.
    LevelManager& manager = manager_with(world, {chain(world, 2, false), chain(world, 3, true)}, 1);
    const InsideLevel& level = manager.TotalLevels[1];
    EXPECT_EQ(manager.CurrentTask, 0);
    EXPECT_EQ(shown(level), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(shown(manager.TotalLevels[0]), (std::vector<bool>{false, false}));

    manager.UpdateCurrentTask();
    EXPECT_EQ(shown(level), (std::vector<bool>{false, true, false}));
    manager.UpdateCurrentTask();
    EXPECT_EQ(shown(level), (std::vector<bool>{false, false, true}));
    // Index 2 is the last of three, so these two extra calls must neither move on nor switch the
    // last indicator off.
    manager.UpdateCurrentTask();
    manager.UpdateCurrentTask();
    EXPECT_EQ(manager.CurrentTask, 2);
    EXPECT_EQ(shown(level), (std::vector<bool>{false, false, true}));
}

TEST(LevelManager, ALevelWithoutIndicatorsOrAMissingLevelChangesNothing)
{
    TestWorld world;
    LevelManager& empty = manager_with(world, {chain(world, 0, false)}, 0);
    EXPECT_EQ(empty.CurrentTask, -1);
    // Index 3 lies outside a list of one level. The task stays at -1, the same value as for a
    // level with no indicators.
    LevelManager& missing = manager_with(world, {chain(world, 2, true)}, 3);
    EXPECT_EQ(missing.CurrentTask, -1);
}

TEST(LevelManager, TheFirstLiveManagerKeepsTheRegistrationUntilItsSceneIsGone)
{
    TestWorld world;
    LevelManager& first = manager_with(world, {chain(world, 2, false)}, 0);
    EXPECT_EQ(LevelManager::levelManager.get(), &first);
    LevelManager& second = manager_with(world, {chain(world, 2, false)}, 0);
    EXPECT_EQ(LevelManager::levelManager.get(), &first);
    EXPECT_EQ(shown(second.TotalLevels[0]), (std::vector<bool>{true, false})) << "runs its own";

    world.engine().scenes().add({"Next", -1, {}, [](hm::Scene& s, const hm::PreparedScene&) {
                                     s.create("Tasks").add<LevelManager>();
                                 }});
    // Replacing the scene removes both earlier managers, which frees the registration for the one
    // the new scene creates.
    world.load_now("Next");
    world.frame();
    ASSERT_TRUE(LevelManager::levelManager);
    // The scene's name proves that the registered manager is the new one and not a leftover.
    EXPECT_EQ(LevelManager::levelManager->go().scene().name(), "Next");
}
