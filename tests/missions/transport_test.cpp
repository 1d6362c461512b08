// Bale transport, the guidance arrow and the water surfaces.

#include <gtest/gtest.h>

#include "mission_scene.hpp"
#include "missions/Water.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "progress/General.hpp"
#include "progress/keys.hpp"

using hm::test::TestWorld;
using mission_test::contact_object;
using mission_test::MissionScene;

namespace {

EnableRespectiveMachine& hitch_of(MissionScene& scene, int vehicle)
{
    return *scene.tractors[vehicle]->get<EnableRespectiveMachine>();
}

/// A trigger on a bale of the level, so the tractor can touch it.
hm::Collider& bale_volume(MissionScene& scene, int level, int bale)
{
    // Bales are addressed by their position among the level object's children, so that order must
    // not change. The collider sits on the bale itself, which is why go() on the returned volume
    // gives the bale.
    hm::GameObject* obj = scene.levels[level]->child(bale);
    auto& box = obj->add<hm::BoxCollider>();
    box.is_trigger = true;
    return box;
}

// Each trailer has one group of slots per crop mode, where the mode is level / 5, and the order of
// a group's children is the order in which the slots fill.
std::vector<bool> slots_shown(MissionScene& scene, int vehicle, int mode)
{
    std::vector<bool> shown;
    for (hm::GameObject* slot : scene.trailers[vehicle]->child(mode)->children()) {
        shown.push_back(slot->active_self());
    }
    return shown;
}

} // namespace

// Level 9 is the bale level of its block of five (9 % 5 = 4), and the scene is built with four
// bales per level, which is the total expected here.
TEST(TransportManager, CountsItsBalesAndTakesTheInstance)
{
    TestWorld world;
    MissionScene scene(world, 25, 2, 4);
    General::CurrentLevel = 9;
    scene.start();
    auto* counter = scene.levels[9]->get<TransportManager>();
    // The instance has to be the current level's counter, since other bale levels exist in the
    // same scene.
    EXPECT_EQ(TransportManager::instance.get(), counter);
    EXPECT_EQ(counter->totalBundles, 4);
    EXPECT_EQ(counter->bundlesCollected, 0);
    EXPECT_EQ(counter->arr.size(), 4u);
    EXPECT_FALSE(counter->flag);
}

