/*
 * Draws small square textures in code, pixel by pixel: pictograms on a disc, rewards, crops and
 * the layers of a clock. The pictogram badge composites glyph coverage from the font atlas over a
 * disc. The other pictures go through one sampler, which calls a shading function at points of a
 * -1..1 square and averages the answers, so a shape is written as distance tests on a point. The
 * crops add a layer to this: painters write to a shared ink record, where the last hit wins. Crop
 * pictures are cached under a lock, while the others are drawn afresh on every call and belong to
 * the caller.
 */
#include "art/icon_pictures.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "platform/render/font.hpp"
#include "platform/render/texture.hpp"
#include "platform/render/ui_draw_list.hpp"

namespace art {

// Works in two passes over one texture: the disc first, then the glyph blended onto what the disc
// left there. If the layout places no glyph, the second pass does nothing and the plain disc is
// returned.
std::shared_ptr<hm::Texture> icon_badge(hm::Icon icon, int size, hm::Color badge, hm::Color ink)
{
    auto picture = std::make_shared<hm::Texture>(size, size);
    picture->repeat = false;
    // Pixels are measured by their integer index, so the middle lies half a pixel before size / 2.
    // At size 64 the centre is 31.5 and the radius 32: pixel (0, 31) is about 31.5 away and gets a
    // cover near 0.5, while a corner is about 44.5 away and gets 0.
    const float centre = (static_cast<float>(size) - 1.0f) * 0.5f;
    const float radius = static_cast<float>(size) * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float d =
                std::hypot(static_cast<float>(x) - centre, static_cast<float>(y) - centre);
            // One pixel of soft edge, so the disc is round at any size it is drawn.
            const float cover = std::clamp(radius - d, 0.0f, 1.0f);
            // Only alpha falls off at the edge. The colour stays at full strength, as straight
            // alpha needs, so the rim does not darken.
            picture->set_pixel(x, y, badge.with_alpha(badge.a * cover));
        }
    }

    // The pictogram at two thirds of the badge, centred, laid out by the text path itself.
    const hm::Font& font = hm::Font::icon_font();
    hm::UiText glyph;
    glyph.text = hm::icon_text(icon);
    // Rounded to a whole number of pixels, e.g. 64 gives 42.24 and so 42, to suit the one texel
    // per pixel sampling below.
    glyph.size = std::round(static_cast<float>(size) * 0.66f);
    glyph.rect = {0.0f, 0.0f, static_cast<float>(size), static_cast<float>(size)};
    glyph.align = 4; // middle centre
    glyph.wrap = false;
    glyph.icon = true;
    const std::vector<hm::PlacedGlyph> placed = font.layout(glyph);
    const std::vector<uint8_t>& atlas = font.atlas();
    const int atlas_size = font.atlas_size();
    for (const hm::PlacedGlyph& g : placed) {
        // The z and w of the rectangle are used as width and height. If either rounds to 0 the
        // loops below do not run, so the divisions by w and h cannot meet a zero.
        const int w = static_cast<int>(std::lround(g.rect.z));
        const int h = static_cast<int>(std::lround(g.rect.w));
        for (int gy = 0; gy < h; ++gy) {
            for (int gx = 0; gx < w; ++gx) {
                const int x = static_cast<int>(std::lround(g.rect.x)) + gx;
                const int y = static_cast<int>(std::lround(g.rect.y)) + gy;
                // A glyph's box may reach past the picture, so those pixels are dropped one by one
                // and the rest of the glyph is still drawn.
                if (x < 0 || y < 0 || x >= size || y >= size) {
                    continue;
                }
                // The glyph is rasterised at this size: one atlas texel per pixel.
                const float u = g.uv.x + (g.uv.z - g.uv.x) * (static_cast<float>(gx) + 0.5f) /
                                             static_cast<float>(w);
                // The half added to gy, as to gx above, aims at the middle of a texel. With h = 10
                // the samples lie at 0.05, 0.15 up to 0.95 of the glyph's span, so rounding does
                // not tip them into a neighbouring texel.
                const float v = g.uv.y + (g.uv.w - g.uv.y) * (static_cast<float>(gy) + 0.5f) /
                                             static_cast<float>(h);
                // The cast truncates to a texel index, and the clamp catches a coordinate of
                // exactly 1, which would otherwise land one past the last column.
                const int ax = std::clamp(static_cast<int>(u * static_cast<float>(atlas_size)), 0,
                                          atlas_size - 1);
                const int ay = std::clamp(static_cast<int>(v * static_cast<float>(atlas_size)), 0,
                                          font.atlas_rows() - 1);
                // The atlas is read as one byte of coverage per texel, row after row, atlas_size
                // to a row. Scaling by the ink's own alpha lets a translucent ink show the badge
                // through.
                const float a =
                    static_cast<float>(atlas[static_cast<size_t>(ay * atlas_size + ax)]) / 255.0f *
                    ink.a;
                // The ink over the badge (straight alpha, as the textures hold it).
                const hm::Color under = picture->pixel(x, y);
                // The share of the badge still visible under the ink. On the soft edge, with
                // under.a = 0.5 and a = 0.5, keep is 0.25 and out is 0.75, so the ink makes up two
                // thirds of the resulting colour.
                const float keep = under.a * (1.0f - a);
                const float out = a + keep;
                // Both layers are clear here. Skipping the pixel avoids a division by zero and
                // leaves what the disc pass wrote.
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
                // The low bit of s picks the left or right sample and s / 2 the upper or lower
                // one, at a quarter and three quarters of the pixel. With size 2, x = 0 gives u =
                // -0.75 and -0.25, and x = 1 gives 0.25 and 0.75. The samples therefore stay
                // strictly inside -1..1.
                const float u =
                    (static_cast<float>(x) + 0.25f + 0.5f * static_cast<float>(s % 2)) / n * 2.0f -
                    1.0f;
                const float v =
                    (static_cast<float>(y) + 0.25f + 0.5f * static_cast<float>(s / 2)) / n * 2.0f -
                    1.0f;
                // Colours are summed weighted by their alpha, so a clear sample adds nothing to
                // the hue, whatever colour it carries.
                const hm::Color c = shade(u, v);
                r += c.r * c.a;
                g += c.g * c.a;
                b += c.b * c.a;
                a += c.a;
            }
            // Dividing by the summed alpha brings the colour back to straight alpha. One opaque
            // sample out of four gives that sample's exact colour at alpha 0.25, not a darkened
            // one. With no coverage at all the division would be by zero, hence the clear case.
            picture->set_pixel(
                x, y, a > 0.0f ? hm::Color(r / a, g / a, b / a, a * 0.25f) : hm::Color::clear());
        }
    }
    picture->mark_modified();
    return picture;
}

