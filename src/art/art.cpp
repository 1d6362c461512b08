/*
 * Builds the scenery, cargo, crop and marker models and their materials from code. A mesh function
 * fills a shapes::Builder with coloured boxes, cylinders and spheres and returns what done()
 * gives; a textured material pairs a texture with a tint and a repeat scale through textured().
 * Fixed results sit in function-local statics made on the first call, crop_far() keeps an array
 * with one slot per crop mode, and tree() and fence() go through shapes::shared_model. The others,
 * such as gate_rail(), silo(), crop(), seeded() and water(), build on every call, so a caller that
 * needs one often should keep the pointer. Changing a cached object changes it for all who hold
 * it.
 */
#include "art/art.hpp"

#include <array>
#include <cmath>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "art/shape_builder.hpp"
#include "art/textures.hpp"
#include "platform/core/checked_cast.hpp"

namespace art {

using glm::vec3;
using hm::Color;
using hm::Mesh;
using hm::MeshPart;

namespace {

using shapes::Builder;
using shapes::kDark;
using shapes::kSteel;
using shapes::kStraw;
using shapes::kTimber;
using shapes::kWood;

const Color kBurlap = Color::rgb8(196, 170, 120);

std::shared_ptr<hm::Texture> hatch_texture()
{
    static auto tex = hm::Texture::make(64, 64, [](int x, int y) {
        // Diagonal stripes, 3 texels in every 16. The period divides the 64-texel side, so a
        // stripe leaving one edge meets its continuation on the opposite edge when the texture
        // repeats: x = 63 gives remainder 15 in row 0, and x = 64 would give 0, as x = 0 does.
        const bool line = ((x + y) % 16) < 3;
        const float n = 0.9f + 0.1f * std::sin(static_cast<float>(x * 7 + y * 13));
        return line ? Color(0.86f * n, 0.78f * n, 0.55f * n) : Color(0.42f * n, 0.3f * n, 0.2f * n);
    });
    tex->name = "hatch"; // scenarios and --list-ui name pictures
    return tex;
}

std::shared_ptr<hm::Texture> furrows_texture()
{
    // Turned soil: hard-edged dark furrows and lit ridges, darker overall than the untouched
    // soil, so a ploughed patch reads by pattern and brightness, not only by colour.
    static auto tex = hm::Texture::make(64, 64, [](int x, int y) {
        // Depends on x alone, so furrows run straight along y: four dark texels, then four lit
        // ones, eight pairs across the texture. Keep the period a divisor of 64 or the rows will
        // break where the texture repeats.
        const bool furrow = (x % 8) < 4;
        // The remainder runs from 0 to 4, so the grain adds 0 to 0.03 to each channel; x = 1, y =
        // 0 gives 7 % 5 = 2 and so 0.015. That is small beside the gap of 0.23 in red between
        // furrow and ridge, so the grain can't blur the pattern.
        const float grain = 0.03f * static_cast<float>((x * 7 + y * 13) % 5) / 4.0f;
        return furrow ? Color(0.11f + grain, 0.075f + grain, 0.05f + grain)
                      : Color(0.34f + grain, 0.24f + grain, 0.16f + grain);
    });
    return tex;
}

std::shared_ptr<hm::Texture> road_texture()
{
    static auto tex = hm::Texture::make(64, 64, [](int x, int y) {
        // The factor stays between 0.7 and 1.0 and scales all three channels alike, so the road
        // varies in brightness but keeps one hue.
        const float n = 0.85f + 0.15f * std::sin(static_cast<float>(x * x + y * 3) * 0.37f);
        return Color(0.55f * n, 0.48f * n, 0.38f * n);
    });
    return tex;
}

// Holds no cache of its own: functions that want one shared material keep the result in a static,
// while seeded() and water() call it each time. The texture is shared by pointer in both cases.
std::shared_ptr<hm::Material> textured(std::shared_ptr<hm::Texture> tex, glm::vec2 scale,
                                       Color tint = Color::white())
{
    auto m = hm::Material::from_shader("Standard");
    m->main_texture = std::move(tex);
    m->color = tint;
    m->set_texture_scale("_MainTex", scale);
    return m;
}

} // namespace

std::shared_ptr<Mesh> gate_post()
{
    static auto m = [] {
        Builder b;
        b.box({0, 1.5f, 0}, {0.34f, 3.0f, 0.34f}, kTimber);
        b.box({0, 3.08f, 0}, {0.44f, 0.16f, 0.44f}, kWood);         // cap
        // The band is 0.02 wider than the post, so it stands 0.01 proud on each side; at equal
        // widths the faces would coincide and flicker.
        b.box({0, 2.3f, 0}, {0.36f, 0.22f, 0.36f}, Color::white()); // reflector band
        b.box({0, 0.12f, 0}, {0.5f, 0.24f, 0.5f}, kSteel);          // foot
        return b.done();
    }();
    return m;
}

std::shared_ptr<Mesh> gate_rail(Color paint)
{
    Builder b;
    // With posts 7 apart and 0.34 thick, their outer faces lie at 3.67 from the middle; this rail
    // reaches 3.65, so it spans both posts without sticking out.
    b.box({0, 3.0f, 0}, {7.3f, 0.22f, 0.22f}, kTimber);
    b.box({0, 2.45f, 0}, {7.0f, 0.14f, 0.14f}, kTimber);
    // Braces from the posts to the rail, as a farm gate's frame.
    b.box({-3.0f, 2.72f, 0}, {0.12f, 0.8f, 0.12f}, kWood, {0, 0, 45});
    b.box({3.0f, 2.72f, 0}, {0.12f, 0.8f, 0.12f}, kWood, {0, 0, -45});
    b.box({0, 3.55f, 0}, {2.6f, 0.8f, 0.08f}, paint); // the board over the gap
    // Larger than the painted board but thinner, 0.06 against 0.08. The paint therefore stays in
    // front on both faces, and white shows only as a border, 0.1 at the sides and 0.05 above and
    // below.
    b.box({0, 3.55f, 0}, {2.8f, 0.9f, 0.06f}, Color::white());
    for (int i = 0; i < 7; ++i) {
        const float x = -3.0f + 1.0f * static_cast<float>(i);
        b.box({x, 2.72f, 0}, {0.34f, 0.42f, 0.04f}, i % 2 ? Color::white() : paint,
              {0, 0, 45}); // pennants hanging off the lower rail
    }
    return b.done();
}

std::shared_ptr<Mesh> gate_ring(Color paint)
{
    Builder b;
    constexpr int kSegments = 24;
    constexpr float kRadius = 4.5f;
    for (int i = 0; i < kSegments; ++i) {
        // Steps of 15 degrees. The same angle places the dash and turns it, so every dash keeps
        // the attitude of the first, whose 0.9 side lies along the radius. An even segment count
        // is needed for the colours to alternate across the join: dash 23 is white and dash 0 is
        // painted.
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(kSegments);
        b.box({kRadius * std::sin(a), 0.04f, kRadius * std::cos(a)}, {0.3f, 0.06f, 0.9f},
              i % 2 ? Color::white() : paint, {0, glm::degrees(a), 0});
    }
    return b.done();
}

std::shared_ptr<Mesh> bay_pad()
{
    static auto m = [] {
        Builder b;
        b.box({0, 0.02f, 0}, {4.4f, 0.04f, 6.6f}, Color::rgb8(150, 145, 135)); // gravel
        // The scatter is computed, not random, so the pad looks the same on every run. The
        // remainders by 11 and by 17 repeat together only after 187 steps, so no two of the 18
        // stones share a spot. Stone 2 gets 14 % 11 = 3 and 10 % 17 = 10, which puts it at x =
        // -0.76, z = 0.75.
        for (int i = 0; i < 18; ++i) {
            // Stones of a darker grey scattered over it, so it reads as gravel up close.
            const float x = -1.9f + 3.8f * static_cast<float>((i * 7) % 11) / 10.0f;
            const float z = -3.0f + 6.0f * static_cast<float>((i * 5) % 17) / 16.0f;
            // Spans 0.03 to 0.06 in height while the gravel's top is at 0.04, so each stone is
            // partly sunk and doesn't seem to float.
            b.box({x, 0.045f, z}, {0.18f, 0.03f, 0.14f}, Color::rgb8(110, 106, 100),
                  {0, static_cast<float>(i * 37), 0});
        }
        for (float x : {-2.3f, 2.3f}) {
            b.box({x, 0.08f, 0}, {0.2f, 0.16f, 6.8f}, kTimber); // kerbs
        }
        // Only the -Z end gets a cross kerb; the +Z end stays open as the way in.
        b.box({0, 0.08f, -3.4f}, {4.8f, 0.16f, 0.2f}, kTimber);
        return b.done();
    }();
    return m;
}

std::shared_ptr<Mesh> bollard()
{
    static auto m = [] {
        Builder b;
        for (int i = 0; i < 4; ++i) {
            b.cylinder({0, 0.15f + 0.3f * static_cast<float>(i), 0}, 0.12f, 0.3f,
                       i % 2 ? Color::white() : Color::rgb8(250, 200, 30));
        }
        b.sphere({0, 1.22f, 0}, vec3(0.26f), Color::rgb8(230, 70, 40));
        return b.done();
    }();
    return m;
}

std::shared_ptr<Mesh> bay_line(float length)
{
    Builder b;
    // Spans 0.045 to 0.075 in height, just above the 0.04 top of bay_pad(), so the paint doesn't
    // share a plane with the gravel.
    b.box({0, 0.06f, 0}, {0.2f, 0.03f, length}, Color::rgb8(250, 210, 40));
    return b.done();
}

namespace {

/// A wooden crate with slats, `size` wide, its bottom at `p`.
void crate(Builder& b, vec3 p, float size)
{
    b.box(p + vec3(0, size * 0.5f, 0), vec3(size), Color::rgb8(196, 150, 90));
    for (float y : {0.2f, 0.5f, 0.8f}) {
        // Slats are 2% wider than the body, so they stand out on all four sides instead of sharing
        // its faces.
        b.box(p + vec3(0, size * y, 0), {size * 1.02f, size * 0.1f, size * 1.02f}, kWood);
    }
    // The stripe's height follows the crate but its thickness is fixed at 0.02. On a 0.8 crate it
    // spans 0.798 to 0.818, so it rests in the lid; above size 1 its underside would lie clear of
    // the lid.
    b.box(p + vec3(0, size * 1.01f, 0), {size * 0.6f, 0.02f, size * 0.2f},
          Color::rgb8(200, 60, 40)); // the packer's stripe
}

/// A filled sack lying on its side, its bottom at `p`.
void sack(Builder& b, vec3 p, float yaw)
{
    b.sphere(p + vec3(0, 0.28f, 0), {0.75f, 0.5f, 1.1f}, kBurlap);
    b.box(p + vec3(0, 0.3f, 0.5f), {0.25f, 0.2f, 0.2f}, Color::rgb8(160, 130, 80), {0, yaw, 0});
}

/// A pallet, `w` x `d`, 0.15 high.
void pallet(Builder& b, vec3 p, float w, float d)
{
    b.box(p + vec3(0, 0.12f, 0), {w, 0.05f, d}, kTimber);
    for (float x : {-0.4f, 0.0f, 0.4f}) {
        // The runners' places scale with the width, 1.04 either side of the middle on a 2.6
        // pallet, but their thickness does not.
        b.box(p + vec3(x * w, 0.05f, 0), {0.12f, 0.1f, d}, kWood);
    }
}

} // namespace

// The switch has no default, here and in cargo_load() and cargo_drop(): a new Cargo value needs a
// case in all three, or its mesh comes out with nothing added to it.
std::shared_ptr<Mesh> cargo_stack(Cargo cargo)
{
    Builder b;
    switch (cargo) {
    case Cargo::Hay: // round bales, three below and two above
        for (int i = 0; i < 3; ++i) {
            // The quarter turn about Z lays the bale's axis along X. Bales 1.2 long at a spacing
            // of 1.3 leave gaps of 0.1. The upper pair, centred at 1.9, reaches down to 1.2 and so
            // settles 0.2 into the lower row, whose top is at 1.4.
            b.cylinder({-1.3f + 1.3f * static_cast<float>(i), 0.7f, 0}, 0.7f, 1.2f, kStraw,
                       {0, 0, 90});
        }
        for (int i = 0; i < 2; ++i) {
            b.cylinder({-0.65f + 1.3f * static_cast<float>(i), 1.9f, 0}, 0.7f, 1.2f, kStraw,
                       {0, 0, 90});
        }
        break;
    case Cargo::Grain: // sacks on two pallets
        pallet(b, {-0.8f, 0, 0}, 1.4f, 1.4f);
        pallet(b, {0.8f, 0, 0}, 1.4f, 1.4f);
        for (int i = 0; i < 6; ++i) {
            // Odd sacks go to the right pallet and even ones to the left, and i / 2 is an integer
            // division that gives the layer, so each layer has one sack per pallet. The i % 3 term
            // shifts them a little to look hand-stacked. Sack 5 lands at x = 1.0, y = 1.05, z =
            // 0.3.
            const float x = (i % 2 ? 0.8f : -0.8f) + (i % 3 - 1) * 0.2f;
            sack(b, {x, 0.15f + 0.45f * static_cast<float>(i / 2), (i % 3 - 1) * 0.3f},
                 static_cast<float>(i * 40));
        }
        break;
    case Cargo::Crates: // crates on a pallet, two layers
        pallet(b, {0, 0, 0}, 2.6f, 1.4f);
        for (int i = 0; i < 3; ++i) {
            crate(b, {-0.85f + 0.85f * static_cast<float>(i), 0.15f, 0}, 0.8f);
        }
        // The second layer starts at 0.95, the pallet's 0.15 plus one crate of 0.8, and sits over
        // the gaps between the lower crates.
        crate(b, {-0.42f, 0.95f, 0}, 0.8f);
        crate(b, {0.42f, 0.95f, 0}, 0.8f);
        break;
    }
    return b.done();
}

// Unlike the stack and the drop, the load is built around its own middle and reaches below y = 0,
// to -0.57 for hay and -0.5 for crates. Whoever mounts it must place the origin that far above the
// surface that carries it.
std::shared_ptr<Mesh> cargo_load(Cargo cargo)
{
    Builder b;
    switch (cargo) {
    case Cargo::Hay:
        b.cylinder({0, 0, 0}, 0.55f, 1.3f, kStraw, {0, 0, 90});
        b.cylinder({0, 0, 0}, 0.57f, 0.1f, Color::rgb8(190, 160, 80), {0, 0, 90});
        break;
    case Cargo::Grain:
        sack(b, {-0.38f, -0.45f, 0}, 0.0f);
        sack(b, {0.38f, -0.45f, 0}, 30.0f);
        sack(b, {0.0f, -0.05f, 0}, 70.0f);
        break;
    case Cargo::Crates:
        crate(b, {-0.38f, -0.5f, 0}, 0.72f);
        crate(b, {0.38f, -0.5f, 0}, 0.72f);
        // 0.22 is the top of the lower crates, -0.5 + 0.72; change their size and this height must
        // follow.
        crate(b, {0.0f, 0.22f, 0}, 0.62f);
        break;
    }
    return b.done();
}

std::shared_ptr<Mesh> cargo_drop(Cargo cargo)
{
    Builder b;
    switch (cargo) {
    case Cargo::Hay: // a hay rack: a slatted wooden feeder under a little roof
        b.box({0, 0.5f, 0}, {3.0f, 0.2f, 1.4f}, kTimber);
        for (int i = 0; i < 9; ++i) {
            const float x = -1.4f + 0.35f * static_cast<float>(i);
            b.box({x, 1.0f, 0.55f}, {0.08f, 1.0f, 0.08f}, kWood);
            b.box({x, 1.0f, -0.55f}, {0.08f, 1.0f, 0.08f}, kWood);
        }
        for (float x : {-1.5f, 1.5f}) {
            b.box({x, 1.1f, 0}, {0.18f, 2.2f, 1.5f}, kTimber);
        }
        b.box({0, 2.3f, 0}, {3.4f, 0.12f, 1.9f}, Color::rgb8(110, 60, 40), {10, 0, 0});
        // The hay's radius of 0.45 keeps it inside the slats, whose inner faces are at 0.51, and
        // its length of 2.6 keeps it between the end boards.
        b.cylinder({0, 1.0f, 0}, 0.45f, 2.6f, kStraw, {0, 0, 90});
        break;
    case Cargo::Grain: // a grain hopper on legs
        for (float x : {-0.9f, 0.9f}) {
            for (float z : {-0.9f, 0.9f}) {
                b.box({x, 1.0f, z}, {0.15f, 2.0f, 0.15f}, kSteel);
            }
        }
        b.box({0, 2.6f, 0}, {2.2f, 1.2f, 2.2f}, Color::rgb8(200, 205, 210));
        b.box({0, 1.8f, 0}, {1.2f, 0.6f, 1.2f}, Color::rgb8(170, 175, 180));
        b.box({0, 3.25f, 0}, {2.3f, 0.1f, 2.3f}, Color::rgb8(200, 60, 40));
        break;
    case Cargo::Crates: // a market cart with an awning
        b.box({0, 0.9f, 0}, {2.2f, 0.15f, 3.2f}, kTimber);
        for (float x : {-1.05f, 1.05f}) {
            b.box({x, 1.2f, 0}, {0.1f, 0.5f, 3.2f}, kWood);
            // The centre height equals the radius, so the wheel touches the ground. The factor
            // 1.12 moves it out to 1.176, where its inner face at 1.106 just clears the side
            // board's outer face at 1.10.
            b.cylinder({x * 1.12f, 0.55f, 0.6f}, 0.55f, 0.14f, kWood, {0, 0, 90});
            b.cylinder({x * 1.12f, 0.55f, 0.6f}, 0.2f, 0.16f, kDark, {0, 0, 90});
            for (float z : {-1.5f, 1.5f}) {
                b.box({x, 2.0f, z}, {0.1f, 2.2f, 0.1f}, kWood);
            }
        }
        b.box({0, 0.9f, -1.9f}, {0.12f, 0.12f, 1.4f}, kWood); // shafts
        for (int i = 0; i < 6; ++i) {
            // A striped awning over the stall.
            b.box({-0.92f + 0.37f * static_cast<float>(i), 3.15f, 0}, {0.37f, 0.08f, 3.4f},
                  i % 2 ? Color::white() : Color::rgb8(200, 60, 40));
        }
        crate(b, {-0.5f, 0.98f, 0.8f}, 0.6f);
        break;
    }
    return b.done();
}

// A mode out of range takes the nearest end: -1 gives the first colour and 9 the last. crop() and
// crop_far() clamp to the same 0 to 4, so a new mode has to be added to all three, along with the
// sizes of the two arrays.
hm::Color mode_color(int mode)
{
    static const std::array<Color, 5> colors = {
        Color::rgb8(230, 190, 70), Color::rgb8(250, 210, 40), Color::rgb8(120, 190, 60),
        Color::rgb8(140, 200, 170), Color::rgb8(240, 240, 235)};
    return colors[static_cast<size_t>(std::clamp(mode, 0, 4))];
}

// Has the radius, length and axis of bale(), so swapping one for the other doesn't shift the
// outline; only the twine band and the roundness are dropped.
std::shared_ptr<Mesh> bale_far()
{
    static auto m = [] {
        Builder b;
        b.low_cylinder({0, 0, 0}, 0.7f, 1.2f, kStraw, {0, 0, 90});
        return b.done();
    }();
    return m;
}

std::shared_ptr<Mesh> bale()
{
    static auto m = [] {
        Builder b;
        b.cylinder({0, 0, 0}, 0.7f, 1.2f, kStraw, {0, 0, 90});
        b.cylinder({0, 0, 0}, 0.72f, 0.12f, Color::rgb8(190, 160, 80), {0, 0, 90});
        return b.done();
    }();
    return m;
}

namespace {

// The remainder by 3 picks the trunk height and the remainder by 2 the crown, so the shapes repeat
// after six variants. Variant 4 has a 3.1 trunk and a round crown; variant 5 has a 3.6 trunk and a
// conifer's tiers.
std::shared_ptr<Mesh> make_tree(int variant)
{
    Builder b;
    const float h = 2.6f + 0.5f * static_cast<float>(variant % 3);
    b.cylinder({0, h * 0.5f, 0}, 0.3f, h, Color::rgb8(100, 70, 45));
    if (variant % 2 == 0) {
        b.sphere({0, h + 0.9f, 0}, vec3(3.2f, 2.8f, 3.2f), Color::rgb8(60, 130, 50));
        b.sphere({0.6f, h + 1.6f, 0.3f}, vec3(2.0f), Color::rgb8(75, 150, 60));
    } else {
        for (int i = 0; i < 3; ++i) {
            const float y = h * 0.6f + 1.1f * static_cast<float>(i);
            const float r = 2.4f - 0.6f * static_cast<float>(i);
            // Tiers are 1.2 high but only 1.1 apart, so they overlap by 0.1 and leave no gap;
            // their radii shrink from 2.4 to 1.8 to 1.2.
            b.cylinder({0, y, 0}, r, 1.2f, Color::rgb8(40, 105, 60));
        }
    }
    return b.done();
}

} // namespace

std::shared_ptr<Mesh> tree(int variant)
{
    return shapes::shared_model<make_tree>(variant);
}

std::shared_ptr<Mesh> silo()
{
    Builder b;
    b.cylinder({0, 6.0f, 0}, 2.6f, 12.0f, Color::rgb8(200, 205, 210));
    // Centred on the rim at 12, so the lower half is hidden inside the cylinder and the upper half
    // forms a dome up to 13.5. Its width of 5.2 is twice the wall's radius; change them together.
    b.sphere({0, 12.0f, 0}, vec3(5.2f, 3.0f, 5.2f), Color::rgb8(150, 155, 160));
    for (int i = 0; i < 4; ++i) {
        b.cylinder({0, 2.5f + 3.0f * static_cast<float>(i), 0}, 2.65f, 0.15f, kSteel);
    }
    return b.done();
}

namespace {

// The post count is clamped, not the length: a fence of 1250 still spans its full length, but its
// 400 posts stand about 3.13 apart instead of 2.5.
std::shared_ptr<Mesh> make_fence(float length)
{
    Builder b;
    // A post every 2.5 m, and no more than a kilometre's worth of them.
    const int posts = std::clamp(hm::to_int(length / 2.5f) + 1, 2, 400);
    for (int i = 0; i < posts; ++i) {
        // Spreads the posts evenly with one at each end: a length of 10 gives five posts at -5,
        // -2.5, 0, 2.5 and 5. The lower clamp of 2 keeps the divisor posts - 1 from being zero on
        // very short fences.
        const float z =
            -length * 0.5f + length * static_cast<float>(i) / static_cast<float>(posts - 1);
        b.box({0, 0.6f, z}, {0.15f, 1.2f, 0.15f}, kWood);
    }
    b.box({0, 0.9f, 0}, {0.06f, 0.12f, length}, kWood);
    b.box({0, 0.5f, 0}, {0.06f, 0.12f, length}, kWood);
    return b.done();
}

} // namespace

std::shared_ptr<Mesh> fence(float length)
{
    return shapes::shared_model<make_fence>(length);
}

std::shared_ptr<Mesh> marker()
{
    Builder b;
    for (int i = 0; i < 6; ++i) {
        b.cylinder({0, 0.5f + static_cast<float>(i), 0}, 0.18f, 1.0f,
                   i % 2 ? Color::white() : Color::rgb8(230, 70, 40));
    }
    b.box({0.8f, 5.6f, 0}, {1.6f, 1.0f, 0.05f}, Color::rgb8(250, 200, 30));
    b.sphere({0, 6.2f, 0}, vec3(0.5f), Color::rgb8(250, 200, 30));
    return b.done();
}

std::shared_ptr<Mesh> beacon()
{
    Builder b;
    const Color lamp = Color::rgb8(250, 200, 30);
    constexpr int kSegments = 20;
    constexpr float kRadius = 3.2f;
    for (int i = 0; i < kSegments; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(kSegments);
        // Alternating yellow and white dashes: a ring that reads without colour too.
        b.box({kRadius * std::sin(a), 0.08f, kRadius * std::cos(a)}, {0.35f, 0.12f, 0.95f},
              i % 2 ? Color::white() : lamp, {0, glm::degrees(a), 0});
    }
    for (int i = 0; i < 4; ++i) {
        // Four pieces of 1.5 stack to a height of 6.0, where the lamp's lower edge rests, as it is
        // 0.8 across and centred at 6.4.
        b.cylinder({kRadius + 0.4f, 0.75f + 1.5f * static_cast<float>(i), 0}, 0.12f, 1.5f,
                   i % 2 ? Color::white() : Color::rgb8(230, 70, 40));
    }
    b.sphere({kRadius + 0.4f, 6.4f, 0}, vec3(0.8f), lamp);
    return b.done();
}

std::shared_ptr<Mesh> bale_pointer()
{
    Builder b;
    const Color c = Color::rgb8(250, 200, 30);
    b.box({0, 1.0f, 0}, {0.3f, 1.2f, 0.3f}, c);
    b.box({0.2f, 0.35f, 0}, {0.18f, 0.7f, 0.25f}, c, {0, 0, 40});
    b.box({-0.2f, 0.35f, 0}, {0.18f, 0.7f, 0.25f}, c, {0, 0, -40});
    return b.done();
}

std::shared_ptr<Mesh> arrow()
{
    Builder b;
    const Color c = Color::rgb8(250, 200, 30);
    b.box({0, 0, -0.3f}, {0.35f, 0.15f, 1.2f}, c);
    b.box({0.22f, 0, 0.35f}, {0.2f, 0.15f, 0.8f}, c, {0, 40, 0});
    b.box({-0.22f, 0, 0.35f}, {0.2f, 0.15f, 0.8f}, c, {0, -40, 0});
    return b.done();
}

// Builds a new mesh on each call, unlike crop_far(), so a field should fetch it once per mode and
// reuse it.
std::shared_ptr<Mesh> crop(int mode)
{
    Builder b;
    switch (std::clamp(mode, 0, 4)) {
    case 0: // wheat: golden ears
        for (int i = 0; i < 5; ++i) {
            const float x = -0.8f + 0.4f * static_cast<float>(i);
            b.box({x, 0.4f, 0}, {0.05f, 0.8f, 0.05f}, Color::rgb8(190, 160, 70));
            b.box({x, 0.85f, 0}, {0.12f, 0.25f, 0.12f}, Color::rgb8(230, 190, 80));
        }
        break;
    case 1: // sunflower: a stalk and a yellow head
        b.cylinder({0, 0.6f, 0}, 0.06f, 1.2f, Color::rgb8(70, 130, 40));
        // Tipped 80 degrees about X, the disc faces +Z and slightly upwards. The brown centre has
        // the same tilt and sits 0.05 further forward, so it shows in front of the petals.
        b.cylinder({0, 1.25f, 0.05f}, 0.35f, 0.08f, Color::rgb8(250, 200, 30), {80, 0, 0});
        b.cylinder({0, 1.25f, 0.1f}, 0.15f, 0.06f, Color::rgb8(90, 60, 30), {80, 0, 0});
        break;
    case 2: // corn: tall stalks with leaves
        b.box({0, 0.8f, 0}, {0.1f, 1.6f, 0.1f}, Color::rgb8(90, 160, 50));
        b.box({0.25f, 0.9f, 0}, {0.5f, 0.06f, 0.15f}, Color::rgb8(110, 180, 60), {0, 0, 30});
        b.box({-0.25f, 1.2f, 0}, {0.5f, 0.06f, 0.15f}, Color::rgb8(110, 180, 60), {0, 0, -30});
        b.box({0.08f, 1.1f, 0}, {0.12f, 0.3f, 0.12f}, Color::rgb8(240, 210, 90));
        break;
    case 3: // rice: low bright tufts
        for (int i = 0; i < 4; ++i) {
            // The angle steps through -13, -4, 5 and 14 degrees, so the tufts fan out from left to
            // right.
            b.box({-0.6f + 0.4f * static_cast<float>(i), 0.3f, 0}, {0.08f, 0.6f, 0.08f},
                  Color::rgb8(150, 205, 90), {0, 0, static_cast<float>(i * 9 - 13)});
        }
        break;
    default: // cotton: bushes with white bolls, low-poly (a field holds 1,600 of them)
        b.low_sphere({0, 0.5f, 0}, vec3(0.9f, 0.8f, 0.9f), Color::rgb8(70, 110, 50));
        for (int i = 0; i < 4; ++i) {
            const float a = static_cast<float>(i) * 1.57f;
            b.low_sphere({0.3f * std::cos(a), 0.75f, 0.3f * std::sin(a)}, vec3(0.3f),
                         Color::white());
        }
        break;
    }
    return b.done();
}

std::shared_ptr<Mesh> crop_far(int mode)
{
    // The crop's outline in a box or two: at a distance a plant is a few pixels.
    static std::array<std::shared_ptr<Mesh>, 5> made;
    const int m = std::clamp(mode, 0, 4);
    // Each slot is filled the first time its mode is asked for and then returned as it is. The
    // clamp above must come first, since it keeps the index inside the array.
    if (made[static_cast<size_t>(m)]) {
        return made[static_cast<size_t>(m)];
    }
    Builder b;
    switch (m) {
    case 0:
        // One slab in place of five plants: 1.7 wide and 1.0 high, close to the extent of the ears
        // in crop(), so the field keeps its height when the detail changes.
        b.box({0, 0.5f, 0}, {1.7f, 1.0f, 0.12f}, Color::rgb8(215, 178, 76));
        break;
    case 1:
        b.box({0, 0.6f, 0}, {0.12f, 1.2f, 0.12f}, Color::rgb8(70, 130, 40));
        b.box({0, 1.25f, 0.07f}, {0.7f, 0.7f, 0.1f}, Color::rgb8(250, 200, 30));
        break;
    case 2:
        b.box({0, 0.8f, 0}, {0.12f, 1.6f, 0.12f}, Color::rgb8(90, 160, 50));
        b.box({0, 1.05f, 0}, {0.9f, 0.06f, 0.15f}, Color::rgb8(110, 180, 60));
        break;
    case 3:
        b.box({-0.1f, 0.3f, 0}, {1.3f, 0.6f, 0.1f}, Color::rgb8(150, 205, 90));
        break;
    default:
        b.box({0, 0.45f, 0}, {0.8f, 0.7f, 0.8f}, Color::rgb8(70, 110, 50), {0, 45, 0});
        b.box({0, 0.85f, 0}, {0.6f, 0.2f, 0.6f}, Color::white());
        break;
    }
    made[static_cast<size_t>(m)] = b.done();
    return made[static_cast<size_t>(m)];
}

// A single material for every caller; a tint set on it would show on all models that use it.
std::shared_ptr<hm::Material> painted()
{
    static auto m = hm::Material::from_shader("Standard");
    return m;
}

std::shared_ptr<hm::Material> grass()
{
    static auto m = textured(art::textures::grass(), {60.0f, 60.0f});
    return m;
}

std::shared_ptr<hm::Material> road()
{
    static auto m = textured(road_texture(), {1.0f, 40.0f});
    return m;
}

std::shared_ptr<hm::Material> soil()
{
    static auto m = textured(art::textures::soil(), {8.0f, 8.0f});
    return m;
}

std::shared_ptr<hm::Texture> todo_texture()
{
    return hatch_texture();
}

std::shared_ptr<hm::Texture> hollow_square()
{
    static auto tex = hm::Texture::make(16, 16, [](int x, int y) {
        const bool edge = x < 4 || y < 4 || x > 11 || y > 11;
        // The frame is 4 texels thick round a clear 8 x 8 middle. The clear texels are white too,
        // only with zero alpha, so filtering at the frame's inner edge doesn't blend in a dark
        // fringe.
        return edge ? Color::white() : Color(1.0f, 1.0f, 1.0f, 0.0f);
    });
    tex->name = "hollow-square";
    return tex;
}

std::shared_ptr<hm::Texture> filled_square()
{
    static auto tex = hm::Texture::solid(Color::white());
    tex->name = "filled-square";
    return tex;
}

std::shared_ptr<hm::Material> todo()
{
    static auto m = textured(hatch_texture(), {1.0f, 1.0f});
    return m;
}

namespace {

/// Names a material after what it shows, so tests can tell which one a renderer has.
std::shared_ptr<hm::Material> named(std::shared_ptr<hm::Material> m, const char* name)
{
    // Writes to the material it is given, so pass it a newly made one; naming the shared soil(),
    // for example, would rename it everywhere.
    m->name = name;
    return m;
}

} // namespace

// Each case has its own static, so there is one material per look and repeated calls return the
// same pointer. All four carry the name "Worked", which tells a worked patch from a "Seeded" one
// but not one slot from another. The mode has no effect on the result.
std::shared_ptr<hm::Material> worked(int slot, int mode)
{
    switch (slot) {
    case 0: {
        static auto m = named(textured(furrows_texture(), {1.0f, 1.0f}), "Worked");
        return m;
    }
    case 1: {
        static auto m = named(
            textured(art::textures::soil(), {1.0f, 1.0f}, Color(0.8f, 0.75f, 0.7f)), "Worked");
        return m;
    }
    case 2: {
        static auto m = named(textured(art::textures::crop_rows(), {1.0f, 1.0f}), "Worked");
        return m;
    }
    // Takes every slot other than 0, 1 and 2, negative ones included, so slots 3 and 4 share the
    // stubble material.
    default:
        (void)mode;
        static auto m = named(textured(art::textures::stubble(), {1.0f, 1.0f}), "Worked");
        return m;
    }
}

// Makes a new material on each call, because the tint depends on the crop. The texture is the one
// worked() uses for slot 2, there without a tint.
std::shared_ptr<hm::Material> seeded(int mode)
{
    return named(textured(art::textures::crop_rows(), {1.0f, 1.0f}, mode_color(mode)), "Seeded");
}

std::shared_ptr<hm::Material> water()
{
    auto m = textured(art::textures::water(), {6.0f, 6.0f});
    // Keeps the white that textured() set by default and lowers only the alpha.
    m->color = Color(1.0f, 1.0f, 1.0f, 0.85f);
    return m;
}

} // namespace art
