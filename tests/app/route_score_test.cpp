// The route score in the real level: the implement's trigger reaches furthest across a patch's
// diagonal, so passes driven at 45 degrees to the field can sit further apart and finish the
// field in fewer metres than the planned straight ones. The score counts the ground the
// implement really swept, so such a route must not score above the straight one.

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "app/game.hpp"
#include "app/options.hpp"
#include "autopilot/autopilot.hpp"
#include "hud/field_guide.hpp"
#include "hud/run_record.hpp"
#include "missions/BtnsController.hpp"
#include "missions/EnableRespectiveMachine.hpp"
#include "missions/Manager.hpp"
#include "missions/UIScript.hpp"
#include "platform/physics/vehicle.hpp"
#include "support/temp_dir.hpp"

namespace {

struct Result {
    bool finished = false;
    float driven = 0.0f;
    int percent = 0;
    int swept = 0;
    int patches = 0;
    float par = 0.0f;
};

hm::GameObject* tractor_of(const UIScript& level)
{
    for (hm::GameObject* t : level.tractorArr) {
        if (t && t->active_in_hierarchy()) {
            return t;
        }
    }
    return nullptr;
}

/// Level 9 with the harvester attached and lowered by the autopilot, then the tractor carried
/// along `path` 0.2 m a frame (a route driven exactly, free of any steering), until the field
/// is finished.
Result drive(const std::vector<glm::vec2>& path)
{
    hm::test::TempDir dir("route-score");
    app::Options o;
    o.headless = true;
    o.data_dir = dir.path();
    o.scene = "GamePlay";
    o.level = 9;
    app::Game game(o);
    Result r;
    game.frame();
    game.autopilot().set_enabled(true);
    hm::GameObject* tractor = nullptr;
    for (int i = 0; i < 60 * 120; ++i) {
        game.frame();
        UIScript* level = UIScript::instance.get();
        tractor = level ? tractor_of(*level) : nullptr;
        auto* machine = tractor ? tractor->get<EnableRespectiveMachine>() : nullptr;
        if (machine && machine->attached() && level->levels.size() > 0) {
            auto* updown = machine->BtnsPanel[3]->get<BtnsController>();
            if (updown && updown->machineDownStatus) {
                break;
            }
        }
    }
    game.autopilot().set_enabled(false);
    Manager* field = Manager::instance.get();
    EXPECT_TRUE(tractor && field && field->patchesDone == 0.0f) << "the harvester is not ready";
    if (!tractor || !field) {
        return r;
    }
    auto* vehicle = tractor->get<hm::VehicleController>();
    const float y = tractor->position().y;
    for (size_t i = 1; i < path.size() && !field->areaCompleted; ++i) {
        const glm::vec2 a = path[i - 1], b = path[i];
        const float len = glm::length(b - a);
        const glm::vec2 dir = (b - a) / std::max(len, 1e-4f);
        const glm::quat heading = glm::angleAxis(std::atan2(dir.x, dir.y), glm::vec3(0, 1, 0));
        for (float t = 0.0f; t < len && !field->areaCompleted; t += 0.2f) {
            const glm::vec2 at = a + dir * t;
            vehicle->reset_to({at.x, y, at.y}, heading);
            game.frame();
        }
    }
    game.frame();
    const auto* record = hm::GameObject::find("HUD")->get<hud::RunRecord>();
    r.finished = field->areaCompleted;
    r.driven = record->route.driven_m();
    r.percent = record->route.percent();
    r.swept = record->route.swept();
    r.patches = static_cast<int>(field->totalPatches);
    r.par = record->route.par_m();
    return r;
}

/// The planned passes with a driver's margin at their ends, as the autopilot drives them.
std::vector<glm::vec2> straight_route()
{
    hm::test::TempDir dir("route-plan");
    app::Options o;
    o.headless = true;
    o.data_dir = dir.path();
    o.scene = "GamePlay";
    o.level = 9;
    app::Game game(o);
    game.frame();
    const hud::FieldGuide* guide = hud::FieldGuide::instance.get();
    EXPECT_TRUE(guide);
    if (!guide) {
        return {};
    }
    return guide->driven.path;
}

/// Passes at 45 degrees across level 9's field (60 x 48 m about (0, 115)), `spacing` apart,
/// back and forth, each long enough for the implement behind the tractor to cross the field.
std::vector<glm::vec2> diagonal_route(float spacing)
{
    const glm::vec2 centre{0.0f, 115.0f};
    const glm::vec2 half{30.0f, 24.0f}; // the field's half size
    const glm::vec2 along = glm::normalize(glm::vec2(1.0f, 1.0f));
    const glm::vec2 across{-along.y, along.x};
    // How far the box reaches across the lines, either side of its centre.
    const float reach = std::fabs(half.x * across.x) + std::fabs(half.y * across.y);
    std::vector<glm::vec2> path;
    bool forth = true;
    for (float o = -reach + spacing * 0.5f; o < reach; o += spacing) {
        // Where this line crosses the box, by a coarse walk along it.
        float lo = 1e9f, hi = -1e9f;
        for (float t = -60.0f; t <= 60.0f; t += 0.25f) {
            const glm::vec2 p = across * o + along * t;
            if (std::fabs(p.x) <= half.x && std::fabs(p.y) <= half.y) {
                lo = std::min(lo, t);
                hi = std::max(hi, t);
            }
        }
        if (lo > hi) {
            continue;
        }
        // The implement, 3.6 m behind the tractor, crosses the box from side to side.
        // Each end runs on by a reach, for the patches beside the line's ends.
        lo -= 3.0f;
        hi += 3.0f;
        const float behind = forth ? 3.6f : -3.6f;
        const float from = (forth ? lo : hi) + behind, to = (forth ? hi : lo) + behind;
        path.push_back(centre + across * o + along * from);
        path.push_back(centre + across * o + along * to);
        forth = !forth;
    }
    return path;
}

TEST(RouteScore, ADiagonalRouteDoesNotScoreAboveTheStraightOne)
{
    const Result straight = drive(straight_route());
    ASSERT_TRUE(straight.finished);
    EXPECT_EQ(straight.swept, straight.patches); // the planned passes sweep every patch
    EXPECT_GE(straight.percent, 97);

    // 9.2 m apart, wider than the straight passes' 8: the trigger still works every patch.
    const Result diagonal = drive(diagonal_route(9.2f));
    ASSERT_TRUE(diagonal.finished) << "the diagonal route does not finish the field";
    // It swept less of the ground than it worked, and the score counts only what it swept.
    EXPECT_LT(diagonal.swept, diagonal.patches * 9 / 10);
    EXPECT_LT(diagonal.percent, std::lround(100.0f * diagonal.par / diagonal.driven));
    EXPECT_LE(diagonal.percent, straight.percent)
        << "diagonal " << diagonal.driven << " m, swept " << diagonal.swept << "; straight "
        << straight.driven << " m";
}

} // namespace