hm::Color mix(hm::Color a, hm::Color b, float t)
{
    // Callers pass gradients that may run outside 0..1. Without the clamp the blend would
    // overshoot both end colours.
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
    // The tests run from the outside in, and each return settles the sample. On the face, v grows
    // downwards, so u + v is smallest at the top left: at u = v = -0.58 the blend factor is about
    // 0.09, close to the light colour, and at the opposite point about 0.91, close to the dark
    // one.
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
        // The ring is a band 0.09 wide, from 0.575 to 0.665 out. Blending by 0.7 rather than
        // replacing the colour lets the face's gradient show through it.
        if (std::abs(d - 0.62f) < 0.045f) {
            face = mix(face, rim, 0.7f);
        }
        const float shine = std::hypot(u + 0.3f, v + 0.38f);
        // The spot would reach to about 0.78 from the coin's centre, so the limit on d cuts it off
        // at the engraved ring. Its strength falls from 0.66 in its middle to 0 at its edge, which
        // leaves no visible border.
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
        // Half the gem's width at this height: 0.55 at the table, 0.95 at the girdle, then down to
        // 0 at the point. Both branches give 0.95 at the girdle, so the outline has no step there.
        // At v = 0.35, halfway down the pavilion, it is 0.475.
        const float half = v < girdle ? 0.55f + (v - top) / (girdle - top) * 0.4f
                                      : 0.95f * (point - v) / (point - girdle);
        const float au = std::abs(u);
        if (au > half) {
            return hm::Color::clear();
        }
        // The outline is measured sideways, so the flat top gets none. Close to the point, where
        // half drops below 0.06, the whole width becomes edge colour.
        if (au > half - 0.06f) {
            return edge;
        }
        if (v < girdle) {
            // The table in the middle, the crown's side facets darker towards the right.
            if (au < 0.3f && v < girdle - 0.06f) {
                return mix(pale, mid, (v - top) * 2.0f);
            }
            // Also reached by the strip of 0.06 just above the girdle, which closes the table off
            // from below.
            return u < 0.0f ? mid : deep;
        }
        // The pavilion's three facets meeting at the point.
        const float across = u / std::max(half, 1e-3f);
        // The facet limit is a share of the width at this height, not a fixed distance, so the
        // facets narrow together and meet at the point. At v = 0.35 the middle one spans about
        // 0.16 to either side.
        if (std::abs(across) < 0.34f) {
            return mix(mid, deep, (v - girdle) * 0.9f);
        }
        return across < 0.0f ? mix(pale, mid, 0.45f) : mix(deep, edge, 0.4f);
    });
}