// Level 14 gives crop mode 14 / 5 = 2, so the arrow begins at field area 2 and ends at storage
// point 2 + 5 = 7. Tractor 1 is the saved one, and only its trailer in mode 2 may fill.
TEST(TransportManager, BalesFillTheSavedTractorsSlotsInLoadingOrderThenTheArrowTurnsToStorage)
{
    TestWorld world;
    MissionScene scene(world, 25, 3, 3);
    General::CurrentLevel = 14; // corn: mode 2
    kSelectedVehicle.set(1);
    scene.start();
    EXPECT_EQ(scene.direction->target, scene.destinations[2]);
    EnableRespectiveMachine& hitch = hitch_of(scene, 1);
    hm::Collider& b2 = bale_volume(scene, 14, 2);
    hm::Collider& b0 = bale_volume(scene, 14, 0);
    hm::Collider& b1 = bale_volume(scene, 14, 1);
    world.frame();

    // The bales are touched in the order 2, 0, 1, yet the slots fill 0, 1, 2: the slot depends on
    // how many bales are loaded, not on which bale it is.
    hm::HookCaller::trigger_enter(hitch, b2);
    EXPECT_FALSE(b2.go().active_self()) << "a loaded bale leaves the field";
    EXPECT_EQ(slots_shown(scene, 1, 2), (std::vector<bool>{true, false, false}));
    hm::HookCaller::trigger_enter(hitch, b0);
    EXPECT_EQ(slots_shown(scene, 1, 2), (std::vector<bool>{true, true, false}));
    // A frame passes with two of three bales loaded, giving the counter the chance to turn the
    // arrow too early.
    world.frame();
    EXPECT_EQ(scene.direction->target, scene.destinations[2]) << "not all loaded yet";

    hm::HookCaller::trigger_enter(hitch, b1);
    EXPECT_EQ(slots_shown(scene, 1, 2), (std::vector<bool>{true, true, true}));
    // Neither the other tractor's trailer nor the same trailer's group for another crop may
    // change.
    EXPECT_EQ(slots_shown(scene, 0, 2), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(slots_shown(scene, 1, 1), (std::vector<bool>{false, false, false}));
    world.frame();
    EXPECT_TRUE(scene.levels[14]->get<TransportManager>()->flag);
    EXPECT_EQ(scene.direction->target, scene.destinations[7]);
}

// The storage contact counts only after the counter has seen all bales loaded, and the first such
// contact uses it up. Frames run between the contacts so that the counter can update its state.
TEST(TransportManager, StoragePointFinishesOnlyOnceAllBalesAreLoadedAndOnlyOnce)
{
    TestWorld world;
    MissionScene scene(world, 25, 1, 1);
    General::CurrentLevel = 4;
    scene.start();
    EnableRespectiveMachine& hitch = hitch_of(scene, 0);
    hm::Collider& storage = contact_object(world, "Storage", "StoragePoint");
    hm::Collider& bale = bale_volume(scene, 4, 0);
    world.frame();

    // Arriving with 0 of 1 bales loaded must do nothing, and must not spoil the later delivery
    // either.
    hm::HookCaller::trigger_enter(hitch, storage);
    world.frame();
    EXPECT_EQ(scene.success->play_count(), 0u);
    hm::HookCaller::trigger_enter(hitch, bale);
    world.frame();
    hm::HookCaller::trigger_enter(hitch, storage);
    hm::HookCaller::trigger_enter(hitch, storage); // entered, left and entered again
    EXPECT_EQ(scene.success->play_count(), 1u);
    world.seconds(2.1f);
    // The success dialog stops game time, so the scale goes back to 1 before the rest of the win
    // can run and the score is added.
    world.time().set_time_scale(1.0f);
    world.seconds(3.0f);
    EXPECT_EQ(kTotalScore.get(), 500);
}

// With no bales, 0 loaded of 0 counts as complete. Level 19 is in crop mode 3, so the arrow goes
// straight to storage point 3 + 5 = 8.
TEST(TransportManager, ABaleLevelWithoutBalesTurnsTheArrowOnItsFirstFrame)
{
    TestWorld world;
    MissionScene scene(world, 25, 1, 0);
    General::CurrentLevel = 19;
    scene.start();
    // No extra frame is needed before this check, as start() has already run the first one.
    EXPECT_TRUE(scene.levels[19]->get<TransportManager>()->flag);
    EXPECT_EQ(scene.direction->target, scene.destinations[8]);
    hm::Collider& storage = contact_object(world, "Storage", "StoragePoint");
    world.frame();
    hm::HookCaller::trigger_enter(hitch_of(scene, 0), storage);
    EXPECT_EQ(scene.success->play_count(), 1u);
}

// Loading has two parts, counting the bale and showing a slot. When the slots run out the second
// part is skipped, but the bale must still be counted and hidden.
TEST(TransportManager, ALoadedTrailerWithoutFreeSlotsStillTakesTheBale)
{
    TestWorld world;
    MissionScene scene(world, 25, 1, 2);
    General::CurrentLevel = 4;
    scene.start();
    // One bale more than the trailer has slots for.
    world.create("Extra bale", scene.levels[4]).set_tag("Bundles");
    // The extra bale was added last, behind the level's own two, so it is child 2.
    hm::Collider& extra = bale_volume(scene, 4, 2);
    hm::Collider& b0 = bale_volume(scene, 4, 0);
    hm::Collider& b1 = bale_volume(scene, 4, 1);
    world.frame();
    EnableRespectiveMachine& hitch = hitch_of(scene, 0);
    hm::HookCaller::trigger_enter(hitch, b0);
    hm::HookCaller::trigger_enter(hitch, b1);
    // Two bales are aboard, so the next slot would be index 2 in a group that ends at 1; the
    // contact has to cope with that missing slot.
    hm::HookCaller::trigger_enter(hitch, extra);
    EXPECT_EQ(scene.levels[4]->get<TransportManager>()->bundlesCollected, 3);
    EXPECT_FALSE(extra.go().active_self());
}

// Level 3 is a field level (3 % 5 = 3, not 4), so the same tags that drive a bale level must have
// no effect here.
TEST(TransportManager, FieldLevelsIgnoreBalesAndStoragePoints)
{
    TestWorld world;
    MissionScene scene(world, 25, 1);
    General::CurrentLevel = 3;
    scene.start();
    hm::Collider& storage = contact_object(world, "Storage", "StoragePoint");
    hm::Collider& stray = contact_object(world, "Stray bale", "Bundles");
    world.frame();
    hm::HookCaller::trigger_enter(hitch_of(scene, 0), storage);
    hm::HookCaller::trigger_enter(hitch_of(scene, 0), stray);
    EXPECT_EQ(scene.success->play_count(), 0u);
    EXPECT_TRUE(stray.go().active_self());
}

TEST(DirectionArrow, TheFirstFieldAreaContactHidesTheMarkerAndKeepsTheTarget)
{
    // One field level and one bale level, both in the first block of five, so both use field area
    // 0 and its marker.
    for (int level : {2, 4}) {
        TestWorld world;
        MissionScene scene(world, 25, 1);
        General::CurrentLevel = level;
        scene.start();
        hm::GameObject* marker = scene.destinations[0]->child(0);
        EXPECT_TRUE(marker->active_self());
        hm::Collider& field = contact_object(world, "Wheat field", "FieldArea");
        world.frame();
        hm::HookCaller::trigger_enter(hitch_of(scene, 0), field);
        EXPECT_FALSE(marker->active_self()) << level;
        EXPECT_EQ(scene.direction->target, scene.destinations[0]) << level;
        EXPECT_TRUE(field.go().active_self());
    }
}

// The index is level / 5, for levels 0 to 24 only. Both bounds need their own check, because the
// division alone would accept the cases outside: 25 / 5 = 5 is the first storage point, and -1 / 5
// truncates to 0, the first field area.
TEST(DirectionArrow, AimsAtTheCropModesFieldAreaAndFollowsItsTarget)
{
    struct Case {
        int level;
        int target; // -1: the scene's own
    };
    const Case cases[] = {{0, 0}, {12, 2}, {24, 4}, {25, -1}, {-1, -1}};
    for (const Case& c : cases) {
        TestWorld world;
        mission_test::reset_statics();
        std::vector<hm::GameObject*> dests;
        for (int i = 0; i < 10; ++i) {
            dests.push_back(&world.create("Dest " + std::to_string(i)));
            // The destinations are spread along x so that each lies in a different direction from
            // the arrow and aiming at the wrong one would fail the angle check.
            dests.back()->set_position({static_cast<float>(i) * 10.0f, 0.0f, 30.0f});
        }
        hm::GameObject& own = world.create("Scene target");
        own.set_position({-40.0f, 0.0f, 0.0f});
        General::CurrentLevel = c.level;
        auto& arrow = world.create("Arrow").add<DirectionArrow>();
        arrow.targetsAreas = dests;
        // Set before the first frame, so that the out-of-range cases have a target to keep.
        arrow.target = &own;
        world.settle();
        world.frame();
        hm::GameObject* expected = c.target < 0 ? &own : dests[c.target];
        EXPECT_EQ(arrow.target, expected) << c.level;
        const glm::vec3 to = glm::normalize(expected->position() - arrow.go().position());
        // Both vectors have length 1, so a dot product of 1 means that the arrow points straight
        // at the target.
        EXPECT_NEAR(glm::dot(arrow.go().forward(), to), 1.0f, 1e-4f) << c.level;

        // The target jumps to the other side in z, which shows that the arrow is aimed again as
        // frames run and not just once at the start.
        expected->set_position({5.0f, 0.0f, -20.0f});
        world.frame();
        const glm::vec3 moved = glm::normalize(expected->position() - arrow.go().position());
        EXPECT_NEAR(glm::dot(arrow.go().forward(), moved), 1.0f, 1e-4f) << c.level;
    }
}

// The offset is worked out from total game time, not added up per frame: at 0.5 per second, t = 1
// gives 0.5 on both axes.
TEST(Water, ScrollsItsTextureWithScaledTime)
{
    TestWorld world;
    hm::GameObject& lake = world.create("Lake");
    lake.add<hm::MeshRenderer>(hm::Mesh::plane(10.0f, 10.0f),
                               hm::Material::from_shader("Standard"));
    auto& water = lake.add<Water>();
    water.scrollSpeed = 0.5f;
    world.settle();
    world.seconds(1.0f);
    ASSERT_EQ(water.rend, lake.get<hm::MeshRenderer>());
    const float t = static_cast<float>(world.time().time());
    glm::vec2 offset = water.rend->get_material().texture_offset("_MainTex");
    EXPECT_NEAR(offset.x, t * 0.5f, 1e-5f);
    EXPECT_NEAR(offset.y, t * 0.5f, 1e-5f);
    // Rules out the trivial pass in which both the time and the offset are still near zero.
    EXPECT_GT(offset.x, 0.4f);

    // At scale 0 game time stands still while frames keep running, so the offset must come out
    // exactly equal.
    world.time().set_time_scale(0.0f);
    world.seconds(1.0f);
    EXPECT_EQ(water.rend->get_material().texture_offset("_MainTex"), offset) << "still when paused";
}
