#include "art/icon_pictures.hpp"

#include <algorithm>
#include <cmath>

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

} // namespace art