namespace {

// Projects p onto the line and clamps to the ends, so a stroke tested as distance < w has rounded
// caps and is 2w thick. The small floor on the divisor covers a segment of zero length, which then
// acts as the point a.
float segment_distance(glm::vec2 p, glm::vec2 a, glm::vec2 b)
{
    const glm::vec2 ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
    return glm::length(p - (a + ab * t));
}

/// Inside an ellipse of radii `r` at `c`, its long axis along `dir` (a unit vector).
bool in_ellipse(glm::vec2 p, glm::vec2 c, glm::vec2 dir, glm::vec2 r)
{
    const glm::vec2 d = p - c;
    // Dividing each component by its radius turns the ellipse into a unit circle, so both radii
    // must be non-zero. r.x belongs to the axis along dir and r.y to the one across it.
    const float along = glm::dot(d, dir) / r.x;
    const float across = (d.x * -dir.y + d.y * dir.x) / r.y;
    return along * along + across * across <= 1.0f;
}

// The colour of one sample while a crop is painted. Each put that hits replaces the colour before
// it, so the order of calls is the stacking order and moving a call changes what covers what.
struct Ink {
    hm::Color colour;
    bool hit = false;
    void put(bool inside, hm::Color c)
    {
        if (inside) {
            colour = c;
            hit = true;
        }
    }
};

const hm::Color kStem = hm::Color::rgb8(70, 120, 40);
const hm::Color kLeaf = hm::Color::rgb8(60, 140, 50);

void wheat(Ink& ink, glm::vec2 p)
{
    const hm::Color straw = hm::Color::rgb8(196, 150, 50);
    const hm::Color grain = hm::Color::rgb8(222, 170, 50);
    const hm::Color grain_dark = hm::Color::rgb8(160, 110, 30);
    for (float lean : {-0.32f, 0.0f, 0.32f}) {
        const glm::vec2 base{0.0f, 0.85f};
        // v points down, so -1 is up. The three stalks share one foot and fan out by their lean.
        const glm::vec2 dir = glm::normalize(glm::vec2(lean, -1.0f));
        ink.put(segment_distance(p, base, base + dir * 1.05f) < 0.035f, straw);
        // Kernels in two rows up the ear, each with its awn.
        for (int k = 0; k < 6; ++k) {
            // Runs from 0.55 to 0.975 of the stalk's length, so the last pair of kernels starts
            // just below its tip.
            const float t = 0.55f + 0.085f * static_cast<float>(k);
            for (float side : {-1.0f, 1.0f}) {
                const glm::vec2 normal{-dir.y * side, dir.x * side};
                const glm::vec2 c = base + dir * (t * 1.05f) + normal * 0.06f;
                const glm::vec2 tilt = glm::normalize(dir + normal * 0.6f);
                // Drawn before the kernel, which then covers the awn's root.
                ink.put(segment_distance(p, c, c + tilt * 0.2f) < 0.008f, grain_dark);
                if (in_ellipse(p, c, tilt, {0.075f, 0.045f})) {
                    // The light ellipse is smaller and shifted towards the stalk, so the dark one
                    // shows round it as an outline that is heavier on the outer side.
                    ink.put(true, in_ellipse(p, c - normal * 0.015f, tilt, {0.06f, 0.025f})
                                      ? grain
                                      : grain_dark);
                }
            }
        }
    }
}

void sunflower(Ink& ink, glm::vec2 p)
{
    ink.put(segment_distance(p, {0.0f, 0.95f}, {0.0f, -0.1f}) < 0.05f, kStem);
    ink.put(in_ellipse(p, {-0.28f, 0.55f}, glm::normalize(glm::vec2(1.0f, 0.55f)), {0.26f, 0.1f}),
            kLeaf);
    ink.put(in_ellipse(p, {0.28f, 0.42f}, glm::normalize(glm::vec2(1.0f, -0.55f)), {0.26f, 0.1f}),
            kLeaf);
    const glm::vec2 head{0.0f, -0.22f};
    const glm::vec2 d = p - head;
    const float r = glm::length(d);
    const float a = std::atan2(d.y, d.x);
    // The absolute cosine of 6.5 times the angle peaks 13 times in a full turn, giving 13 petals
    // that reach from 0.4 to 0.64. Because that is a whole number of petals, the edge joins up
    // where atan2 jumps from pi to -pi. The power below 1 makes the petals blunter.
    const float petal = 0.4f + 0.24f * std::pow(std::abs(std::cos(a * 6.5f)), 0.6f);
    ink.put(r < petal,
            r < petal - 0.08f ? hm::Color::rgb8(252, 206, 30) : hm::Color::rgb8(222, 160, 20));
    // The disc is smaller than the shortest petal radius less its outline (0.32), so it is ringed
    // by yellow all the way round. Inside it, d + 1 is positive, which keeps the casts and the
    // remainder of the lattice from misbehaving around zero.
    if (r < 0.3f) {
        // Seeds in a lattice, darker to the rim.
        const bool seed =
            (static_cast<int>((d.x + 1.0f) * 22.0f) + static_cast<int>((d.y + 1.0f) * 22.0f)) % 2 ==
            0;
        ink.put(true, seed ? hm::Color::rgb8(90, 55, 25) : hm::Color::rgb8(120, 75, 35));
    }
}

void corn(Ink& ink, glm::vec2 p)
{
    ink.put(segment_distance(p, {0.0f, 0.95f}, {0.0f, 0.55f}) < 0.06f, kStem);
    // The husk opening round the cob from below.
    ink.put(in_ellipse(p, {-0.2f, 0.2f}, glm::normalize(glm::vec2(0.35f, -1.0f)), {0.62f, 0.16f}),
            kLeaf);
    ink.put(in_ellipse(p, {0.2f, 0.2f}, glm::normalize(glm::vec2(-0.35f, -1.0f)), {0.62f, 0.16f}),
            hm::Color::rgb8(90, 165, 60));
    const glm::vec2 cob{0.0f, -0.15f};
    // Comes after both husk leaves so that the cob lies over them.
    if (in_ellipse(p, cob, {0.0f, -1.0f}, {0.62f, 0.22f})) {
        // Kernels in rows: a light face, a darker gap between them.
        const float row = std::fmod((p.x - cob.x + 1.0f) * 16.0f, 1.0f);
        // The inner fmod has a period of two strips, so every other strip is shifted by half a
        // kernel, like bricks. At p.x = 0 it gives 0 and shifts; at p.x = 0.0625 it gives 0.5 and
        // does not.
        const float col = std::fmod((p.y + 1.0f) * 14.0f +
                                        (std::fmod((p.x + 1.0f) * 8.0f, 1.0f) < 0.5f ? 0.5f : 0.0f),
                                    1.0f);
        const bool gap = row < 0.18f || col < 0.16f;
        ink.put(true, gap ? hm::Color::rgb8(200, 140, 20) : hm::Color::rgb8(250, 206, 60));
    }
    // The strands start inside the cob's tip and are drawn after it, so no gap shows between them.
    for (float x : {-0.05f, 0.03f, 0.1f}) {
        ink.put(segment_distance(p, {0.02f, -0.74f}, {x * 3.0f, -0.92f}) < 0.018f,
                hm::Color::rgb8(170, 110, 50)); // the silk
    }
}

void rice(Ink& ink, glm::vec2 p)
{
    const hm::Color grain = hm::Color::rgb8(226, 196, 100);
    const hm::Color husk = hm::Color::rgb8(176, 140, 60);
    for (int s = 0; s < 3; ++s) {
        const float x0 = -0.35f + 0.3f * static_cast<float>(s);
        // The curve of one stalk for t from 0 to 1. The cubic term overtakes the linear one near t
        // = 0.83, so y rises from 0.92 to about 0.06 and then sinks to 0.12 at the end, which
        // makes the head droop.
        auto at = [x0, s](float t) {
            // Up from the ground, bowing over to the right as the grains weigh it down.
            const float bow = 0.55f + 0.1f * static_cast<float>(s);
            return glm::vec2(x0 + bow * t * t, 0.92f - 1.55f * t + 0.75f * t * t * t);
        };
        glm::vec2 prev = at(0.0f);
        for (int i = 1; i <= 20; ++i) {
            const glm::vec2 next = at(static_cast<float>(i) / 20.0f);
            // The curve is drawn as 20 short strokes whose round caps hide the joints. The first
            // ten, up to t = 0.5, are green, and the part that carries the grains is husk
            // coloured.
            ink.put(segment_distance(p, prev, next) < 0.028f, i < 11 ? kStem : husk);
            prev = next;
        }
        for (int k = 0; k < 7; ++k) {
            const float t = 0.6f + 0.065f * static_cast<float>(k);
            const glm::vec2 c = at(t);
            // The direction is taken from a point slightly further along the curve, so the grains
            // follow the bend instead of all pointing one way.
            const glm::vec2 dir = glm::normalize(at(t + 0.02f) - c);
            for (float side : {-1.0f, 1.0f}) {
                const glm::vec2 normal{-dir.y * side, dir.x * side};
                ink.put(in_ellipse(p, c + normal * 0.05f, glm::normalize(dir + normal * 0.8f),
                                   {0.06f, 0.032f}),
                        k % 2 ? grain : husk);
            }
        }
    }
    ink.put(in_ellipse(p, {-0.45f, 0.55f}, glm::normalize(glm::vec2(0.4f, -1.0f)), {0.4f, 0.05f}),
            kLeaf);
}

void cotton(Ink& ink, glm::vec2 p)
{
    ink.put(segment_distance(p, {0.05f, 0.95f}, {0.0f, 0.3f}) < 0.05f,
            hm::Color::rgb8(110, 75, 45));
    // The bracts under the boll: five dark points.
    const glm::vec2 centre{0.0f, -0.05f};
    const glm::vec2 d = p - centre;
    const float a = std::atan2(d.y, d.x);
    // The radius swings between 0.3 and 0.7 five times round. The puffs drawn afterwards hide the
    // middle, and the tips show between them.
    ink.put(glm::length(d) < 0.5f + 0.2f * std::cos(a * 5.0f), hm::Color::rgb8(100, 70, 40));
    const glm::vec2 puffs[] = {
        {0.0f, -0.32f}, {-0.3f, -0.12f}, {0.3f, -0.12f}, {-0.18f, 0.18f}, {0.18f, 0.18f}};
    for (const glm::vec2& c : puffs) {
        const float r = glm::length(p - c);
        if (r < 0.24f) {
            // Lit from the top left, so each lock of lint stands out from its neighbours.
            const float light =
                glm::dot(glm::normalize(p - c + glm::vec2(1e-4f)), glm::vec2(-0.6f, -0.8f)) *
                (r / 0.24f);
            // The light direction has unit length, so light runs from -1 to 1, scaled by the
            // distance from the puff's middle. The blend is 0.55 in the middle, 1.0 on the edge
            // facing the light and 0.1 on the far edge. The tiny offset in the normalize keeps the
            // exact centre from dividing by zero.
            ink.put(true,
                    mix(hm::Color::rgb8(200, 200, 196), hm::Color::white(), 0.55f + 0.45f * light));
        }
    }
}

} // namespace

