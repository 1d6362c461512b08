// The route planner over the campaign's own fields, with the tractors' own turning circles.
#include "missions/field_route.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "progress/campaign.hpp"
#include "scenes/campaign_data.hpp"
#include "support/shipped_campaign.hpp"

namespace {

using route::FieldGrid;
using route::Implement;
using route::Plan;

/// The smallest circle through three path points (infinite on a straight).
float circle_through(glm::vec2 a, glm::vec2 b, glm::vec2 c)
{
    const float ab = glm::length(b - a), bc = glm::length(c - b), ca = glm::length(a - c);
    const float cross = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    return cross < 1e-5f ? 1e9f : ab * bc * ca / (2.0f * cross);
}

/// Checks what any good plan must do, from the field alone: each patch lies within the
/// implement's reach of a pass while the implement runs that pass; the path is continuous and
/// never turns tighter than the tractor can.
void expect_sound(const FieldGrid& f, const Implement& imp, float radius, const Plan& plan,
                  const std::string& what)
{
    const float across = route::reach_across(f, imp);
    const float along = route::reach_along(f, imp);
    for (int r = 0; r < f.rows; ++r) {
        for (int c = 0; c < f.cols; ++c) {
            const glm::vec2 at = f.patch_centre(c, r);
            bool touched = false;
            for (const route::Pass& p : plan.passes) {
                const route::Offset o = route::offset_from(p, at);
                const float len = glm::length(p.to - p.from);
                // The implement runs `behind` the tractor: from -behind to len - behind.
                const float a = o.along + imp.behind;
                touched = touched || (std::fabs(o.across) < across - 0.2f && a >= -along - 0.05f &&
                                      a <= len + along + 0.05f);
            }
            EXPECT_TRUE(touched) << what << ": patch " << c << "," << r << " is on no pass";
        }
    }
    ASSERT_GE(plan.path.size(), 2u) << what;
    for (size_t i = 1; i < plan.path.size(); ++i) {
        ASSERT_LE(glm::length(plan.path[i] - plan.path[i - 1]), 1.5f) << what << " point " << i;
        if (i + 1 < plan.path.size()) {
            ASSERT_GE(circle_through(plan.path[i - 1], plan.path[i], plan.path[i + 1]),
                      radius * 0.95f)
                << what << " point " << i;
        }
    }
    float length = 0.0f;
    for (size_t i = 1; i < plan.path.size(); ++i) {
        length += glm::length(plan.path[i] - plan.path[i - 1]);
    }
    // The path drawn is the length claimed (its arcs are chords, a little short).
    EXPECT_NEAR(length, plan.par_m(), plan.par_m() * 0.01f) << what;
}

TEST(RoutePlan, EveryFieldLevelIsCoveredNearItsLowerBound)
{
    const scenes::CampaignData d = hm::test::shipped_campaign();
    ASSERT_EQ(d.levels.size(), 25u);
    int fields = 0;
    for (int n = 0; n < 25; ++n) {
        if (campaign::is_bale_level(n)) {
            continue;
        }
        ++fields;
        const scenes::LevelSpec& l = d.levels[static_cast<size_t>(n)];
        const FieldGrid f{d.fields[static_cast<size_t>(campaign::mode_of(n))].center, l.cols,
                          l.rows, d.patch_size};
        for (int v = 0; v < 4; ++v) {
            Implement imp;
            imp.behind = 3.6f * (1.0f + 0.12f * static_cast<float>(v));
            const float radius = route::turning_radius(d.tractors[static_cast<size_t>(v)].physics);
            const Plan plan = route::plan_route(f, imp, radius, l.implement_area);
            const std::string what =
                "level " + std::to_string(n + 1) + " tractor " + std::to_string(v + 1);
            ASSERT_FALSE(plan.empty()) << what;
            expect_sound(f, imp, radius, plan, what);
            // The fewest passes: two patch lines each across the shorter way of driving.
            const int across = plan.along_x ? l.rows : l.cols;
            EXPECT_EQ(static_cast<int>(plan.passes.size()), (across + 1) / 2) << what;
            const float bound = route::lower_bound(f, imp, radius, l.implement_area);
            const float total = plan.approach_m + plan.par_m();
            EXPECT_GE(total, bound) << what;
            // What the bound leaves out: the straight run-in behind each turn that brings the
            // implement onto its line, the first pass's full length and the wider turns of the
            // big tractors (up to 46 % over it on the smallest field with the biggest tractor,
            // 3 to 15 % on the big fields).
            EXPECT_LE(total, bound * 1.5f) << what << " bound " << bound << " plan " << total;
        }
    }
    EXPECT_EQ(fields, 20);
}

} // namespace
