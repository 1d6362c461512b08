// The planner's turning circle for each tractor, against the circle the tractor really drives
// at full lock at headland speed in the game: the turns it plans must be ones the tractor can
// drive.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "app/game.hpp"
#include "app/options.hpp"
#include "missions/UIScript.hpp"
#include "missions/field_route.hpp"
#include "platform/physics/vehicle.hpp"
#include "progress/General.hpp"
#include "progress/keys.hpp"
#include "scenes/campaign_data.hpp"
#include "support/temp_dir.hpp"

namespace {

/// Headland speed: a driver slows for the turn (faster, the tyres slip and the circle widens:
/// the first tractor's 3.54 m at 0.3 is 3.89 m at the working 0.75 and 4.33 m flat out).
constexpr float kThrottle = 0.3f;

/// The diameter of the circle tractor v drives at full right lock at headland speed, on the
/// open ground of the corn field (empty in level 1).
float driven_diameter(int v)
{
    hm::test::TempDir dir("turning-circle");
    app::Options o;
    o.headless = true;
    o.data_dir = dir.path();
    o.scene = "Menu";
    app::Game game(o);
    game.frame();
    kSelectedVehicle.set(v);
    General::CurrentLevel = 0;
    game.engine().scenes().load("GamePlay");
    game.frame();
    game.frame();
    UIScript* level = UIScript::instance.get();
    EXPECT_TRUE(level);
    if (!level) {
        return 0.0f;
    }
    hm::GameObject* tractor = level->tractorArr[static_cast<size_t>(v)];
    auto* vehicle = tractor->get<hm::VehicleController>();
    vehicle->player_control = false;
    vehicle->reset_to({110.0f, tractor->position().y + 0.2f, 70.0f}, glm::quat(1, 0, 0, 0));
    vehicle->set_input(kThrottle, 1.0f, 0.0f);
    // Settle into the circle, then take its widest span over two laps.
    for (int f = 0; f < 600; ++f) {
        game.frame();
    }
    std::vector<glm::vec2> points;
    for (int f = 0; f < 1200; ++f) {
        vehicle->set_input(kThrottle, 1.0f, 0.0f);
        game.frame();
        points.emplace_back(tractor->position().x, tractor->position().z);
    }
    float widest = 0.0f;
    for (size_t i = 0; i < points.size(); i += 4) {
        for (size_t j = i + 1; j < points.size(); j += 4) {
            widest = std::max(widest, glm::length(points[i] - points[j]));
        }
    }
    return widest;
}

TEST(TurningCircle, EachTractorTurnsNoTighterThanItsPhysicsAllows)
{
    for (int v = 0; v < 4; ++v) {
        const float measured = 0.5f * driven_diameter(v);
        const float planned = route::turning_radius(scenes::tractor_physics(v));
        ASSERT_GT(measured, 1.0f) << "tractor " << v + 1 << " did not drive round";
        // Planned turns are never tighter than the tractor drives, and not much wider.
        EXPECT_GE(planned, measured * 0.97f) << "tractor " << v + 1 << " drives " << measured;
        EXPECT_LE(planned, measured * 1.3f) << "tractor " << v + 1 << " drives " << measured;
    }
}

} // namespace
