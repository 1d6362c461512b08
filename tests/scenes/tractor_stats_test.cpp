#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/physics/collider.hpp"
#include "platform/physics/vehicle.hpp"
#include "scenes/campaign_data.hpp"
#include "support/test_world.hpp"

namespace {

/// The fastest a tractor goes on a long straight run at full throttle on flat ground.
float straight_run_speed(const hm::VehicleSpec& spec)
{
    hm::test::TestWorld w;
    hm::GameObject& ground = w.create("Ground");
    ground.set_position({0.0f, -0.5f, 0.0f});
    ground.add<hm::BoxCollider>(glm::vec3(2000.0f, 1.0f, 2000.0f));
    hm::GameObject& tractor = w.create("Tractor");
    tractor.set_position({0.0f, spec.ride_height, -900.0f});
    auto& v = tractor.add<hm::VehicleController>(spec);
    v.player_control = false;
    w.settle();
    w.seconds(1.0f);
    v.set_input(1.0f, 0.0f, 0.0f);
    float fastest = 0.0f;
    for (int i = 0; i < 30 * 50; ++i) {
        w.frame();
        fastest = std::max(fastest, v.speed_kmh());
    }
    return fastest;
}

/// Line n (from 0) of a text.
std::string line_of(const std::string& text, int n)
{
    std::istringstream in(text);
    std::string line;
    for (int i = 0; i <= n && std::getline(in, line); ++i) {
    }
    return line;
}

TEST(TractorStats, TheGarageShowsTheTopSpeedAndMassTheTractorDrivesWith)
{
    const auto& tractors = scenes::campaign().tractors;
    ASSERT_EQ(tractors.size(), 4u);
    for (size_t v = 0; v < tractors.size(); ++v) {
        const scenes::TractorSpec& t = tractors[v];
        SCOPED_TRACE(t.name);
        const float reached = straight_run_speed(t.physics);
        EXPECT_EQ(static_cast<int>(std::lround(reached)), t.shown_top_speed_kmh())
            << "reached " << reached << " km/h";
        // The second line of each column: the top speed's name and its value.
        EXPECT_EQ(line_of(t.stats_names(), 1), "Top speed");
        EXPECT_EQ(line_of(t.stats_values(), 1), std::to_string(t.shown_top_speed_kmh()) + " km/h");
        EXPECT_FLOAT_EQ(t.shown_mass_t() * 1000.0f, t.physics.mass);
        // The level's tractor is this one.
        EXPECT_EQ(&scenes::tractor_physics(static_cast<int>(v)), &t.physics);
    }
    // Bigger tractors are heavier, stronger and turn less sharply.
    for (size_t v = 1; v < tractors.size(); ++v) {
        EXPECT_GT(tractors[v].physics.mass, tractors[v - 1].physics.mass);
        EXPECT_GT(tractors[v].shown_power_hp(), tractors[v - 1].shown_power_hp());
        EXPECT_LT(tractors[v].physics.max_steer_deg, tractors[v - 1].physics.max_steer_deg);
    }
    EXPECT_EQ(&scenes::tractor_physics(9), &tractors[0].physics);
    EXPECT_EQ(&scenes::tractor_physics(-1), &tractors[0].physics);
}

} // namespace