namespace {

std::shared_ptr<hm::Texture> draw_crop(int mode, int size)
{
    const hm::Color badge = hm::Color::rgb8(250, 244, 226);
    const hm::Color rim = hm::Color::rgb8(120, 90, 50);
    // Needed before the switch and the name lookup: mode indexes kNames below, whose order must
    // match the cases.
    mode = std::clamp(mode, 0, 4);
    auto picture = sampled(size, [=](float u, float v) {
        const float d = std::hypot(u, v);
        if (d > 0.98f) {
            return hm::Color::clear();
        }
        if (d > 0.9f) {
            return rim;
        }
        // Starts from the badge colour, so a sample that no shape hits shows the badge.
        Ink ink{badge};
        // Samples at d above 0.9 have already returned, so p reaches at most 0.855 from the
        // centre. Stems that start at 0.92 or 0.95 therefore run in under the rim rather than
        // ending in view.
        const glm::vec2 p{u * 0.95f, v * 0.95f}; // the crop filling the badge to its rim
        switch (mode) {
        case 0:
            wheat(ink, p);
            break;
        case 1:
            sunflower(ink, p);
            break;
        case 2:
            corn(ink, p);
            break;
        case 3:
            rice(ink, p);
            break;
        default:
            cotton(ink, p);
            break;
        }
        return ink.colour;
    });
    static const char* const kNames[] = {"crop-wheat", "crop-sunflower", "crop-corn", "crop-rice",
                                         "crop-cotton"};
    picture->name = kNames[mode]; // scenarios and --list-ui name pictures
    return picture;
}

} // namespace

