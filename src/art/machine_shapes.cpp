// The machines and buildings a player reads at a glance: four tractors of four outlines, the
// implements with their working parts showing, the barn and the storage shed. Colliders and
// physics are set by the scene builders; these are the shapes only, kept to a few thousand
// triangles a machine so a phone draws the yard without effort.

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "art/art.hpp"
#include "art/shape_builder.hpp"

namespace art {

using glm::mat4;
using glm::vec2;
using glm::vec3;
using hm::Color;
using hm::Mesh;
using shapes::Builder;
using shapes::kDark;
using shapes::kSteel;
using shapes::kStraw;
using shapes::kTimber;
using shapes::kWood;
using shapes::Section;

namespace {

const std::array<Color, 4> kTractorPaint = {Color::rgb8(200, 40, 35), Color::rgb8(50, 140, 60),
                                            Color::rgb8(40, 90, 170), Color::rgb8(235, 180, 30)};
const Color kBright = Color::rgb8(196, 198, 204); // polished wearing steel: shares, discs
const Color kRubber = Color::rgb8(28, 28, 30);
const Color kGlass = Color::rgb8(130, 180, 205);
const Color kGlassLit = Color::rgb8(190, 225, 240);
const Color kLamp = Color::rgb8(255, 244, 200);
const Color kTail = Color::rgb8(215, 35, 30);
const Color kAmber = Color::rgb8(250, 155, 25);
const Color kRim = Color::rgb8(230, 200, 40);
const Color kTrim = Color::rgb8(238, 234, 222);

Color shade(Color c, float k)
{
    return Color(std::min(c.r * k, 1.0f), std::min(c.g * k, 1.0f), std::min(c.b * k, 1.0f), c.a);
}

std::vector<vec2> circle(float r, int n)
{
    std::vector<vec2> p;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        p.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return p;
}

/// A tractor's outline, in the smallest one's units (scaled by `s` when built).
struct Outline {
    float hood_back, hood_front; ///< z
    float hood_w, hood_base;
    float hood_top_back, hood_top_front; ///< a falling line reads as a compact's nose
    float hood_round;                    ///< corner radius over the hood
    float cab_z, cab_l, cab_w, cab_floor, cab_top;
    float roof_over; ///< how far the roof reaches past the glass
    int exhausts;    ///< 1 or 2 (the heavy's twin stacks)
    bool exhaust_on_cab;
    bool front_weights;
    bool light_bar; ///< work lights across the roof and a beacon
    bool steps;     ///< a ladder up to the cab
};

constexpr std::array<Outline, 4> kOutlines = {{
    // Compact: a short falling rounded nose, a low cab with big glass.
    {0.05f, 1.95f, 0.92f, 0.55f, 1.3f, 1.12f, 0.3f, -0.7f, 1.2f, 1.3f, 1.05f, 2.3f, 0.08f, 1, false,
     false, false, false},
    // Utility: a long level hood, squarer, the stack up the cab's pillar, a visor roof.
    {0.0f, 2.0f, 1.04f, 0.58f, 1.4f, 1.36f, 0.14f, -0.72f, 1.3f, 1.4f, 1.05f, 2.4f, 0.22f, 1, true,
     false, false, false},
    // Row crop: a long narrow nose, a tall cab, weights in front, lights on the roof.
    {0.0f, 1.9f, 0.84f, 0.6f, 1.45f, 1.3f, 0.24f, -0.75f, 1.3f, 1.4f, 1.1f, 2.36f, 0.12f, 1, false,
     true, true, false},
    // Heavy: a tall square hood, twin stacks, a big weight pack, a ladder to a high cab.
    {0.0f, 1.9f, 1.2f, 0.6f, 1.55f, 1.53f, 0.1f, -0.78f, 1.34f, 1.46f, 1.2f, 2.36f, 0.16f, 2, false,
     true, true, true},
}};

void tractor(Builder& b, const Outline& o, Color paint, float s, const TractorWheels& w)
{
    const Color dark_paint = shade(paint, 0.7f);
    auto S = [s](float v) { return v * s; };

    // Chassis and engine block under the hood.
    b.bevelled({0, S(0.55f), S(0.45f)}, vec3(0.8f, 0.42f, 2.7f) * s, S(0.06f), kSteel);
    b.box({0, S(0.42f), w.front_z}, {w.half_track * 2.0f - 0.3f, S(0.12f), S(0.16f)}, kSteel);

    // The hood: a rounded section lofted from the cab to the nose, falling as the outline asks.
    const float hood_h = S(o.hood_top_back - o.hood_base);
    const float fall = (o.hood_top_front - o.hood_base) / (o.hood_top_back - o.hood_base);
    const auto profile = shapes::rounded_top(S(o.hood_w), hood_h, S(o.hood_round));
    const float zb = S(o.hood_back), zf = S(o.hood_front);
    b.shaped(shapes::loft(profile, {{zb},
                                    {zf - S(0.12f), 1.0f, fall + (1.0f - fall) * 0.06f},
                                    {zf, 0.9f, fall * 0.94f}}),
             {0, S(o.hood_base), 0}, paint);
    // A trim stripe along each flank, and vents.
    for (float x : {-1.0f, 1.0f}) {
        b.box({x * S(o.hood_w * 0.5f + 0.005f), S(o.hood_base + 0.12f), (zb + zf) * 0.5f},
              {S(0.02f), S(0.06f), zf - zb - S(0.2f)}, dark_paint);
        for (int i = 0; i < 4; ++i) {
            b.box({x * S(o.hood_w * 0.5f + 0.01f), S(o.hood_base + 0.42f),
                   zf - S(0.45f + 0.14f * static_cast<float>(i))},
                  {S(0.02f), S(0.2f), S(0.06f)}, kDark);
        }
    }
    // The grille and its lights.
    const float grille_h = S(o.hood_top_front - o.hood_base) * 0.86f;
    b.box({0, S(o.hood_base) + grille_h * 0.5f, zf + S(0.01f)},
          {S(o.hood_w * 0.72f), grille_h * 0.9f, S(0.03f)}, kDark);
    for (int i = 0; i < 4; ++i) {
        b.box(
            {0, S(o.hood_base) + grille_h * (0.18f + 0.2f * static_cast<float>(i)), zf + S(0.03f)},
            {S(o.hood_w * 0.74f), S(0.025f), S(0.02f)}, kSteel);
    }
    for (float x : {-1.0f, 1.0f}) {
        const vec3 lamp{x * S(o.hood_w * 0.3f), S(o.hood_base) + grille_h * 0.72f, zf + S(0.04f)};
        b.cylinder(lamp, S(0.085f), S(0.05f), kSteel, {90, 0, 0});
        b.cylinder(lamp + vec3(0, 0, S(0.02f)), S(0.065f), S(0.03f), kLamp, {90, 0, 0});
    }
    if (o.front_weights) {
        // A pack of cast weights on a carrier in front of the grille.
        b.bevelled({0, S(0.62f), zf + S(0.06f)}, vec3(0.7f, 0.18f, 0.12f) * s, S(0.03f), kSteel);
        for (int i = 0; i < 6; ++i) {
            b.bevelled({S(-0.5f + 0.2f * static_cast<float>(i)), S(0.62f), zf + S(0.2f)},
                       vec3(0.17f, 0.42f, 0.22f) * s, S(0.035f), kDark);
        }
    } else {
        b.bevelled({0, S(0.5f), zf + S(0.1f)}, vec3(1.0f, 0.12f, 0.1f) * s, S(0.03f), kDark);
    }

    // The cab: a floor in paint, four pillars, glass all round, a roof that overhangs.
    const float cz = S(o.cab_z), cl = S(o.cab_l), cw = S(o.cab_w);
    const float floor = S(o.cab_floor), top = S(o.cab_top);
    b.bevelled({0, floor - S(0.25f), cz}, {cw + S(0.1f), S(0.5f), cl + S(0.1f)}, S(0.06f), paint);
    const float glass_h = top - floor;
    for (float x : {-1.0f, 1.0f}) {
        for (float z : {-1.0f, 1.0f}) {
            b.bevelled({x * cw * 0.5f, floor + glass_h * 0.5f, cz + z * cl * 0.5f},
                       vec3(0.08f, 0.0f, 0.08f) * s + vec3(0, glass_h, 0), S(0.02f), kDark);
        }
        // Side panes, a lighter streak where the sky catches them, and a door handle.
        b.box({x * cw * 0.49f, floor + glass_h * 0.5f, cz}, {S(0.02f), glass_h * 0.96f, cl},
              kGlass);
        b.box({x * cw * 0.495f, floor + glass_h * 0.62f, cz + cl * 0.1f},
              {S(0.02f), glass_h * 0.12f, cl * 0.7f}, kGlassLit, {22.0f * x, 0, 0});
        b.box({x * cw * 0.5f, floor + glass_h * 0.42f, cz + cl * 0.3f},
              {S(0.04f), S(0.03f), S(0.12f)}, kSteel);
        // Mirrors out on arms, ahead of the front pillars.
        b.box({x * (cw * 0.5f + S(0.14f)), top - S(0.2f), cz + cl * 0.5f},
              {S(0.28f), S(0.03f), S(0.03f)}, kDark);
        b.bevelled({x * (cw * 0.5f + S(0.3f)), top - S(0.32f), cz + cl * 0.5f},
                   vec3(0.05f, 0.24f, 0.14f) * s, S(0.015f), kDark);
    }
    for (float z : {-1.0f, 1.0f}) {
        b.box({0, floor + glass_h * 0.5f, cz + z * cl * 0.49f}, {cw, glass_h * 0.96f, S(0.02f)},
              kGlass);
    }
    b.box({-cw * 0.12f, floor + glass_h * 0.6f, cz + cl * 0.5f + S(0.005f)},
          {cw * 0.5f, glass_h * 0.1f, S(0.02f)}, kGlassLit, {0, 0, 30});
    const float over = S(o.roof_over);
    b.bevelled({0, top + S(0.07f), cz + over * 0.5f},
               {cw + S(0.16f), S(0.14f), cl + S(0.12f) + over}, S(0.05f), kTrim);
    b.bevelled({0, top + S(0.16f), cz}, {cw * 0.8f, S(0.06f), cl * 0.7f}, S(0.03f), paint);
    // Work lights under the roof's front edge, tail lights under its back.
    for (float x : {-0.32f, 0.32f}) {
        b.box({x * cw, top, cz + cl * 0.5f + over + S(0.02f)}, vec3(0.12f, 0.07f, 0.03f) * s,
              kLamp);
        b.box({x * cw * 1.2f, top, cz - cl * 0.5f - S(0.07f)}, vec3(0.1f, 0.06f, 0.03f) * s, kTail);
    }
    if (o.light_bar) {
        for (int i = 0; i < 4; ++i) {
            b.box({cw * (-0.36f + 0.24f * static_cast<float>(i)), top + S(0.17f),
                   cz + cl * 0.5f + over * 0.4f},
                  vec3(0.12f, 0.08f, 0.06f) * s, kLamp);
        }
        b.cylinder({cw * 0.3f, top + S(0.19f), cz - cl * 0.3f}, S(0.07f), S(0.1f), kAmber);
    }
    // A seat and wheel showing through the glass's edges.
    b.bevelled({0, floor + S(0.3f), cz - cl * 0.15f}, vec3(0.5f, 0.5f, 0.4f) * s, S(0.06f), kDark);
    b.cylinder({0, floor + S(0.6f), cz + cl * 0.3f}, S(0.16f), S(0.03f), kDark, {-50, 0, 0});

    // Exhaust stacks: a pipe, a heat guard, a cap.
    for (int e = 0; e < o.exhausts; ++e) {
        const float x =
            o.exhausts == 2 ? (e == 0 ? -1.0f : 1.0f) * S(o.hood_w * 0.3f) : S(o.hood_w * 0.3f);
        const vec3 foot = o.exhaust_on_cab
                              ? vec3(cw * 0.5f + S(0.06f), floor, cz + cl * 0.5f + S(0.04f))
                              : vec3(x, S(o.hood_top_back), S(o.hood_back + 0.35f));
        const float h = o.exhaust_on_cab ? top + S(0.12f) - floor : S(0.85f);
        b.cylinder(foot + vec3(0, h * 0.5f, 0), S(0.055f), h, kDark);
        b.cylinder(foot + vec3(0, h * 0.4f, 0), S(0.075f), h * 0.35f, kSteel);
        b.cylinder(foot + vec3(0, h + S(0.02f), 0), S(0.07f), S(0.05f), kDark);
    }

    // Mud guards round the rear wheels, with their lights, tied to the cab.
    const float rear_y = w.rear_radius - 0.05f;
    const float guard_w = w.rear_width + 0.04f;
    for (float x : {-1.0f, 1.0f}) {
        const float gx = x * w.half_track;
        b.shaped(
            shapes::arch(w.rear_radius + 0.06f, w.rear_radius + 0.12f, 15.0f, 170.0f, guard_w, 10),
            {gx, rear_y, w.rear_z}, paint);
        b.box(
            {x * (w.half_track - guard_w * 0.5f - 0.02f) * 0.5f + x * cw * 0.25f, floor, w.rear_z},
            {std::max(w.half_track - guard_w * 0.5f - cw * 0.5f, 0.04f) + 0.1f, S(0.06f), S(0.5f)},
            kSteel);
        b.box({gx, rear_y + (w.rear_radius + 0.12f) * 0.55f,
               w.rear_z - (w.rear_radius + 0.13f) * 0.83f},
              {guard_w * 0.6f, 0.08f, 0.04f}, kTail);
        b.box({gx + x * guard_w * 0.3f, rear_y + w.rear_radius + 0.1f, w.rear_z + 0.2f},
              {0.1f, 0.07f, 0.1f}, kAmber);
    }
    if (o.steps) {
        const float sx = cw * 0.5f + S(0.05f);
        b.box({-sx, floor * 0.55f, cz + cl * 0.5f + S(0.12f)}, {S(0.04f), floor, S(0.04f)}, kDark);
        for (int i = 0; i < 3; ++i) {
            b.box({-sx - S(0.05f), floor * (0.2f + 0.3f * static_cast<float>(i)),
                   cz + cl * 0.5f + S(0.02f)},
                  {S(0.14f), S(0.03f), S(0.22f)}, kSteel);
        }
        // A fuel tank under the step, on the left.
        b.bevelled({-cw * 0.42f, S(0.6f), cz + cl * 0.5f + S(0.45f)}, vec3(0.3f, 0.4f, 0.55f) * s,
                   S(0.06f), dark_paint);
    }
    // The rear linkage's arms and top link.
    for (float x : {-1.0f, 1.0f}) {
        b.box({x * S(0.35f), S(0.5f), S(-1.05f)}, {S(0.06f), S(0.08f), S(0.5f)}, kSteel,
              {-8, 0, 0});
    }
    b.box({0, S(0.95f), S(-1.1f)}, {S(0.08f), S(0.08f), S(0.4f)}, kSteel, {12, 0, 0});
}

/// The transform of a piece on a tyre's tread: at angle `a` (degrees, 0 along +Z) round the X
/// axis, `radius` out, `x` along the axle, twisted by `twist` about the radius.
mat4 on_tread(float a, float radius, float x, float twist, vec3 size)
{
    const float r = glm::radians(a);
    mat4 m = glm::translate(mat4(1.0f), vec3(x, std::sin(r) * radius, std::cos(r) * radius));
    m = glm::rotate(m, glm::radians(90.0f - a), vec3(1, 0, 0));
    m = glm::rotate(m, glm::radians(twist), vec3(0, 1, 0));
    return glm::scale(m, size);
}

/// A tyre along X with its shoulders rounded, lugs in a chevron, and a rim of `rim` paint.
void tyre(Builder& b, vec3 p, float radius, float width, Color rim, int lugs = 0)
{
    const float body = radius * 0.9f;
    const float shoulder = std::min(width * 0.2f, radius * 0.15f);
    const float hw = width * 0.5f;
    b.shaped(
        shapes::loft(circle(body, 12),
                     {{-hw, 0.86f, 0.86f}, {-hw + shoulder}, {hw - shoulder}, {hw, 0.86f, 0.86f}}),
        p, kRubber, {0, 90, 0});
    if (lugs == 0) {
        lugs = std::clamp(static_cast<int>(6.2831853f * radius / 0.34f), 8, 14);
    }
    const float lug_h = radius - body;
    for (int i = 0; i < lugs; ++i) {
        const float a = 360.0f * static_cast<float>(i) / static_cast<float>(lugs);
        for (float side : {-1.0f, 1.0f}) {
            const float offset = side * width * 0.22f;
            const float aa = a + (side > 0.0f ? 180.0f / static_cast<float>(lugs) : 0.0f);
            mat4 m = glm::translate(mat4(1.0f), p) *
                     on_tread(aa, body + lug_h * 0.5f, offset, side * 25.0f,
                              {width * 0.44f, lug_h, std::min(0.1f, radius * 0.16f)});
            b.parts.push_back({&shapes::unit_box(), m, shade(kRubber, 1.15f)});
        }
    }
    // The rim: a dish in the tyre's paint, a hub and its studs.
    b.cylinder(p, radius * 0.62f, width * 1.02f, rim, {0, 0, 90});
    b.cylinder(p, radius * 0.45f, width * 1.05f, shade(rim, 0.78f), {0, 0, 90});
    for (float side : {-1.0f, 1.0f}) {
        b.low_cylinder(p + vec3(side * width * 0.53f, 0, 0), radius * 0.2f, width * 0.04f, kSteel,
                       {0, 0, 90});
    }
    // Studs on both faces: one wheel mesh serves either side of a tractor.
    for (int i = 0; i < 4; ++i) {
        const float a = 1.5707963f * static_cast<float>(i) + 0.785f;
        for (float side : {-1.0f, 1.0f}) {
            b.box(p + vec3(side * width * 0.56f, std::sin(a) * radius * 0.13f,
                           std::cos(a) * radius * 0.13f),
                  vec3(width * 0.03f, radius * 0.05f + 0.01f, radius * 0.05f + 0.01f), kDark);
        }
    }
}

} // namespace

std::shared_ptr<Mesh> tractor_body(int model, const TractorWheels& wheels)
{
    model = std::clamp(model, 0, 3);
    Builder b;
    tractor(b, kOutlines[static_cast<size_t>(model)], kTractorPaint[static_cast<size_t>(model)],
            1.0f + 0.12f * static_cast<float>(model), wheels);
    return b.done();
}

std::shared_ptr<Mesh> tractor_body(Color paint, float s, bool front_weights)
{
    Outline o = kOutlines[0];
    o.front_weights = front_weights;
    Builder b;
    TractorWheels w;
    w.rear_radius *= s;
    w.front_radius *= s;
    w.rear_z *= s;
    w.front_z *= s;
    w.half_track *= s;
    w.rear_width *= s;
    tractor(b, o, paint, s, w);
    return b.done();
}

namespace {

std::shared_ptr<Mesh> make_implement(int slot)
{
    Builder b;
    switch (slot) {
    case 0: { // plough: a headstock, a beam across, five legs with mouldboards and discs
        const Color blue = Color::rgb8(40, 100, 170);
        for (float x : {-0.45f, 0.45f}) {
            b.bevelled({x, 0.75f, 0.75f}, {0.1f, 0.7f, 0.12f}, 0.025f, blue, {0, 0, x * 30.0f});
        }
        b.bevelled({0, 1.05f, 0.75f}, {0.3f, 0.14f, 0.14f}, 0.03f, blue);
        b.bevelled({0, 0.75f, 0.35f}, {0.24f, 0.2f, 0.9f}, 0.04f, blue);
        b.bevelled({0, 0.62f, 0}, {3.5f, 0.2f, 0.24f}, 0.05f, blue, {0, -10, 0});
        for (int i = 0; i < 5; ++i) {
            const float x = -1.4f + 0.75f * static_cast<float>(i);
            const float z = std::tan(glm::radians(10.0f)) * x;
            b.bevelled({x, 0.32f, z - 0.05f}, {0.12f, 0.56f, 0.14f}, 0.03f, blue, {-12, 0, 0});
            // The mouldboard: a twisted plate of bright steel over a dark point.
            b.bevelled({x - 0.1f, 0.12f, z - 0.3f}, {0.5f, 0.28f, 0.05f}, 0.02f, kBright,
                       {-15, 35, 20});
            b.bevelled({x - 0.28f, 0.22f, z - 0.5f}, {0.32f, 0.22f, 0.04f}, 0.015f, kBright,
                       {-10, 55, 32});
            b.bevelled({x + 0.06f, -0.02f, z - 0.12f}, {0.2f, 0.06f, 0.28f}, 0.02f, kDark,
                       {0, 30, 0});
            b.cylinder({x + 0.1f, 0.2f, z + 0.35f}, 0.2f, 0.03f, kBright, {0, 0, 90});
            b.box({x + 0.1f, 0.4f, z + 0.3f}, {0.06f, 0.4f, 0.06f}, kSteel);
        }
        // The depth wheel on its arm, outside the last body.
        b.box({1.72f, 0.45f, -0.15f}, {0.08f, 0.08f, 0.6f}, kSteel, {30, 0, 0});
        tyre(b, {1.72f, 0.25f, -0.45f}, 0.28f, 0.16f, blue, 12);
        break;
    }
    case 1: { // seeder: a hopper on a frame, a row of coulters, press wheels, transport wheels
        const Color green = Color::rgb8(30, 120, 40);
        const Color yellow = Color::rgb8(220, 200, 40);
        b.bevelled({0, 0.45f, 0}, {3.6f, 0.2f, 1.2f}, 0.05f, green);
        b.bevelled({0, 0.6f, 0.75f}, {0.3f, 0.16f, 0.6f}, 0.04f, green);
        const std::vector<vec2> trough = {
            {0.26f, 0.0f}, {0.48f, 0.7f}, {-0.48f, 0.7f}, {-0.26f, 0.0f}};
        b.shaped(shapes::loft(trough, {{-1.6f}, {1.6f}}), {0, 0.58f, 0}, yellow, {0, 90, 0});
        b.bevelled({0, 1.33f, 0}, {3.3f, 0.09f, 1.04f}, 0.03f, green);
        b.box({0, 1.3f, -0.52f}, {3.2f, 0.05f, 0.04f}, kDark); // the lid's hinge
        for (int i = 0; i < 4; ++i) {
            b.box({-1.2f + 0.8f * static_cast<float>(i), 0.95f, 0.49f}, {0.04f, 0.7f, 0.03f},
                  shade(yellow, 0.8f));
        }
        // A ladder up to the lid.
        for (float x : {1.7f, 1.9f}) {
            b.box({x, 0.9f, 0.45f}, {0.03f, 0.9f, 0.03f}, kSteel);
        }
        for (int i = 0; i < 4; ++i) {
            b.box({1.8f, 0.55f + 0.22f * static_cast<float>(i), 0.45f}, {0.2f, 0.03f, 0.03f},
                  kSteel);
        }
        for (int i = 0; i < 8; ++i) {
            const float x = -1.55f + 0.44f * static_cast<float>(i);
            b.low_cylinder({x, 0.45f, -0.38f}, 0.025f, 0.4f, kDark, {-20, 0, 0}); // seed tube
            b.box({x, 0.28f, -0.3f}, {0.05f, 0.05f, 0.5f}, kSteel, {20, 0, 0});
            b.cylinder({x, 0.18f, -0.45f}, 0.19f, 0.03f, kBright, {0, 0, 90}); // coulter disc
            b.cylinder({x, 0.11f, -0.75f}, 0.11f, 0.08f, kRubber, {0, 0, 90}); // press wheel
            b.box({x, 0.24f, -0.62f}, {0.03f, 0.03f, 0.3f}, kSteel, {-25, 0, 0});
        }
        for (float x : {-1.95f, 1.95f}) {
            tyre(b, {x, 0.35f, 0}, 0.35f, 0.2f, yellow, 14);
            // The row markers, folded up.
            b.box({x * 0.96f, 1.25f, -0.2f}, {0.05f, 1.2f, 0.05f}, green);
            b.cylinder({x * 0.96f, 1.9f, -0.2f}, 0.15f, 0.03f, kBright, {0, 0, 90});
        }
        break;
    }
    case 2: { // sprayer: a rounded tank on a frame and a trussed boom with its nozzles
        const Color red = Color::rgb8(200, 60, 40);
        const Color tank = Color::rgb8(235, 235, 240);
        b.bevelled({0, 0.45f, 0.2f}, {1.2f, 0.2f, 1.8f}, 0.05f, kSteel);
        b.shaped(shapes::loft(circle(0.6f, 14), {{-0.8f, 0.7f, 0.7f},
                                                 {-0.66f, 0.96f, 0.96f},
                                                 {0.66f, 0.96f, 0.96f},
                                                 {0.8f, 0.7f, 0.7f}}),
                 {0, 1.0f, 0.2f}, tank);
        for (float z : {-0.3f, 0.7f}) {
            b.cylinder({0, 1.0f, 0.2f + z - 0.2f}, 0.59f, 0.06f, kSteel, {90, 0, 0});
        }
        b.cylinder({0, 1.6f, 0.3f}, 0.17f, 0.1f, red);           // the filler lid
        b.box({0.5f, 0.62f, 0.75f}, {0.2f, 0.2f, 0.25f}, kDark); // pump
        // The boom: two rails and braces between them, a centre frame, fold hinges.
        const float boom_z = -0.8f;
        b.bevelled({0, 0.6f, boom_z}, {4.2f, 0.08f, 0.1f}, 0.02f, red);
        b.bevelled({0, 0.95f, boom_z}, {3.8f, 0.06f, 0.08f}, 0.02f, red);
        for (int i = 0; i < 8; ++i) {
            const float x = -1.75f + 0.5f * static_cast<float>(i);
            b.box({x, 0.78f, boom_z}, {0.04f, 0.48f, 0.04f}, red, {0, 0, i % 2 ? 35.0f : -35.0f});
        }
        b.bevelled({0, 0.8f, boom_z + 0.2f}, {0.7f, 0.5f, 0.12f}, 0.03f, kSteel);
        for (float x : {-1.1f, 1.1f}) {
            b.cylinder({x, 0.78f, boom_z}, 0.06f, 0.45f, kDark);
        }
        for (float x : {-2.15f, 2.15f}) {
            b.cylinder({x, 0.6f, boom_z}, 0.08f, 0.08f, kAmber, {0, 0, 90}); // end markers
        }
        b.low_cylinder({0, 0.55f, boom_z + 0.06f}, 0.02f, 4.0f, kDark, {0, 0, 90}); // the line
        // Nozzles where the spray comes out.
        for (int i = 0; i < 8; ++i) {
            const float x = -1.9f + 0.54f * static_cast<float>(i);
            b.box({x, 0.52f, boom_z + 0.06f}, {0.04f, 0.12f, 0.04f}, kDark);
            b.box({x, 0.45f, boom_z + 0.06f}, {0.07f, 0.04f, 0.07f}, kAmber);
        }
        break;
    }
    case 3: { // header: a trough with a cutter bar and guards, an auger, a reel of bats
        const Color red = Color::rgb8(200, 50, 40);
        const Color reel = Color::rgb8(230, 200, 40);
        b.bevelled({0, 0.25f, 0}, {3.8f, 0.12f, 1.0f}, 0.04f, red);
        b.bevelled({0, 0.75f, 0.42f}, {3.8f, 0.9f, 0.14f}, 0.04f, red);
        b.bevelled({0, 1.22f, 0.4f}, {3.86f, 0.08f, 0.24f}, 0.03f, shade(red, 0.8f));
        b.box({0, 0.6f, 0.5f}, {1.1f, 0.55f, 0.04f}, kDark); // the feeder's mouth
        // End plates with pointed dividers.
        const std::vector<vec2> plate = {{0.5f, 0.0f}, {0.5f, 1.0f}, {-0.1f, 1.0f}, {-0.55f, 0.0f}};
        for (float x : {-1.92f, 1.92f}) {
            b.shaped(shapes::loft(plate, {{-0.04f}, {0.04f}}), {x, 0.2f, 0}, red, {0, 90, 0});
            b.bevelled({x, 0.18f, -0.72f}, {0.1f, 0.14f, 0.5f}, 0.03f, red, {-10, 0, 0});
        }
        // The cutter bar and its guards.
        b.box({0, 0.2f, -0.5f}, {3.8f, 0.06f, 0.12f}, kSteel);
        for (int i = 0; i < 19; ++i) {
            b.bevelled({-1.8f + 0.2f * static_cast<float>(i), 0.2f, -0.62f}, {0.05f, 0.04f, 0.18f},
                       0.012f, kBright);
        }
        // The auger with its flights, leading the crop to the middle.
        b.cylinder({0, 0.52f, 0.15f}, 0.16f, 3.6f, kSteel, {0, 0, 90});
        for (int i = 0; i < 12; ++i) {
            const float x = -1.65f + 0.3f * static_cast<float>(i);
            if (std::abs(x) < 0.4f) {
                continue;
            }
            b.low_cylinder({x, 0.52f, 0.15f}, 0.27f, 0.03f, kBright,
                           {0, x < 0.0f ? 14.0f : -14.0f, 90});
        }
        // The reel: a shaft, three spiders, five bats with tines.
        const vec3 axle{0, 1.05f, -0.2f};
        b.cylinder(axle, 0.05f, 3.7f, kSteel, {0, 0, 90});
        for (float x : {-1.85f, 1.85f}) {
            b.bevelled({x, 1.15f, 0.1f}, {0.08f, 0.08f, 0.7f}, 0.02f, red, {-15, 0, 0});
        }
        for (int k = 0; k < 5; ++k) {
            const float a = 72.0f * static_cast<float>(k) + 20.0f;
            const float r = glm::radians(a);
            const vec3 bat = axle + vec3(0, std::sin(r), std::cos(r)) * 0.42f;
            b.box(bat, {3.6f, 0.05f, 0.05f}, reel, {-a, 0, 0});
            for (float x : {-1.6f, 0.0f, 1.6f}) {
                b.box(axle + vec3(x, 0, 0) + vec3(0, std::sin(r), std::cos(r)) * 0.21f,
                      {0.04f, 0.42f, 0.04f}, reel, {90.0f - a, 0, 0});
            }
            for (int t = 0; t < 7; ++t) {
                b.box(bat + vec3(-1.5f + 0.5f * static_cast<float>(t), -0.1f, 0),
                      {0.015f, 0.2f, 0.015f}, kSteel);
            }
        }
        for (float x : {-1.5f, 0.0f, 1.5f}) {
            b.box({x, 0.14f, 0.1f}, {0.2f, 0.06f, 0.9f}, kSteel); // skid shoes
        }
        break;
    }
    default: { // bale trailer: a planked bed on four treaded wheels, rails, guards and lights
        for (int i = 0; i < 8; ++i) {
            b.box({-1.05f + 0.3f * static_cast<float>(i), 0.9f, 0}, {0.29f, 0.2f, 4.6f},
                  i % 2 ? kWood : shade(kWood, 1.12f));
        }
        b.bevelled({0, 0.72f, 0}, {2.44f, 0.1f, 4.64f}, 0.03f, kSteel);
        for (float x : {-0.6f, 0.6f}) {
            b.bevelled({x, 0.6f, 0}, {0.16f, 0.24f, 4.6f}, 0.03f, kSteel);
        }
        for (float x : {-1.25f, 1.25f}) {
            b.box({x, 1.2f, 0}, {0.1f, 0.5f, 4.6f}, kWood);
            for (int i = 0; i < 5; ++i) {
                b.box({x * 1.02f, 1.1f, -2.2f + 1.1f * static_cast<float>(i)}, {0.06f, 0.7f, 0.08f},
                      kSteel); // stakes
            }
            for (float z : {-1.4f, 1.4f}) {
                tyre(b, {x, 0.45f, z}, 0.45f, 0.3f, kRim, 10);
                b.shaped(shapes::arch(0.5f, 0.55f, 25.0f, 155.0f, 0.36f, 6), {x, 0.45f, z}, kDark);
            }
            b.box({x * 0.9f, 0.82f, -2.32f}, {0.2f, 0.1f, 0.04f}, kTail);
        }
        b.box({0, 0.8f, 2.9f}, {0.2f, 0.15f, 1.4f}, kSteel);       // drawbar
        b.cylinder({0, 0.85f, 3.55f}, 0.09f, 0.06f, kDark);        // its eye
        b.box({0.25f, 0.45f, 2.6f}, {0.06f, 0.7f, 0.06f}, kSteel); // parking jack
        b.box({0.25f, 0.1f, 2.6f}, {0.2f, 0.03f, 0.2f}, kSteel);
        break;
    }
    }
    return b.done();
}

std::shared_ptr<Mesh> make_wheel(std::pair<float, float> size)
{
    Builder b;
    tyre(b, {0, 0, 0}, size.first, size.second, kRim);
    return b.done();
}

} // namespace

std::shared_ptr<Mesh> implement(int slot)
{
    return shapes::shared_model<make_implement>(std::clamp(slot, 0, 4));
}

std::shared_ptr<Mesh> wheel(float radius, float width)
{
    return shapes::shared_model<make_wheel>(std::pair{radius, width});
}

std::shared_ptr<Mesh> hitch()
{
    Builder b;
    b.bevelled({0, 0, 0}, {0.25f, 0.2f, 1.2f}, 0.04f, kSteel);
    b.bevelled({0, 0, -0.6f}, {0.5f, 0.3f, 0.2f}, 0.05f, kDark);
    b.cylinder({0, 0.1f, -0.6f}, 0.05f, 0.5f, kBright); // the pin
    return b.done();
}

namespace {

/// A roof panel over one slope of a section in the XY plane, from `from` to `to`, laid on the
/// side away from `inside`, `length` along Z.
void roof_slope(Builder& b, vec2 from, vec2 to, vec2 inside, float length, float thick, Color c)
{
    const vec2 d = to - from;
    const vec2 mid = (from + to) * 0.5f;
    vec2 out = glm::normalize(vec2(d.y, -d.x));
    if (glm::dot(out, mid - inside) < 0.0f) {
        out = -out;
    }
    out *= thick * 0.5f;
    const float angle = glm::degrees(std::atan2(d.y, d.x));
    b.bevelled({mid.x + out.x, mid.y + out.y, 0}, {glm::length(d) + 0.3f, thick, length},
               thick * 0.3f, c, {0, 0, angle});
}

} // namespace

std::shared_ptr<Mesh> barn()
{
    Builder b;
    const Color red = Color::rgb8(165, 40, 35);
    const Color roof = Color::rgb8(70, 74, 78);
    // A gambrel section: walls, a steep lower roof, a shallow upper one.
    const std::vector<vec2> section = {{6.0f, 0.0f},  {6.0f, 6.0f},  {4.4f, 8.4f}, {0.0f, 10.1f},
                                       {-4.4f, 8.4f}, {-6.0f, 6.0f}, {-6.0f, 0.0f}};
    b.shaped(shapes::loft(section, {{-8.0f}, {8.0f}}), {0, 0, 0}, red);
    for (float side : {-1.0f, 1.0f}) {
        roof_slope(b, {side * 6.25f, 5.7f}, {side * 4.4f, 8.4f}, {0.0f, 5.0f}, 16.8f, 0.3f, roof);
        roof_slope(b, {side * 4.5f, 8.35f}, {0.0f, 10.1f}, {0.0f, 5.0f}, 16.8f, 0.3f, roof);
    }
    b.bevelled({0, 10.4f, 0}, {0.5f, 0.3f, 16.9f}, 0.1f, shade(roof, 0.8f)); // ridge cap
    // White trims: the corners, the gables' edges, the doors' frames and braces.
    for (float x : {-6.02f, 6.02f}) {
        for (float z : {-8.02f, 8.02f}) {
            b.box({x, 3.0f, z}, {0.3f, 6.0f, 0.3f}, kTrim);
        }
    }
    for (float z : {-8.05f, 8.05f}) {
        for (size_t i = 1; i + 2 < section.size(); ++i) {
            const vec2 p = section[i], q = section[i + 1];
            const vec2 d = q - p;
            b.box({(p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f, z}, {glm::length(d), 0.25f, 0.1f}, kTrim,
                  {0, 0, glm::degrees(std::atan2(d.y, d.x))});
        }
    }
    b.box({0, 2.5f, 8.05f}, {5.0f, 5.0f, 0.1f}, kTrim);
    b.box({0, 2.5f, 8.1f}, {4.4f, 4.4f, 0.1f}, red);
    b.box({0, 2.5f, 8.15f}, {6.0f, 0.3f, 0.05f}, kTrim, {0, 0, 42});
    b.box({0, 2.5f, 8.15f}, {6.0f, 0.3f, 0.05f}, kTrim, {0, 0, -42});
    b.box({0, 2.5f, 8.15f}, {0.12f, 4.4f, 0.05f}, shade(red, 0.7f)); // the doors' meeting
    b.box({0, 5.2f, 8.12f}, {6.0f, 0.2f, 0.2f}, kSteel);             // the doors' track
    b.box({0, 7.3f, 8.05f}, {1.9f, 1.9f, 0.1f}, kTrim);              // the hayloft door
    b.box({0, 7.3f, 8.1f}, {1.5f, 1.5f, 0.1f}, red);
    b.box({0, 7.3f, 8.15f}, {2.0f, 0.16f, 0.05f}, kTrim, {0, 0, 45});
    b.box({0, 8.6f, 8.4f}, {0.2f, 0.2f, 0.9f}, kWood); // the hay hook's beam
    for (float side : {-1.0f, 1.0f}) {
        for (float z : {-4.0f, 0.0f, 4.0f}) {
            b.box({side * 6.05f, 3.6f, z}, {0.1f, 1.3f, 1.1f}, kTrim); // windows
            b.box({side * 6.1f, 3.6f, z}, {0.1f, 1.0f, 0.8f}, Color::rgb8(60, 70, 80));
        }
    }
    // A cupola on the ridge.
    b.box({0, 11.0f, 0}, {1.4f, 1.2f, 1.4f}, kTrim);
    b.box({0, 11.0f, 0}, {1.45f, 0.7f, 0.9f}, Color::rgb8(60, 70, 80));
    roof_slope(b, {-0.95f, 11.55f}, {0.0f, 12.2f}, {0.0f, 11.0f}, 1.8f, 0.15f, roof);
    roof_slope(b, {0.95f, 11.55f}, {0.0f, 12.2f}, {0.0f, 11.0f}, 1.8f, 0.15f, roof);
    b.box({0, 12.7f, 0}, {0.05f, 0.9f, 0.05f}, kDark);
    b.box({0.15f, 12.95f, 0}, {0.6f, 0.12f, 0.03f}, kDark);
    return b.done();
}

std::shared_ptr<Mesh> storage_shed()
{
    Builder b;
    const Color board = Color::rgb8(150, 110, 70);
    const Color roof = Color::rgb8(110, 60, 40);
    // Open front and sides on posts (the trailer comes in from any side); knee braces under
    // the eaves. Plain boxes: the farm holds five of these sheds.
    for (float x : {-4.0f, 4.0f}) {
        for (float z : {-3.0f, 3.0f}) {
            b.box({x, 2.0f, z}, {0.4f, 4.0f, 0.4f}, kWood);
            b.box({x - x * 0.1f, 3.5f, z}, {0.12f, 1.1f, 0.12f}, kWood,
                  {0, 0, x > 0 ? 45.0f : -45.0f});
        }
        b.box({x, 4.05f, 0}, {0.3f, 0.3f, 6.8f}, kTimber); // side beams
    }
    for (float z : {-3.0f, 3.0f}) {
        b.box({0, 4.05f, z}, {8.6f, 0.3f, 0.3f}, kTimber); // eave beams
    }
    // A pitched roof with its ridge along X, the gables boarded above the beams.
    for (float side : {-1.0f, 1.0f}) {
        // Down towards +Z on the front slope, up towards it on the back one.
        const float pitch = side * glm::degrees(std::atan2(1.15f, 3.8f));
        b.bevelled({0, 4.85f, side * 1.9f}, {9.3f, 0.22f, 4.2f}, 0.06f, roof, {pitch, 0, 0});
        b.box({0, 4.2f, side * 3.85f}, {9.4f, 0.2f, 0.1f}, kTrim); // fascia
    }
    b.bevelled({0, 5.45f, 0}, {9.4f, 0.14f, 0.4f}, 0.04f, shade(roof, 0.75f)); // ridge
    const std::vector<vec2> gable = {{3.1f, 0.0f}, {0.0f, 1.05f}, {-3.1f, 0.0f}};
    for (float x : {-4.3f, 4.3f}) {
        b.shaped(shapes::loft(gable, {{-0.05f}, {0.05f}}), {x, 4.2f, 0}, board, {0, 90, 0});
    }
    // The back wall in vertical boards of two shades, with a trim round it.
    for (int i = 0; i < 8; ++i) {
        b.box({-3.675f + 1.05f * static_cast<float>(i), 2.0f, -3.2f}, {1.05f, 4.0f, 0.2f},
              i % 2 ? board : shade(board, 0.88f));
    }
    b.box({0, 0.15f, -3.08f}, {8.4f, 0.3f, 0.06f}, kTrim);
    b.box({0, 3.85f, -3.08f}, {8.4f, 0.15f, 0.06f}, kTrim);
    // A sign board over the front.
    b.box({0, 4.55f, 3.3f}, {2.6f, 0.6f, 0.08f}, kTrim);
    b.box({0, 4.55f, 3.35f}, {2.3f, 0.4f, 0.06f}, Color::rgb8(40, 100, 50));
    for (int i = 0; i < 3; ++i) {
        b.cylinder({-2.5f + 1.5f * static_cast<float>(i), 0.7f, -2.2f}, 0.7f, 1.2f, kStraw,
                   {0, 0, 90});
    }
    return b.done();
}

} // namespace art
