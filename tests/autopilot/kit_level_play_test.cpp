// Kit levels played to their end with the kit autopilot on a small farm with real physics:
// gates in order, a delivery, a parking bay; and a level left to run out of time.

#include <gtest/gtest.h>

#include "autopilot/kit_autopilot.hpp"
#include "kit/KitLevelTask.hpp"
#include "kit/kit_rig.hpp"
#include "platform/core/data_files.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/physics_system.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/vehicle.hpp"
#include "platform/ui/button.hpp"

using hm::test::TestWorld;
using kit_test::KitLevelRig;
using kit_test::LevelSpec;

namespace {

// A flat ground with one tractor, built straight into the given world. The world owns both objects
// and the farm keeps only a pointer, so it must not be used once the world is gone. The ground is
// one unit high with its centre at -0.5, which puts its top at y = 0, and the tractor starts above
// it at 1.3.
struct Farm {
    hm::GameObject* tractor = nullptr;

    explicit Farm(TestWorld& world)
    {
        hm::PhysicsSystem::of(world.engine());
        hm::GameObject& ground = world.create("Ground");
        ground.add<hm::BoxCollider>(glm::vec3(200.0f, 1.0f, 200.0f)).center = {0.0f, -0.5f, 0.0f};
        tractor = &world.create("Player");
        hm::VehicleSpec spec;
        tractor->set_position({0.0f, 1.3f, 0.0f});
        tractor->add<hm::Rigidbody>().mass = spec.mass;
        tractor->add<hm::BoxCollider>(spec.body_size);
        tractor->add<hm::VehicleController>(spec);
    }
};

/// A level's task with markers at the given points (and a bay when set).
KitLevelTask& add_task(TestWorld& world, hm::GameObject& level, hm::GameObject& player,
                       KitLevelTask::Kind kind, std::vector<glm::vec3> points,
                       const glm::vec3* bay = nullptr, hm::GameObject* load = nullptr)
{
    // The task is only filled in here, so a caller can still change it before rig.start(), as the
    // last two tests do with the farm size and the start. Markers are made in the order of the
    // points, which is the order they are to be reached in. The bay pointer is read only during
    // the call, and null means no bay.
    auto& task = level.add<KitLevelTask>();
    task.kind = kind;
    task.player = &player;
    task.load = load;
    task.start_position = {0.0f, 1.3f, 0.0f};
    for (const glm::vec3& p : points) {
        hm::GameObject& gate = world.create("Gate", &level);
        gate.set_position(p);
        task.points.push_back(&gate);
    }
    if (bay) {
        task.bay = &world.create("Bay", &level);
        task.bay->set_position(*bay);
    }
    return task;
}

/// A button on the dialog, so the autopilot presses what a player would.
void add_button(TestWorld& world, hm::GameObject& panel, std::function<void()> on_click)
{
    // The listener keeps the callback, so whatever it captures by reference, such as the rig, must
    // outlive the last click.
    auto& button = world.create("Button", &panel).add<hm::Button>();
    button.on_click.add_listener(std::move(on_click));
}

/// Runs the autopilot until a result shows; returns the seconds it took (-1: never).
float play(TestWorld& world, autopilot::KitAutopilot& pilot, float limit)
{
    // The pilot acts before each frame so that its input counts in that frame, and the result is
    // looked for afterwards. The time returned leaves out the frame in which the result shows. A
    // result in the very first frame would thus give 0, which the callers reject along with -1.
    for (float t = 0.0f; t < limit; t += world.frame_time()) {
        pilot.update(world.engine());
        world.frame();
        if (pilot.level_over()) {
            return t;
        }
    }
    return -1.0f;
}

} // namespace