// Callers asking for the same crop and size receive the same texture, so a change made through one
// pointer shows for all of them. The map holds its own reference and nothing removes entries, so a
// picture stays in memory until the program ends.
std::shared_ptr<hm::Texture> crop_picture(int mode, int size)
{
    // Drawn once per crop and size: a selection screen shows each crop six times.
    static std::mutex lock;
    static std::map<std::pair<int, int>, std::shared_ptr<hm::Texture>> made;
    // Clamped before the key is built, so that out-of-range modes share the entry of the nearest
    // crop instead of adding copies.
    mode = std::clamp(mode, 0, 4);
    // Held through the drawing as well, so two threads asking for the same picture cannot both
    // draw it. The price is that a request for any other crop waits too.
    const std::lock_guard<std::mutex> hold(lock);
    std::shared_ptr<hm::Texture>& slot = made[{mode, size}];
    if (!slot) {
        // Should the drawing throw, the slot stays null and the next call tries again.
        slot = draw_crop(mode, size);
    }
    return slot;
}

namespace {

// The dial's radius in the picture's -1..1 square; the bells stand above it.
constexpr float kDial = 0.8f;

} // namespace

std::shared_ptr<hm::Texture> clock_face(int size)
{
    const hm::Color rim = hm::Color::rgb8(120, 40, 30);
    const hm::Color dial = hm::Color::rgb8(250, 244, 226);
    const hm::Color mark = hm::Color::rgb8(60, 50, 40);
    auto picture = sampled(size, [=](float u, float v) {
        const float d = std::hypot(u, v + 0.1f);
        // Two bells over the dial and the feet under it: read as a clock at a glance.
        for (float side : {-1.0f, 1.0f}) {
            // The limit on d keeps the bells behind the dial: they overlap only the outer 0.05 of
            // its rim, which has the same colour. Bells and feet must be tested before the clear
            // return below, since they lie largely outside the dial.
            if (std::hypot(u - side * 0.52f, v + 0.78f) < 0.22f && d > kDial - 0.05f) {
                return rim;
            }
            if (segment_distance({u, v}, {side * 0.45f, 0.6f}, {side * 0.62f, 0.92f}) < 0.06f) {
                return rim;
            }
        }
        if (d > kDial) {
            return hm::Color::clear();
        }
        if (d > kDial - 0.1f) {
            return rim;
        }
        const float a = std::atan2(v + 0.1f, u);
        // The signed angle to the nearest multiple of 30 degrees, made positive. Multiplied by d
        // in the next test it becomes a length, so the marks keep an even width of about 0.06
        // instead of widening outwards. At a = 0.55 and d = 0.65 it gives about 0.017, which is on
        // a mark.
        const float hour = std::abs(std::remainder(a, 3.14159265f / 6.0f));
        if (d > kDial - 0.24f && hour * d < 0.03f) {
            return mark;
        }
        return dial;
    });
    picture->name = "clock-face";
    return picture;
}

