#include "platform/render/font.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.hpp"
#include "platform/render/ui_draw_list.hpp"
#include "platform/ui/icons.hpp"

namespace hm {
namespace {

TEST(Font, DejaVuSansIsFoundAndMeasures)
{
    Font& f = Font::default_font();
    ASSERT_TRUE(f.loaded()) << f.path();
    EXPECT_NE(f.path().string().find("DejaVuSans"), std::string::npos);
    EXPECT_EQ(f.measure("", 20.0f), glm::vec2(0.0f));
    const glm::vec2 one = f.measure("Harvest", 20.0f);
    EXPECT_GT(one.x, 40.0f);
    EXPECT_LT(one.x, 120.0f);
    EXPECT_EQ(one.y, f.line_height(20.0f));
    // Twice the size, about twice the width; a longer word is wider; two lines twice as high.
    EXPECT_NEAR(f.measure("Harvest", 40.0f).x / one.x, 2.0f, 0.15f);
    EXPECT_GT(f.measure("Harvests", 20.0f).x, one.x);
    const glm::vec2 two = f.measure("Harvest\nField", 20.0f);
    EXPECT_EQ(two.x, one.x);
    EXPECT_EQ(two.y, 2.0f * f.line_height(20.0f));
    // Non-ASCII and broken UTF-8 measure without harm.
    EXPECT_GT(f.measure("Grüße €", 20.0f).x, 0.0f);
    EXPECT_GT(f.measure(std::string("a\xE2\x82", 3), 20.0f).x, 0.0f);
}

TEST(Font, EveryIconHasAGlyphInTheIconFont)
{
    // A code point the font lacks lays out as nothing; every icon the game names must come out
    // as one glyph of about the asked size.
    Font& f = Font::icon_font();
    ASSERT_TRUE(f.loaded()) << f.path();
    for (int i = 0; i <= static_cast<int>(Icon::Home); ++i) {
        const auto icon = static_cast<Icon>(i);
        UiText t;
        t.text = icon_text(icon);
        t.rect = {0, 0, 100, 100};
        t.size = 48.0f;
        t.wrap = false;
        const auto glyphs = f.layout(t);
        ASSERT_EQ(glyphs.size(), 1u) << i;
        EXPECT_GT(std::max(glyphs[0].rect.z, glyphs[0].rect.w), 24.0f) << i;
        EXPECT_GT(std::min(glyphs[0].rect.z, glyphs[0].rect.w), 12.0f) << i;
    }
    EXPECT_NE(icon_text(Icon::Coin), icon_text(Icon::Star));
}

TEST(Font, AFamilyThatIsNotInstalledIsNamedInTheLog)
{
    // The lookup gives an empty path; the log says which family and style it looked for.
    const auto file = Font::find_file("Harrowmere Missing Face", "Regular");
    ASSERT_TRUE(file.empty()) << file;
    log().clear();
    Font f(file, "\"Harrowmere Missing Face\" (Regular)");
    EXPECT_FALSE(f.loaded());
    ASSERT_EQ(log().lines().size(), 1u);
    EXPECT_EQ(log().lines().front(), "Font: the family \"Harrowmere Missing Face\" (Regular) was "
                                     "not found; text in it will not show");
}

TEST(Font, WrapBreaksAtSpacesToFit)
{
    Font& f = Font::default_font();
    ASSERT_TRUE(f.loaded());
    const float width = f.measure("plough the", 16.0f).x + 1.0f;
    const auto lines = f.wrap("plough the north field", 16.0f, width);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "plough the");
    EXPECT_EQ(lines[1], "north field");
    // A word longer than the line stays whole on its own line.
    EXPECT_EQ(f.wrap("a combine-harvester", 16.0f, 10.0f),
              (std::vector<std::string>{"a", "combine-harvester"}));
    EXPECT_EQ(f.wrap("no wrap", 16.0f, 0.0f).size(), 1u);
}

TEST(Font, LayoutFollowsAlignment)
{
    Font& f = Font::default_font();
    ASSERT_TRUE(f.loaded());
    UiText t;
    t.text = "Go";
    t.rect = {100, 50, 300, 100};
    t.size = 24.0f;
    auto extent = [&](int align) {
        t.align = align;
        glm::vec4 e{1e9f, 1e9f, -1e9f, -1e9f};
        for (const PlacedGlyph& g : f.layout(t)) {
            e.x = std::min(e.x, g.rect.x);
            e.y = std::min(e.y, g.rect.y);
            e.z = std::max(e.z, g.rect.x + g.rect.z);
            e.w = std::max(e.w, g.rect.y + g.rect.w);
        }
        return e;
    };
    const glm::vec4 ul = extent(kUpperLeft);
    const glm::vec4 mc = extent(kMiddleCenter);
    const glm::vec4 lr = extent(kLowerRight);
    EXPECT_NEAR(ul.x, 100.0f, 3.0f);
    EXPECT_GE(ul.y, 50.0f);
    EXPECT_LT(ul.y, 60.0f);
    EXPECT_NEAR((mc.x + mc.z) * 0.5f, 250.0f, 3.0f);
    EXPECT_NEAR((mc.y + mc.w) * 0.5f, 100.0f, 6.0f);
    EXPECT_NEAR(lr.z, 400.0f, 3.0f);
    EXPECT_LE(lr.w, 150.0f);
    EXPECT_GT(lr.w, 140.0f);
    // Glyph uvs lie in the atlas, which holds their coverage.
    for (const PlacedGlyph& g : f.layout(t)) {
        EXPECT_GT(g.uv.z, g.uv.x);
        EXPECT_LE(g.uv.z, 1.0f);
    }
}

TEST(Font, AtlasRowsGrowAsGlyphsFillThemAndKeepWhatTheyHold)
{
    Font f(Font::default_font().path());
    ASSERT_TRUE(f.loaded());
    const int first_rows = f.atlas_rows();
    EXPECT_LT(first_rows, f.atlas_size());
    UiText t;
    t.text = "Wg";
    t.size = 16.0f;
    t.rect = {0.0f, 0.0f, 400.0f, 200.0f};
    t.wrap = false;
    const PlacedGlyph early = f.layout(t).front();
    auto coverage = [&f](const PlacedGlyph& g) {
        // The glyph's texels, read where its uv says, plus the empty row under it.
        std::vector<uint8_t> texels;
        const int x0 = static_cast<int>(std::lround(g.uv.x * f.atlas_size()));
        const int x1 = static_cast<int>(std::lround(g.uv.z * f.atlas_size()));
        const int y0 = static_cast<int>(std::lround(g.uv.y * f.atlas_size()));
        const int y1 = static_cast<int>(std::lround(g.uv.w * f.atlas_size()));
        EXPECT_LT(y1, f.atlas_rows()) << "the row under a glyph is held";
        for (int y = y0; y <= std::min(y1, f.atlas_rows() - 1); ++y) {
            for (int x = x0; x < x1; ++x) {
                texels.push_back(f.atlas()[static_cast<size_t>(y * f.atlas_size() + x)]);
            }
        }
        return texels;
    };
    const std::vector<uint8_t> before = coverage(early);
    EXPECT_GT(*std::max_element(before.begin(), before.end()), 0);
    EXPECT_EQ(before.back(), 0);

    // Many sizes of the alphabet fill shelf after shelf: the rows double, never past the square.
    t.text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::vector<PlacedGlyph> last;
    for (int size = 10; size <= 30; size += 2) {
        t.size = static_cast<float>(size);
        last = f.layout(t);
    }
    const int rows = f.atlas_rows();
    EXPECT_GT(rows, first_rows);
    EXPECT_LE(rows, f.atlas_size());
    EXPECT_EQ(rows & (rows - 1), 0) << "a power of two, so scaling v is exact";
    EXPECT_EQ(f.atlas().size(), static_cast<size_t>(rows) * f.atlas_size());
    EXPECT_EQ(coverage(early), before);
    for (const PlacedGlyph& g : last) {
        coverage(g);
    }
}

// The layout cache keeps its texts and glyphs in arenas it starts again when full: whatever it
// hands back is the layout made from nothing, for texts that grow, shrink, come back and
// overflow the arenas many times over.
TEST(Font, CachedLayoutsAreAlwaysTheLayoutFromNothing)
{
    Font f(Font::default_font().path());
    ASSERT_TRUE(f.loaded());
    auto same = [&f](const UiText& t) {
        const std::span<const PlacedGlyph> cached = f.layout_cached(t);
        const std::vector<PlacedGlyph> fresh = f.layout(t);
        return std::equal(cached.begin(), cached.end(), fresh.begin(), fresh.end(),
                          [](const PlacedGlyph& a, const PlacedGlyph& b) {
                              return a.rect == b.rect && a.uv == b.uv;
                          });
    };
    UiText t;
    t.size = 14.0f;
    t.rect = {0.0f, 0.0f, 4000.0f, 400.0f};
    t.wrap = false;
    int checked = 0;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 900; ++i) {
            // Lengths from 1 to about 200 characters, so slots both keep and outgrow their room.
            t.text = std::to_string(i) + std::string(static_cast<size_t>((i * 37 + round) % 200),
                                                     static_cast<char>('a' + i % 26));
            ASSERT_TRUE(same(t)) << "round " << round << " text " << i;
            if (i % 7 == 0) {
                t.text = "Timer " + std::to_string(i % 60);
                ASSERT_TRUE(same(t)) << "a short text between, round " << round;
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, 2700);
}

TEST(Font, MissingFileMeasuresEmpty)
{
    Font f("/nonexistent/font.ttf");
    EXPECT_FALSE(f.loaded());
    EXPECT_EQ(f.measure("text", 20.0f), glm::vec2(0.0f));
    UiText t;
    t.text = "text";
    EXPECT_TRUE(f.layout(t).empty());
}

} // namespace
} // namespace hm