TEST(KitLevelPlay, EveryKindOfLevelIsPlayedToCompletion)
{
    struct Case {
        KitLevelTask::Kind kind;
        std::vector<glm::vec3> points;
        bool bay;
    };
    const glm::vec3 bay_at{-8.0f, 0.0f, 20.0f};
    const Case cases[] = {
        {KitLevelTask::Kind::Checkpoints, {{0, 0, 20}, {15, 0, 35}, {-10, 0, 40}}, false},
        {KitLevelTask::Kind::Deliver, {{10, 0, 20}, {-15, 0, 10}}, false},
        {KitLevelTask::Kind::Park, {{0, 0, 25}}, true},
    };
    for (const Case& c : cases) {
        TestWorld world;
        Farm farm(world);
        hm::GameObject& load = world.create("Load", farm.tractor);
        KitLevelRig rig(world, 1, LevelSpec{.loading = 0.5f, .timed = true, .time = 120.0f});
        KitLevelTask& task = add_task(world, rig.models[0]->go(), *farm.tractor, c.kind, c.points,
                                      c.bay ? &bay_at : nullptr, &load);
        add_button(world, *rig.objDialoug, [&rig] {
            rig.objDialoug->set_active(false);
            rig.gsh->showButtons();
            rig.gsh->displayTimerScript();
        });
        rig.start();
        // With several points this looks at index 1, which must be hidden at the start. With a
        // single point the index wraps to 0 and the size test makes the condition false, so the
        // parking case passes without a second marker.
        EXPECT_FALSE(task.points[1 % task.points.size()]->active_self() && task.points.size() > 1)
            << "only the current marker shows";

        autopilot::KitAutopilot pilot;
        // The limit is below the level's 120 s, so a tractor that gets stuck ends as -1, and the
        // message tells how many points it reached.
        const float took = play(world, pilot, 110.0f);
        ASSERT_GT(took, 0.0f) << static_cast<int>(c.kind) << ": reached " << task.points_reached();
        EXPECT_TRUE(pilot.completed());
        EXPECT_TRUE(task.done());
        EXPECT_EQ(task.points_reached(), c.points.size());
        if (c.kind == KitLevelTask::Kind::Deliver) {
            EXPECT_FALSE(load.active_self()) << "dropped at the second point";
        }
        if (c.bay) {
            const glm::vec3 at = farm.tractor->position();
            EXPECT_LT(glm::length(glm::vec2(at.x - bay_at.x, at.z - bay_at.z)), task.bay_radius);
        }
        EXPECT_FALSE(rig.failed->active_self());
        world.engine().input().clear_drive_override();
    }
}

TEST(KitLevelPlay, ALevelLeftStandingTakesTheOfferOnceThenLapses)
{
    TestWorld world;
    Farm farm(world);
    KitLevelRig rig(world, 1, LevelSpec{.loading = 0.5f, .timed = true, .time = 3.0f});
    add_task(world, rig.models[0]->go(), *farm.tractor, KitLevelTask::Kind::Checkpoints,
             {{0, 0, 60}});
    add_button(world, *rig.objDialoug, [&rig] { rig.objDialoug->set_active(false); });
    rig.offerButton->on_click.add_listener([&rig] { rig.gsh->VideoRewarded(); });
    rig.start();

    autopilot::KitAutopilot pilot;
    // The tractor is not driven, so the marker at z = 60 stays out of reach and the clock has to
    // end the level.
    pilot.drive = false;
    pilot.take_offer = true;
    const float took = play(world, pilot, 60.0f);
    ASSERT_GT(took, 0.0f);
    EXPECT_EQ(pilot.offers_taken(), 1);
    EXPECT_FALSE(pilot.completed());
    EXPECT_TRUE(rig.failed->active_self());
    // 3 s, then 30 s more from the offer, each offer spinner about 5 s, and the 2 s report.
    EXPECT_GT(took, 3.0f + 30.0f);
    // The bounds come to 33 s and 46.5 s. Without the extra time the level would be over after
    // about 3 + 5.5 + 2.5 = 11 s, so the lower bound shows that the 30 s were really granted.
    EXPECT_LT(took, 3.0f + 30.0f + 2 * 5.5f + 2.5f);
}