std::shared_ptr<hm::Texture> clock_fill(int size)
{
    auto picture = sampled(size, [](float u, float v) {
        // The same centre and radius as the inside of the rim in clock_face. The two must change
        // together, or the fill would spill onto the rim or leave a gap.
        return std::hypot(u, v + 0.1f) < kDial - 0.1f ? hm::Color::white() : hm::Color::clear();
    });
    picture->name = "clock-fill";
    return picture;
}

std::shared_ptr<hm::Texture> clock_hands(int size)
{
    const hm::Color ink = hm::Color::rgb8(40, 30, 25);
    auto picture = sampled(size, [=](float u, float v) {
        // Shifted like the dial, so that the origin is the point the hands turn about.
        const glm::vec2 p{u, v + 0.1f};
        // Ten to two: the hands out of the fill's way at the top.
        const bool hour = segment_distance(p, {0.0f, 0.0f}, {-0.3f, -0.2f}) < 0.055f;
        const bool minute = segment_distance(p, {0.0f, 0.0f}, {0.36f, -0.42f}) < 0.04f;
        // The small disc at the origin covers the joint of the two hands as a hub.
        if (glm::length(p) < 0.08f || hour || minute) {
            return ink;
        }
        return hm::Color::clear();
    });
    picture->name = "clock-hands";
    return picture;
}

} // namespace art
