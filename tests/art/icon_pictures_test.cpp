#include "art/icon_pictures.hpp"

#include <gtest/gtest.h>

#include "platform/render/font.hpp"
#include "platform/render/texture.hpp"

namespace {

using hm::Color;

/// Pixels drawn in the ink (white) rather than the badge (red).
int inked(const hm::Texture& t)
{
    int n = 0;
    for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x) {
            const Color c = t.pixel(x, y);
            n += c.a > 0.9f && c.g > 0.8f && c.b > 0.8f ? 1 : 0;
        }
    }
    return n;
}

TEST(IconBadge, DrawsThePictogramOnARoundBadgeAndTwoIconsDiffer)
{
    ASSERT_TRUE(hm::Font::icon_font().loaded()) << "the icon font is a package of the game";
    const Color red = Color::rgb8(190, 64, 52);
    const auto on = art::icon_badge(hm::Icon::SoundOn, 64, red, Color::white());
    const auto off = art::icon_badge(hm::Icon::SoundOff, 64, red, Color::white());
    ASSERT_EQ(on->width, 64);
    ASSERT_EQ(on->height, 64);
    // Round: the corners are clear, the rim is the badge's colour.
    EXPECT_LT(on->pixel(0, 0).a, 0.01f);
    EXPECT_LT(on->pixel(63, 63).a, 0.01f);
    const Color rim = on->pixel(32, 2);
    EXPECT_NEAR(rim.r, red.r, 0.02f);
    EXPECT_NEAR(rim.g, red.g, 0.02f);
    // The pictogram covers a fair part of the badge, and the two pictures are not the same.
    EXPECT_GT(inked(*on), 64 * 64 / 20);
    EXPECT_GT(inked(*off), 64 * 64 / 20);
    EXPECT_NE(on->pixels, off->pixels);
}

} // namespace
