/*
 * Checks what a material answers about its offset, lighting and blending, and how textures are
 * filled, read and found by name. Materials come from a shader name or a colour, and both are
 * asked for the result rather than for how it was reached. Textures are filled by a function of x
 * and y, then read back pixel by pixel. The lookup test depends on order: recipes are registered
 * first, then fetched by name, with a counter and the world's log showing what happened.
 */
#include "platform/render/material.hpp"

#include <gtest/gtest.h>

#include "platform/render/texture.hpp"
#include "support/test_world.hpp"

namespace hm {
namespace {

TEST(Material, MainTexOffsetScrollsAndOtherPropertiesAreIgnored)
{
    test::TestWorld world;
    auto m = Material::from_shader("Standard");
    EXPECT_EQ(m->shader_name(), "Standard");
    EXPECT_EQ(m->texture_offset("_MainTex"), glm::vec2(0.0f));
    m->set_texture_offset("_MainTex", {0.25f, -1.5f});
    EXPECT_EQ(m->texture_offset("_MainTex"), glm::vec2(0.25f, -1.5f));
    EXPECT_EQ(m->main_texture_offset(), glm::vec2(0.25f, -1.5f));
    // Just the main texture has an offset to keep: this write is dropped, so the name reads back
    // as zero and the main offset stays as it was.
    m->set_texture_offset("_BumpMap", {9.0f, 9.0f});
    EXPECT_EQ(m->texture_offset("_BumpMap"), glm::vec2(0.0f));
    EXPECT_EQ(m->texture_offset("_MainTex"), glm::vec2(0.25f, -1.5f));
    // A copy carries the offset but scrolls on its own.
    auto copy = m->clone();
    copy->set_texture_offset("_MainTex", {1.0f, 1.0f});
    EXPECT_EQ(m->texture_offset("_MainTex"), glm::vec2(0.25f, -1.5f));
}

TEST(Material, ShaderNamesDecideLightingAndBlending)
{
    test::TestWorld world;
    struct Case {
        const char* name;
        const char* expect_shader;
        bool unlit, transparent;
    };
    // The last case is a shader name that is not known: it falls back to "Standard" and is lit and
    // opaque like it.
    for (const Case& c : {Case{"Standard", "Standard", false, false},
                          Case{"Unlit/Color", "Unlit/Color", true, false},
                          Case{"Legacy Shaders/Transparent/Diffuse",
                               "Legacy Shaders/Transparent/Diffuse", false, true},
                          Case{"Custom/Wobble", "Standard", false, false}}) {
        auto m = Material::from_shader(c.name);
        EXPECT_EQ(m->shader_name(), c.expect_shader) << c.name;
        EXPECT_EQ(m->unlit(), c.unlit) << c.name;
        EXPECT_EQ(m->transparent(), c.transparent) << c.name;
    }
    // Transparency can come from the colour alone: an alpha of 0.5 is enough, with no shader name
    // given.
    auto faded = Material::colored(Color(1, 1, 1, 0.5f));
    EXPECT_TRUE(faded->transparent());
}

TEST(Texture, MakeSolidAndPixelAccess)
{
    auto t = Texture::make(4, 2, [](int x, int y) { return Color::rgb8(x * 60, y * 200, 0); });
    EXPECT_EQ(t->width, 4);
    EXPECT_EQ(t->height, 2);
    // Four bytes a pixel: 4 * 2 * 4 = 32.
    EXPECT_EQ(t->pixels.size(), 32u);
    EXPECT_EQ(t->pixel(3, 1), Color::rgb8(180, 200, 0));
    EXPECT_EQ(t->pixel(4, 0), Color::clear()); // outside reads clear, writing outside is ignored
    t->set_pixel(-1, 0, Color::white());
    EXPECT_EQ(Texture::solid(Color::red())->pixel(0, 0), Color::red());
}

TEST(Texture, RecipesAreMadeOnceSharedAndNamedAndAnUnknownNameIsLogged)
{
    hm::test::TestWorld world; // the log
    int made = 0;
    textures::add_recipe("test_stripes", [&made] {
        ++made;
        return Texture::make(4, 4,
                             [](int x, int) { return x % 2 ? Color::white() : Color::black(); });
    });
    textures::add_recipe("test_stripes", [] { return Texture::solid(Color::red()); });
    EXPECT_TRUE(world.log().contains(
        "Textures: \"test_stripes\" is registered already; the first recipe stays"));
    auto t = textures::get("test_stripes");
    ASSERT_NE(t, nullptr);
    // Both lookups give the same object, so a caller that edits its pixels edits them for whoever
    // else fetched that name.
    EXPECT_EQ(t.get(), textures::get("test_stripes").get());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(t->name, "test_stripes");
    EXPECT_EQ(t->pixel(1, 0), Color::white()) << "the first recipe stays";
    EXPECT_EQ(textures::get("no_such_texture"), nullptr);
    EXPECT_TRUE(world.log().contains("Textures: no texture named \"no_such_texture\""));
}

TEST(Texture, Checkerboard)
{
    auto c = textures::checker(Color::black(), Color::white(), 2, 4);
    EXPECT_EQ(c->pixel(0, 0), Color::black());
    // Squares are 2 pixels wide, so x = 2 starts the second square and changes colour; at (2, 2)
    // both axes have moved one square and the colour is the first again.
    EXPECT_EQ(c->pixel(2, 0), Color::white());
    EXPECT_EQ(c->pixel(2, 2), Color::black());
}

} // namespace
} // namespace hm
