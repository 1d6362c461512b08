/*
 * Paints six field textures pixel by pixel. Each maker passes Texture::make a lambda that blends
 * two base colours by fractal noise, then lays a detail over them from a per-pixel hash, a wave or
 * a second noise. The lambdas capture nothing and work from x and y alone. The getters register
 * the recipes before asking the registry for one by name, so the string in a getter must match the
 * one in register_textures.
 */
#include "art/textures.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace art::textures {

namespace {

using hm::Color;
using hm::texture_noise::fbm;
using hm::texture_noise::hash01;
using hm::texture_noise::noise;

constexpr int kSize = 128;

// Samples at the pixel's centre, for x and y alike: 0 gives about 0.004 and 127 about 0.996, so
// neither 0 nor 1 is reached.
float u_of(int x)
{
    return (static_cast<float>(x) + 0.5f) / static_cast<float>(kSize);
}

// Blends alpha too. t is not clamped: 0 gives a, 1 gives b, and values outside that range
// overshoot.
hm::Color mix(hm::Color a, hm::Color b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

std::shared_ptr<hm::Texture> make_soil()
{
    return hm::Texture::make(kSize, kSize, [](int x, int y) -> hm::Color {
        const float n = fbm(u_of(x), u_of(y), 4, 11);
        const float grit = hash01(x, y, 3);
        Color c = mix(hm::Color::rgb8(92, 64, 42), hm::Color::rgb8(128, 92, 60), n);
        // A hard threshold keeps the grit as single dark specks; other pixels keep c unchanged.
        return mix(c, hm::Color::rgb8(70, 48, 32), grit > 0.93f ? 0.6f : 0.0f);
    });
}

std::shared_ptr<hm::Texture> make_crop_rows()
{
    // Four furrows across the tile with green rows between them.
    return hm::Texture::make(kSize, kSize, [](int x, int y) -> hm::Color {
        const float u = u_of(x);
        // Four whole periods, so the left and right edges meet in phase; row peaks at u = 0, 0.25,
        // 0.5 and 0.75.
        const float row = 0.5f + 0.5f * std::cos(u * 4.0f * 6.2831853f);
        const float n = fbm(u, u_of(y), 8, 21);
        Color earth = mix(hm::Color::rgb8(96, 68, 44), hm::Color::rgb8(120, 86, 56), n);
        Color leaf = mix(hm::Color::rgb8(58, 120, 40), hm::Color::rgb8(92, 156, 54), n);
        // Ramps from bare earth at row 0.45 to full leaf at 0.7; row 0.5 gives 0.2.
        const float t = std::clamp((row - 0.45f) * 4.0f, 0.0f, 1.0f);
        return mix(earth, leaf, t * (0.7f + 0.3f * n));
    });
}

std::shared_ptr<hm::Texture> make_grass()
{
    return hm::Texture::make(kSize, kSize, [](int x, int y) -> hm::Color {
        const float n = fbm(u_of(x), u_of(y), 4, 31);
        const float blade = hash01(x, y, 7);
        Color c = mix(hm::Color::rgb8(70, 128, 50), hm::Color::rgb8(104, 160, 64), n);
        return mix(c, hm::Color::rgb8(130, 180, 80), blade > 0.9f ? 0.5f : 0.0f);
    });
}

std::shared_ptr<hm::Texture> make_water()
{
    return hm::Texture::make(kSize, kSize, [](int x, int y) -> hm::Color {
        const float n = fbm(u_of(x), u_of(y), 4, 41);
        // Six whole waves down the tile; the noise shifts their phase, which bends the crests.
        const float ripple = 0.5f + 0.5f * std::sin((u_of(y) + n * 0.3f) * 6.2831853f * 6.0f);
        Color c = mix(hm::Color::rgb8(36, 92, 150), hm::Color::rgb8(64, 130, 190), n);
        // The eighth power narrows the highlights: ripple 0.9 blends about 0.22, ripple 0.5 only
        // 0.002.
        return mix(c, hm::Color::rgb8(150, 200, 235), std::pow(ripple, 8.0f) * 0.5f)
            .with_alpha(0.85f);
    });
}

std::shared_ptr<hm::Texture> make_stubble()
{
    return hm::Texture::make(kSize, kSize, [](int x, int y) -> hm::Color {
        const float n = fbm(u_of(x), u_of(y), 8, 51);
        // Integer division gives each 2 x 3 pixel block one hash, so stalks are larger than
        // single-pixel specks.
        const bool stalk = hash01(x / 2, y / 3, 9) > 0.8f;
        Color c = mix(hm::Color::rgb8(150, 124, 70), hm::Color::rgb8(184, 156, 92), n);
        return stalk ? mix(c, hm::Color::rgb8(214, 190, 120), 0.6f) : c;
    });
}

std::shared_ptr<hm::Texture> make_cotton()
{
    return hm::Texture::make(kSize, kSize, [](int x, int y) -> hm::Color {
        const float n = fbm(u_of(x), u_of(y), 8, 61);
        const float boll = noise(u_of(x), u_of(y), 16, 63);
        Color c = mix(hm::Color::rgb8(66, 104, 48), hm::Color::rgb8(90, 130, 60), n);
        // Soft-edged bolls: noise 0.6 gives none, 0.7 half, 0.8 and above full white.
        const float t = std::clamp((boll - 0.6f) * 5.0f, 0.0f, 1.0f);
        return mix(c, hm::Color::rgb8(244, 242, 236), t);
    });
}

} // namespace

void register_textures()
{
    static std::once_flag once;
    // Concurrent first callers wait here until all six recipes are in, so no getter looks up a
    // name too early.
    std::call_once(once, [] {
        hm::textures::add_recipe("soil", make_soil);
        hm::textures::add_recipe("crop_rows", make_crop_rows);
        hm::textures::add_recipe("grass", make_grass);
        hm::textures::add_recipe("water", make_water);
        hm::textures::add_recipe("stubble", make_stubble);
        hm::textures::add_recipe("cotton", make_cotton);
    });
}

std::shared_ptr<hm::Texture> soil()
{
    register_textures();
    return hm::textures::get("soil");
}

std::shared_ptr<hm::Texture> crop_rows()
{
    register_textures();
    return hm::textures::get("crop_rows");
}

std::shared_ptr<hm::Texture> grass()
{
    register_textures();
    return hm::textures::get("grass");
}

std::shared_ptr<hm::Texture> water()
{
    register_textures();
    return hm::textures::get("water");
}

std::shared_ptr<hm::Texture> stubble()
{
    register_textures();
    return hm::textures::get("stubble");
}

std::shared_ptr<hm::Texture> cotton()
{
    register_textures();
    return hm::textures::get("cotton");
}

} // namespace art::textures
