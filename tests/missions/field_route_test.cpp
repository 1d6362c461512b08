#include "missions/field_route.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "platform/physics/vehicle.hpp"

namespace {

constexpr float kPi = 3.14159265f;

TEST(FieldRoute, TurnsAreHalfCirclesWhenThereIsRoomAndBulbsWhenNot)
{
    struct Case {
        float offset;
        float radius;
        float length;
    };
    const Case cases[] = {
        {8.0f, 4.0f, kPi * 4.0f},                       // a half circle exactly
        {8.0f, 3.0f, kPi * 3.0f + 2.0f},                // two quarters and 2 m straight across
        {16.0f, 3.0f, kPi * 3.0f + 10.0f},              // a wide headland
        {0.0f, 3.0f, 3.0f * (kPi + 4.0f * kPi / 3.0f)}, // round on the spot: a bulb
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(route::turn_length(c.offset, c.radius), c.length, 1e-3f)
            << c.offset << " / " << c.radius;
    }
    // Just short of room for a half circle the bulb takes over, longer but without a jump.
    EXPECT_GT(route::turn_length(7.9f, 4.0f), kPi * 4.0f);
    EXPECT_NEAR(route::turn_length(7.999f, 4.0f), kPi * 4.0f, 0.3f);
}

TEST(FieldRoute, ATractorsTurningCircleComesFromItsWheelBaseAndLock)
{
    hm::VehicleSpec spec;
    spec.wheel_base = 2.1f;
    spec.max_steer_deg = 36.0f;
    EXPECT_NEAR(route::turning_radius(spec), 3.57f, 0.01f);
    spec.max_steer_deg = 27.0f;
    spec.wheel_base = 3.1f;
    EXPECT_NEAR(route::turning_radius(spec), 6.83f, 0.01f);
}

TEST(FieldRoute, PassesRunAlongTheWayWithFewerTurnsAndStartNearTheTractor)
{
    const route::Implement plough;
    struct Case {
        int cols, rows;
        glm::vec2 from;
        bool along_x;
        size_t passes;
    };
    const Case cases[] = {
        // A long strip: three passes along it, not fifteen across.
        {30, 6, {-70.0f, -20.0f}, true, 3},
        {6, 30, {-20.0f, -70.0f}, false, 3},
        // A square: either way, two patch lines a pass.
        {8, 8, {-30.0f, -30.0f}, false, 4},
    };
    for (const Case& c : cases) {
        const route::FieldGrid f{{0.0f, 0.0f}, c.cols, c.rows, 4.0f};
        const route::Plan plan = route::plan_route(f, plough, 3.5f, c.from);
        EXPECT_EQ(plan.along_x, c.along_x) << c.cols << "x" << c.rows;
        EXPECT_EQ(plan.passes.size(), c.passes) << c.cols << "x" << c.rows;
        EXPECT_FLOAT_EQ(plan.spacing, 8.0f);
        // The first pass starts in the field's corner nearest the tractor (low x, low z).
        const glm::vec2 start = plan.passes.front().from;
        EXPECT_LT(start.x, 0.0f) << c.cols << "x" << c.rows;
        EXPECT_LT(start.y, 0.0f) << c.cols << "x" << c.rows;
    }
}

TEST(FieldRoute, ATractorThatCannotTurnWithinOnePassSkipsEveryOther)
{
    const route::FieldGrid f{{0.0f, 0.0f}, 12, 20, 4.0f};
    const route::Plan tight = route::plan_route(f, {}, 3.5f, {-40.0f, -60.0f});
    const route::Plan wide = route::plan_route(f, {}, 6.8f, {-40.0f, -60.0f});
    ASSERT_EQ(tight.passes.size(), 6u);
    ASSERT_EQ(wide.passes.size(), 6u);
    // Side by side for the small turning circle; every other line out for the big one, whose
    // turns then span 16 m instead of bulbing round within 8.
    EXPECT_NEAR(std::fabs(tight.passes[1].from.x - tight.passes[0].from.x), 8.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(wide.passes[1].from.x - wide.passes[0].from.x), 16.0f, 1e-3f);
    EXPECT_LT(wide.turn_m, 5.0f * route::turn_length(8.0f, 6.8f));
}

TEST(FieldRoute, AnEmptyFieldHasNoRoute)
{
    EXPECT_TRUE(route::plan_route({{0.0f, 0.0f}, 0, 5, 4.0f}, {}, 3.5f, {}).empty());
    EXPECT_TRUE(route::plan_route({{0.0f, 0.0f}, 5, 0, 4.0f}, {}, 3.5f, {}).empty());
}

} // namespace
