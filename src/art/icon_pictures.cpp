#include "art/icon_pictures.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/render/font.hpp"
#include "platform/render/texture.hpp"
#include "platform/render/ui_draw_list.hpp"

namespace art {

std::shared_ptr<hm::Texture> icon_badge(hm::Icon icon, int size, hm::Color badge, hm::Color ink)
{
    auto picture = std::make_shared<hm::Texture>(size, size);
    picture->repeat = false;
    const float centre = (static_cast<float>(size) - 1.0f) * 0.5f;
    const float radius = static_cast<float>(size) * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float d =
                std::hypot(static_cast<float>(x) - centre, static_cast<float>(y) - centre);
            // One pixel of soft edge, so the disc is round at any size it is drawn.
            const float cover = std::clamp(radius - d, 0.0f, 1.0f);
            picture->set_pixel(x, y, badge.with_alpha(badge.a * cover));
        }
    }

    // The pictogram at two thirds of the badge, centred, laid out by the text path itself.
    const hm::Font& font = hm::Font::icon_font();
    hm::UiText glyph;
    glyph.text = hm::icon_text(icon);
    glyph.size = std::round(static_cast<float>(size) * 0.66f);
    glyph.rect = {0.0f, 0.0f, static_cast<float>(size), static_cast<float>(size)};
    glyph.align = 4; // middle centre
    glyph.wrap = false;
    glyph.icon = true;
    const std::vector<hm::PlacedGlyph> placed = font.layout(glyph);
    const std::vector<uint8_t>& atlas = font.atlas();
    const int atlas_size = font.atlas_size();
    for (const hm::PlacedGlyph& g : placed) {
        const int w = static_cast<int>(std::lround(g.rect.z));
        const int h = static_cast<int>(std::lround(g.rect.w));
        for (int gy = 0; gy < h; ++gy) {
            for (int gx = 0; gx < w; ++gx) {
                const int x = static_cast<int>(std::lround(g.rect.x)) + gx;
                const int y = static_cast<int>(std::lround(g.rect.y)) + gy;
                if (x < 0 || y < 0 || x >= size || y >= size) {
                    continue;
                }
                // The glyph is rasterised at this size: one atlas texel per pixel.
                const float u = g.uv.x + (g.uv.z - g.uv.x) * (static_cast<float>(gx) + 0.5f) /
                                             static_cast<float>(w);
                const float v = g.uv.y + (g.uv.w - g.uv.y) * (static_cast<float>(gy) + 0.5f) /
                                             static_cast<float>(h);
                const int ax = std::clamp(static_cast<int>(u * static_cast<float>(atlas_size)), 0,
                                          atlas_size - 1);
                const int ay = std::clamp(static_cast<int>(v * static_cast<float>(atlas_size)), 0,
                                          font.atlas_rows() - 1);
                const float a =
                    static_cast<float>(atlas[static_cast<size_t>(ay * atlas_size + ax)]) / 255.0f *
                    ink.a;
                // The ink over the badge (straight alpha, as the textures hold it).
                const hm::Color under = picture->pixel(x, y);
                const float keep = under.a * (1.0f - a);
                const float out = a + keep;
                if (out <= 0.0f) {
                    continue;
                }
                picture->set_pixel(x, y,
                                   hm::Color((ink.r * a + under.r * keep) / out,
                                             (ink.g * a + under.g * keep) / out,
                                             (ink.b * a + under.b * keep) / out, out));
            }
        }
    }
    picture->mark_modified();
    return picture;
}

namespace {

/// Fills a square picture from shade(u, v) over -1..1 each way (v down), four samples a pixel
/// so every edge is smooth; shade returns clear outside the shape.
std::shared_ptr<hm::Texture> sampled(int size, const std::function<hm::Color(float, float)>& shade)
{
    auto picture = std::make_shared<hm::Texture>(size, size);
    picture->repeat = false;
    const float n = static_cast<float>(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
            for (int s = 0; s < 4; ++s) {
                const float u =
                    (static_cast<float>(x) + 0.25f + 0.5f * static_cast<float>(s % 2)) / n * 2.0f -
                    1.0f;
                const float v =
                    (static_cast<float>(y) + 0.25f + 0.5f * static_cast<float>(s / 2)) / n * 2.0f -
                    1.0f;
                const hm::Color c = shade(u, v);
                r += c.r * c.a;
                g += c.g * c.a;
                b += c.b * c.a;
                a += c.a;
            }
            picture->set_pixel(
                x, y, a > 0.0f ? hm::Color(r / a, g / a, b / a, a * 0.25f) : hm::Color::clear());
        }
    }
    picture->mark_modified();
    return picture;
}

hm::Color mix(hm::Color a, hm::Color b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return hm::Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                     a.a + (b.a - a.a) * t);
}

} // namespace

std::shared_ptr<hm::Texture> reward_coin(int size)
{
    const hm::Color rim = hm::Color::rgb8(176, 112, 18);
    const hm::Color dark = hm::Color::rgb8(214, 150, 30);
    const hm::Color light = hm::Color::rgb8(255, 214, 92);
    return sampled(size, [=](float u, float v) {
        const float d = std::hypot(u, v);
        if (d > 0.96f) {
            return hm::Color::clear();
        }
        if (d > 0.82f) {
            return rim;
        }
        // Lit from the top left; an engraved ring and a shine across the upper face.
        hm::Color face = mix(light, dark, (u + v) * 0.35f + 0.5f);
        if (std::abs(d - 0.62f) < 0.045f) {
            face = mix(face, rim, 0.7f);
        }
        const float shine = std::hypot(u + 0.3f, v + 0.38f);
        if (shine < 0.3f && d < 0.58f) {
            face = mix(face, hm::Color::white(), (0.3f - shine) * 2.2f);
        }
        return face;
    });
}

std::shared_ptr<hm::Texture> reward_gem(int size)
{
    const hm::Color edge = hm::Color::rgb8(24, 70, 150);
    const hm::Color deep = hm::Color::rgb8(40, 120, 210);
    const hm::Color mid = hm::Color::rgb8(90, 185, 245);
    const hm::Color pale = hm::Color::rgb8(190, 240, 255);
    // The crown from y = -0.55 (its table) to the girdle at -0.15, the pavilion down to its
    // point at 0.85.
    return sampled(size, [=](float u, float v) {
        constexpr float top = -0.55f, girdle = -0.15f, point = 0.85f;
        if (v < top || v > point) {
            return hm::Color::clear();
        }
        const float half = v < girdle ? 0.55f + (v - top) / (girdle - top) * 0.4f
                                      : 0.95f * (point - v) / (point - girdle);
        const float au = std::abs(u);
        if (au > half) {
            return hm::Color::clear();
        }
        if (au > half - 0.06f) {
            return edge;
        }
        if (v < girdle) {
            // The table in the middle, the crown's side facets darker towards the right.
            if (au < 0.3f && v < girdle - 0.06f) {
                return mix(pale, mid, (v - top) * 2.0f);
            }
            return u < 0.0f ? mid : deep;
        }
        // The pavilion's three facets meeting at the point.
        const float across = u / std::max(half, 1e-3f);
        if (std::abs(across) < 0.34f) {
            return mix(mid, deep, (v - girdle) * 0.9f);
        }
        return across < 0.0f ? mix(pale, mid, 0.45f) : mix(deep, edge, 0.4f);
    });
}

} // namespace art
