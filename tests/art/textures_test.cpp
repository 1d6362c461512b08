/*
 * Calls each of the six field texture makers twice to see that both calls hand out one object,
 * then scans the texture row by row, comparing the left edge with the right edge and with the
 * middle column.
 */
#include "art/textures.hpp"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "support/test_world.hpp"

namespace {

using hm::Color;

TEST(Texture, FieldTexturesAreSharedTileableAndNotFlat)
{
    for (auto make : {art::textures::soil, art::textures::crop_rows, art::textures::grass,
                      art::textures::water, art::textures::stubble, art::textures::cotton}) {
        auto t = make();
        ASSERT_EQ(t->width, 128);
        EXPECT_EQ(t.get(), make().get()) << t->name;
        // Some variety, and opposite edges close in colour so the tile repeats without a seam.
        float spread = 0.0f;
        float seam = 0.0f;
        for (int y = 0; y < t->height; ++y) {
            const Color a = t->pixel(0, y);
            const Color b = t->pixel(t->width - 1, y);
            seam = std::max(seam, std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b));
            const Color m = t->pixel(t->width / 2, y);
            // A texture of one colour would leave this at 0. Each row adds up its three channel
            // differences, so 0.1, 0.05 and 0.02 count as 0.17, and the largest row wins.
            spread =
                std::max(spread, std::abs(m.r - a.r) + std::abs(m.g - a.g) + std::abs(m.b - a.b));
        }
        EXPECT_GT(spread, 0.05f) << t->name;
        EXPECT_LT(seam, 0.6f) << t->name;
    }
}

} // namespace