TEST(KitLevelPlay, LeavingTheFarmFailsTheLevel)
{
    TestWorld world;
    Farm farm(world);
    KitLevelRig rig(world, 1, LevelSpec{.loading = 0.1f});
    KitLevelTask& task = add_task(world, rig.models[0]->go(), *farm.tractor,
                                  KitLevelTask::Kind::Checkpoints, {{0, 0, 20}});
    // A half size of 10 puts the edge at z = 10, so the reset to z = 15 lands the tractor 5
    // outside it and still short of the marker at z = 20.
    task.farm_half_size = {10.0f, 10.0f};
    rig.start();
    farm.tractor->get<hm::VehicleController>()->reset_to({0.0f, 1.3f, 15.0f},
                                                         glm::quat(1, 0, 0, 0));
    world.frame();
    // Being done means the level is over, won or lost: it is true here for a failure, so the tests
    // of a win also ask the pilot whether the level was completed.
    EXPECT_TRUE(task.done());
    world.seconds(2.1f);
    EXPECT_TRUE(rig.failed->active_self());
}

TEST(KitLevelPlay, EveryLevelOfTheKitTablesCanBeWonInItsTime)
{
    const auto tables = hm::read_json_data("kit.json");
    ASSERT_TRUE(tables.has_value());
    const auto vec = [](const nlohmann::json& j) {
        return glm::vec3(j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>());
    };
    int levels = 0;
    // Keys read with at() must be in the table, or the test throws; only the bay is optional.
    for (const auto& def : tables->at("levels")) {
        TestWorld world;
        Farm farm(world);
        hm::GameObject& load = world.create("Load", farm.tractor);
        const float limit = def.at("time").get<float>();
        KitLevelRig rig(world, 1,
                        LevelSpec{.loading = 3.0f,
                                  .cut_scene = def.at("cut_scene").get<float>() > 0.0f,
                                  .cut_scene_duration = def.at("cut_scene").get<float>(),
                                  .timed = true,
                                  .time = limit});
        std::vector<glm::vec3> points;
        for (const auto& p : def.at("points")) {
            points.push_back(vec(p));
        }
        // Any kind other than "deliver" or "park" is played as checkpoints.
        const std::string kind = def.at("kind").get<std::string>();
        const glm::vec3 bay_at = def.contains("bay") ? vec(def.at("bay")) : glm::vec3(0.0f);
        KitLevelTask& task = add_task(world, rig.models[0]->go(), *farm.tractor,
                                      kind == "deliver" ? KitLevelTask::Kind::Deliver
                                      : kind == "park"  ? KitLevelTask::Kind::Park
                                                        : KitLevelTask::Kind::Checkpoints,
                                      points, def.contains("bay") ? &bay_at : nullptr, &load);
        // Replaces the default start from add_task before the rig starts. The added 1.3 is the
        // height at which the farm's tractor is first placed.
        task.start_position = vec(def.at("start")) + glm::vec3(0.0f, 1.3f, 0.0f);
        task.start_heading_deg = def.at("heading").get<float>();
        add_button(world, *rig.objDialoug, [&rig] { rig.objDialoug->set_active(false); });
        add_button(world, *rig.skip, [&rig] { rig.models[0]->skipCutSceneHandler(); });
        rig.start();

        autopilot::KitAutopilot pilot;
        const float took = play(world, pilot, limit + 10.0f);
        const std::string name = def.at("name").get<std::string>();
        ASSERT_GT(took, 0.0f) << name << ": reached " << task.points_reached();
        EXPECT_TRUE(pilot.completed()) << name;
        // The time runs from the pilot's first update to the result, so a level of 60 s must show
        // its result before 57.5 s.
        EXPECT_LT(took + 2.5f, limit) << name << " is won with time to spare";
        world.engine().input().clear_drive_override();
        ++levels;
    }
    // An empty or shortened table would pass the loop with little or nothing played, so the count
    // is checked too.
    EXPECT_GE(levels, 8);
}
