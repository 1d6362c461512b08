#include "hud/route_score.hpp"

#include <cmath>
#include <string>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "hud/field_guide.hpp"

namespace {

/// A field of 4 x 6 patches 4 m apart from (0, 0): two passes of two lines each along z.
std::vector<glm::vec2> centres()
{
    std::vector<glm::vec2> out;
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.emplace_back(4.0f * static_cast<float>(c), 4.0f * static_cast<float>(r));
        }
    }
    return out;
}

/// Drives from a to b in 0.1 m steps: the tractor at the point, the implement `behind` back.
void drive(hud::RouteScore& score, float& distance, glm::vec2 a, glm::vec2 b, bool working,
           float behind = 3.0f)
{
    const float len = glm::length(b - a);
    const glm::vec2 dir = (b - a) / len;
    const int steps = static_cast<int>(std::ceil(len / 0.1f));
    for (int s = 1; s <= steps; ++s) {
        distance += len / static_cast<float>(steps);
        const glm::vec2 at = a + dir * (len * static_cast<float>(s) / static_cast<float>(steps));
        score.step(distance, at, working, at - dir * behind);
    }
}

TEST(RouteScore, CountsPassesTurnsAndTheGroundSweptFromTheFirstWorkedPatch)
{
    hud::RouteScore score;
    score.reset(centres(), 3.8f, 70.0f, 2, 24);
    float distance = 0.0f;
    // The drive to the field counts nothing.
    drive(score, distance, {2.0f, -30.0f}, {2.0f, -2.0f}, false);
    EXPECT_FALSE(score.started());
    score.start(distance, {2.0f, -2.0f});
    drive(score, distance, {2.0f, -2.0f}, {2.0f, 24.0f}, true);
    // A turn of two quarter circles and a straight across to the line 8 m over.
    const float r = 3.0f;
    glm::vec2 at{2.0f, 24.0f};
    for (int s = 1; s <= 20; ++s) {
        const float a = 3.14159265f * 0.5f * static_cast<float>(s) / 20.0f;
        const glm::vec2 next{2.0f + r - r * std::cos(a), 24.0f + r * std::sin(a)};
        drive(score, distance, at, next, true);
        at = next;
    }
    drive(score, distance, at, {7.0f, 27.0f}, true);
    at = {7.0f, 27.0f};
    for (int s = 1; s <= 20; ++s) {
        const float a = 3.14159265f * 0.5f * static_cast<float>(s) / 20.0f;
        const glm::vec2 next{7.0f + r * std::sin(a), 24.0f + r * std::cos(a)};
        drive(score, distance, at, next, true);
        at = next;
    }
    drive(score, distance, {10.0f, 24.0f}, {10.0f, -2.0f}, true);
    score.finish();
    drive(score, distance, {10.0f, -2.0f}, {10.0f, -40.0f}, true); // after the finish
    EXPECT_EQ(score.passes(), 2);
    EXPECT_EQ(score.swept(), 24);
    const float turn = 3.14159265f * r + 2.0f;
    EXPECT_NEAR(score.driven_m(), 52.0f + turn, 0.5f);
    // What is not a straight run of a pass is turning (a metre or two of each pass's ends
    // curve in with the turn).
    EXPECT_NEAR(score.turn_m(), turn, 3.0f);
    EXPECT_EQ(score.percent(), 100); // under par: at most 100
}

TEST(RouteScore, ScoresParOverDrivenTimesTheShareSwept)
{
    struct Case {
        float par;
        float driven;
        int swept_lines; ///< of the 4 patch lines along z, how many the implement sweeps
        int percent;
    };
    const Case cases[] = {
        {30.0f, 30.0f, 4, 100}, {30.0f, 60.0f, 4, 50}, {30.0f, 30.0f, 2, 50}, {30.0f, 0.0f, 4, 0}};
    for (const Case& c : cases) {
        hud::RouteScore score;
        score.reset(centres(), 1.0f, c.par, 2, 24);
        float distance = 0.0f;
        score.start(0.0f, {0.0f, 0.0f});
        // One run per line swept, then the rest of the distance off the field.
        for (int line = 0; line < c.swept_lines; ++line) {
            const float x = 4.0f * static_cast<float>(line);
            score.step(distance, {x, 0.0f}, true, {x, 0.0f});
            for (float z = 0.0f; z <= 20.0f; z += 0.5f) {
                score.step(distance, {x, z}, true, {x, z});
            }
        }
        score.step(c.driven, {100.0f, 100.0f}, false, {100.0f, 100.0f});
        EXPECT_EQ(score.percent(), c.percent) << c.par << " " << c.driven << " " << c.swept_lines;
    }
}

TEST(RouteScore, ALongTrackIsThinnedIntoItsRoom)
{
    hud::RouteScore score;
    score.reset(centres(), 3.8f, 100.0f, 2, 24, 16);
    float distance = 0.0f;
    score.start(0.0f, {0.0f, 0.0f});
    drive(score, distance, {0.0f, 0.0f}, {0.0f, 200.0f}, true);
    const auto& track = score.track();
    ASSERT_LE(track.size(), 16u);
    ASSERT_GE(track.size(), 8u);
    EXPECT_EQ(track.front(), glm::vec2(0.0f, 0.0f));
    EXPECT_NEAR(track.back().y, 200.0f, 17.0f);
    for (size_t i = 1; i < track.size(); ++i) {
        EXPECT_GT(track[i].y, track[i - 1].y);
    }
}

TEST(FieldGuide, TheReadoutPointsBackToTheLine)
{
    struct Case {
        float across;
        const char* shown;
    };
    const Case cases[] = {{0.0f, "0.0 m"},     {0.04f, "0.0 m"},   {-0.049f, "0.0 m"},
                          {0.06f, "< 0.1 m"},  {0.44f, "< 0.4 m"}, {-1.26f, "1.3 m >"},
                          {12.0f, "< 12.0 m"}, {-0.3f, "0.3 m >"}};
    for (const Case& c : cases) {
        char buf[16];
        hud::FieldGuide::format_offset(c.across, buf, sizeof buf);
        EXPECT_EQ(std::string(buf), c.shown) << c.across;
    }
}

TEST(FieldGuide, OnByDefaultInTheFirstTwoFieldLevelsOfEachCrop)
{
    for (int level = 0; level < 25; ++level) {
        EXPECT_EQ(hud::FieldGuide::default_on(level), level % 5 < 2) << level;
    }
}

} // namespace
