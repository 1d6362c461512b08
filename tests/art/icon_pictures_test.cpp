/*
 * Reads generated pictures back pixel by pixel to check the icon badges and the crop pictures.
 * Both tests begin with the size and the clear corners, then ask whether enough of the picture
 * stands out from its ground, and last whether different subjects look different. Badges are
 * compared by their raw pixels, crops by the average colour of their middle, so for crops a few
 * changed pixels are not enough.
 */
#include "art/icon_pictures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/render/font.hpp"
#include "platform/render/texture.hpp"

namespace {

using hm::Color;

/// Pixels drawn in the ink (white) rather than the badge (red).
int inked(const hm::Texture& t)
{
    // The alpha test drops the clear corners. The badge's green and blue, 64 and 52 of 255, are
    // about 0.25 and 0.20, far below 0.8, so only white or nearly white pixels count.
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
    // Integer division makes the bound 204 of the 4096 pixels, about one in twenty.
    EXPECT_GT(inked(*off), 64 * 64 / 20);
    EXPECT_NE(on->pixels, off->pixels);
}

TEST(CropPicture, EachCropIsDrawnOnItsBadgeAndNoTwoLookAlike)
{
    const Color cream = Color::rgb8(250, 244, 226);
    const char* const names[] = {"crop-wheat", "crop-sunflower", "crop-corn", "crop-rice",
                                 "crop-cotton"};
    std::vector<Color> means;
    for (int mode = 0; mode < 5; ++mode) {
        const auto p = art::crop_picture(mode, 96);
        ASSERT_EQ(p->width, 96);
        EXPECT_EQ(p->name, names[mode]);
        EXPECT_EQ(p->pixel(0, 0).a, 0.0f) << names[mode] << ": round, clear in the corners";
        EXPECT_EQ(art::crop_picture(mode, 96), p) << "drawn once per crop and size";
        // The crop covers a good share of the badge's middle, in colours of its own.
        int crop = 0, total = 0;
        Color sum(0.0f, 0.0f, 0.0f, 0.0f);
        for (int y = 24; y < 72; ++y) {
            for (int x = 24; x < 72; ++x) {
                const Color c = p->pixel(x, y);
                // Summed over the three channels: 0.06 in each gives 0.18 and counts as crop, 0.04
                // in each gives 0.12 and counts as bare cream.
                const float off =
                    std::abs(c.r - cream.r) + std::abs(c.g - cream.g) + std::abs(c.b - cream.b);
                crop += off > 0.15f;
                ++total;
                sum = Color(sum.r + c.r, sum.g + c.g, sum.b + c.b, 0.0f);
            }
        }
        // The window is 48 by 48, so total is 2304 and more than 288 pixels must differ from
        // cream.
        EXPECT_GT(crop, total / 8) << names[mode];
        means.push_back(Color(sum.r / total, sum.g / total, sum.b / total));
    }
    for (size_t a = 0; a < means.size(); ++a) {
        for (size_t b = a + 1; b < means.size(); ++b) {
            const float d = std::abs(means[a].r - means[b].r) + std::abs(means[a].g - means[b].g) +
                            std::abs(means[a].b - means[b].b);
            EXPECT_GT(d, 0.03f) << names[a] << " and " << names[b] << " look alike";
        }
    }
}

} // namespace
