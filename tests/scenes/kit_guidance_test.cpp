// A kit level's guidance, in the level scene as the builder makes it: the task's progress,
// the speed, the arrow and the map follow the tractor and the gates, and the farm's boundary
// holds a tractor driven straight at it.

#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "kit/KitGuidance.hpp"
#include "kit/KitLevelTask.hpp"
#include "platform/input/input.hpp"
#include "platform/physics/vehicle.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/text.hpp"
#include "scenes/scenes.hpp"
#include "support/test_world.hpp"

namespace {

using hm::test::object_at;

// A kit level loaded and started, ready to be driven. The pointers lead into the loaded scene,
// which belongs to world, and are good only while that scene stands; any of them is null when its
// object wasn't found, so a test asserts the ones it needs before using them.
struct KitLevel {
    hm::test::TestWorld world;
    hm::GameObject* tractor = nullptr;
    hm::VehicleController* vehicle = nullptr;
    KitLevelTask* task = nullptr;
    KitGuidance* guide = nullptr;

    // Failures here are EXPECTs because a fatal assertion can't be used in a constructor: it
    // returns from the function. The test body has to catch a failed setup by checking the
    // pointers.
    explicit KitLevel(int level, int player = 0)
    {
        world.prefs().set_int("currentSelectedPlayer", player);
        std::string error;
        EXPECT_TRUE(scenes::register_all(world.engine().scenes(), error)) << error;
        // Set before the load, so that the scene comes up with this level. The preference counts
        // from 0 while the level's root object is named from 1: level 0 is looked up as
        // "KitLevel1" below.
        world.prefs().set_int("SelectedLevel", level);
        world.load_now("KitGamePlay");
        // Lets the loading panel run out before the objective dialog's button is clicked to start
        // the level.
        world.seconds(6.0f);
        if (hm::GameObject* ok = object_at("Canvas/ObjectiveDialog/Card/Ok")) {
            ok->get<hm::Button>()->click();
        }
        world.frame();
        tractor = object_at("Player");
        vehicle = tractor ? tractor->get<hm::VehicleController>() : nullptr;
        hm::GameObject* root = hm::GameObject::find("KitLevel" + std::to_string(level + 1));
        task = root ? root->get<KitLevelTask>() : nullptr;
        hm::GameObject* hud = object_at("Canvas/Hud");
        guide = hud ? hud->get<KitGuidance>() : nullptr;
    }
    // The reported failure is what tells a missing label from an empty one: both return "", and ""
    // is also the progress line expected once a task is done.
    std::string text(const char* path)
    {
        hm::GameObject* obj = object_at(path);
        const hm::Text* t = obj ? obj->get<hm::Text>() : nullptr;
        if (!t) {
            ADD_FAILURE() << "no text at " << path;
            return {};
        }
        return t->text;
    }
    /// Puts the tractor at a place on the ground, facing `yaw` degrees (0: +Z).
    void place(glm::vec3 at, float yaw)
    {
        // The place is given at ground level and the tractor is set 1.3 above it. The turn is
        // about +Y, so 90 faces +X and -90 faces -X.
        vehicle->reset_to(at + glm::vec3(0.0f, 1.3f, 0.0f),
                          glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
        // Gives the task and the guidance frames in which to take in the new place before the
        // caller reads them.
        world.frames(2);
    }
};

TEST(KitGuidance, TheProgressLineFollowsTheGatesAndTheArrowPointsAtTheNext)
{
    KitLevel kit(0); // three gates
    ASSERT_TRUE(kit.tractor && kit.vehicle && kit.task && kit.guide);
    ASSERT_EQ(kit.task->points.size(), 3u);
    EXPECT_EQ(kit.text("Canvas/Hud/Guide/Progress"), "GATES 0/3");
    for (size_t g = 0; g < 3; ++g) {
        const glm::vec3 gate = kit.task->points[g]->position();
        // Beside the gate, then through it.
        kit.place(gate + glm::vec3(12.0f, 0.0f, 0.0f), -90.0f);
        const glm::vec3 arrow = kit.guide->arrow->euler_angles();
        const glm::vec3 to = glm::normalize(gate - kit.tractor->position());
        // The heading from +Z towards +X, the same sense as the yaw in place(). Standing 12 to the
        // +X side of the gate, the direction is (-1, 0, 0) when level, which gives -90 degrees.
        const float wanted = glm::degrees(std::atan2(to.x, to.z));
        // The remainder removes whole turns: an arrow at 270 against a wanted -90 differs by 360,
        // which counts as 0.
        EXPECT_NEAR(std::remainder(arrow.y - wanted, 360.0f), 0.0f, 3.0f) << "gate " << g + 1;
        kit.place(gate, -90.0f);
        // The last gate is left out because the line goes empty when the task is done instead of
        // reading "GATES 3/3"; that is checked after the loop.
        if (g < 2) {
            EXPECT_EQ(kit.text("Canvas/Hud/Guide/Progress"),
                      "GATES " + std::to_string(g + 1) + "/3");
        }
    }
    EXPECT_TRUE(kit.task->done());
    EXPECT_EQ(kit.text("Canvas/Hud/Guide/Progress"), "");
    EXPECT_FALSE(kit.guide->arrow->active_self()) << "nothing left to point at";
    EXPECT_FALSE(kit.guide->map_target->go().active_self());
}

TEST(KitGuidance, DeliveriesAndBaysSayWhatIsNext)
{
    struct Case {
        int level;
        std::vector<std::string> lines; ///< before the first point, after each point
    };
    // Levels count from 0 here. The tractor is only put at the points, so where a bay follows, its
    // line is the last one seen.
    const Case cases[] = {
        {1, {"PICK UP THE LOAD", "DELIVER THE LOAD", ""}},                // a delivery
        {7, {"PICK UP THE LOAD", "DELIVER THE LOAD", "STOP IN THE BAY"}}, // then a bay
        {5, {"GATES 0/2", "GATES 1/2", "STOP IN THE BAY"}},               // a park
    };
    for (const Case& c : cases) {
        KitLevel kit(c.level);
        ASSERT_TRUE(kit.task) << c.level;
        // Fatal, as it keeps c.lines[p + 1] in range: two points need three lines.
        ASSERT_EQ(kit.task->points.size() + 1, c.lines.size()) << c.level;
        EXPECT_EQ(kit.text("Canvas/Hud/Guide/Progress"), c.lines[0]);
        for (size_t p = 0; p < kit.task->points.size(); ++p) {
            kit.place(kit.task->points[p]->position(), 0.0f);
            EXPECT_EQ(kit.text("Canvas/Hud/Guide/Progress"), c.lines[p + 1])
                << "level " << c.level + 1 << " after point " << p + 1;
        }
    }
}

TEST(KitGuidance, TheMapAndTheSpeedFollowTheTractor)
{
    KitLevel kit(0);
    ASSERT_TRUE(kit.guide);
    kit.place({-30.0f, 0.0f, 20.0f}, 0.0f);
    const auto* dot = object_at("Canvas/Hud/Guide/Minimap/Tractor")->get<hm::RectTransform>();
    // The anchored position is taken as the dot's lower left corner, so half its size is added to
    // compare its centre with the map's middle at 130.
    const glm::vec2 centre = dot->anchored_position + dot->size_delta * 0.5f;
    EXPECT_LT(centre.x, 130.0f) << "west of the middle is left";
    EXPECT_GT(centre.y, 130.0f) << "north of the middle is up";
    EXPECT_EQ(kit.text("Canvas/Hud/Guide/Speed"), "0 km/h");
    kit.world.engine().input().set_drive_override({1.0f, 0.0f, false});
    kit.world.seconds(3.0f);
    const int shown = std::stoi(kit.text("Canvas/Hud/Guide/Speed"));
    // Both sides are whole km/h, rounded to the nearest: 12.6 has to show as 13. The label must
    // also be as fresh as the vehicle's speed, not a frame or more behind.
    EXPECT_EQ(shown, static_cast<int>(std::lround(kit.vehicle->speed_kmh())));
    // Without this, a tractor that never moved would pass the line above with 0 on both sides.
    EXPECT_GT(shown, 5);
}

TEST(KitGuidance, TheBoundaryHoldsATractorDrivenAtIt)
{
    // Straight at it, at a slant, and pushing along it with the wheels turned, the smallest
    // and the biggest kit tractor: none gets onto the boundary or over it, off the farm.
    struct Case {
        glm::vec3 from;
        float yaw;
        float steer;
    };
    // By yaw: 0 drives at the +Z side, 180 at -Z, 90 at +X and 45 into the corner between +X and
    // +Z. The last meets the +Z side at a slant and keeps its wheels turned.
    const Case cases[] = {{{0, 0, 40}, 0.0f, 0.0f},
                          {{0, 0, -40}, 180.0f, 0.0f},
                          {{40, 0, 0}, 90.0f, 0.0f},
                          {{35, 0, 35}, 45.0f, 0.0f},
                          {{-20, 0, 45}, -10.0f, 0.7f}};
    for (const int player : {0, 3}) {
        for (const Case& c : cases) {
            // A new level for each run, so that no speed, place or drive override carries over
            // from the run before.
            KitLevel kit(0, player);
            ASSERT_TRUE(kit.vehicle);
            kit.place(c.from, c.yaw);
            kit.world.engine().input().set_drive_override({1.0f, c.steer, false});
            kit.world.seconds(12.0f);
            const glm::vec3 at = kit.tractor->position();
            SCOPED_TRACE(testing::Message() << "player " << player << " yaw " << c.yaw);
            // Gates may stand up to 55 from the middle, so 57 leaves the tractor's position two
            // units beyond that.
            EXPECT_LT(std::abs(at.x), 57.0f);
            EXPECT_LT(std::abs(at.z), 57.0f);
            // The tractor is placed at 1.3, so this allows a rise of 1.2 from there.
            EXPECT_LT(at.y, 2.5f) << "not up on the boundary";
            EXPECT_FALSE(kit.task->done()) << "the level goes on";
        }
    }
}

} // namespace
