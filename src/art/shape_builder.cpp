/*
 * Makes meshes in two ways: the unit shapes are built once and shared by reference, while the loft
 * and arch builders return a fresh mesh to each caller. The generated geometry goes through one
 * polygon routine, which appends vertices, grows the bounds and fixes the winding. A 2D outline,
 * such as a rounded top, becomes solid when it is swept through sections along Z, and the bevelled
 * box is a sweep of this kind. Arches are instead built segment by segment in the YZ plane.
 */
#include "art/shape_builder.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace art::shapes {

using glm::vec2;
using glm::vec3;
using hm::Mesh;

// Built on the first call and kept until the program ends. Callers get the same const mesh, so
// size and place have to be applied outside it.
const Mesh& unit_box()
{
    static auto m = Mesh::box(vec3(1.0f));
    return *m;
}
const Mesh& unit_cylinder()
{
    static auto m = Mesh::cylinder(0.5f, 1.0f, 14);
    return *m;
}
const Mesh& unit_sphere()
{
    static auto m = Mesh::sphere(0.5f, 10);
    return *m;
}
const Mesh& unit_sphere_low()
{
    static auto m = Mesh::sphere(0.5f, 6);
    return *m;
}
const Mesh& unit_cylinder_low()
{
    static auto m = Mesh::cylinder(0.5f, 1.0f, 6);
    return *m;
}

namespace {

/// Adds a convex polygon, wound so its triangles face `outward` whichever way the points
/// were listed.
void polygon(Mesh& m, const std::vector<vec3>& p, const std::vector<vec3>& n, vec3 outward)
{
    if (p.size() < 3) {
        return;
    }
    // Only the first three points decide the winding of the whole fan. A zero cross product counts
    // as not flipped.
    const bool flip = glm::dot(glm::cross(p[1] - p[0], p[2] - p[0]), outward) < 0.0f;
    // Taken before the push, so the indices start at this polygon's own vertices. Nothing is
    // shared with earlier polygons, which lets normals differ along a seam.
    const auto base = static_cast<uint32_t>(m.vertices.size());
    for (size_t i = 0; i < p.size(); ++i) {
        m.vertices.push_back({p[i], n[i], {0.0f, 0.0f}});
        m.bounds.encapsulate(p[i]);
    }
    // A fan from the first point: four points give 0,1,2 and 0,2,3. This covers the shape properly
    // only if it is convex.
    for (uint32_t i = 1; i + 1 < p.size(); ++i) {
        if (flip) {
            m.indices.insert(m.indices.end(), {base, base + i + 1, base + i});
        } else {
            m.indices.insert(m.indices.end(), {base, base + i, base + i + 1});
        }
    }
}

void flat(Mesh& m, const std::vector<vec3>& p, vec3 normal)
{
    polygon(m, p, std::vector<vec3>(p.size(), normal), normal);
}

} // namespace

// The profile closes itself by wrapping from its last point to its first. Sections should run
// towards +Z, since the first cap faces -Z and the last +Z. Too few points or sections give an
// empty mesh, not null.
std::shared_ptr<Mesh> loft(const std::vector<vec2>& profile, const std::vector<Section>& sections)
{
    auto m = std::make_shared<Mesh>();
    const size_t n = profile.size();
    if (n < 3 || sections.size() < 2) {
        return m;
    }
    vec2 centre(0.0f);
    for (const vec2& p : profile) {
        centre += p / static_cast<float>(n);
    }
    auto point = [&](size_t s, size_t i) {
        const Section& c = sections[s];
        const vec2& p = profile[i % n];
        return vec3(p.x * c.sx, p.y * c.sy + c.dy, c.z);
    };
    // Neighbouring faces less than 35 degrees apart share a normal; the 45 degree corners of a
    // regular octagon stay sharp.
    const float smooth = std::cos(glm::radians(35.0f));
    for (size_t s = 0; s + 1 < sections.size(); ++s) {
        // One face normal per edge of this band, then shared at the corners that are soft.
        std::vector<vec3> face(n);
        for (size_t i = 0; i < n; ++i) {
            const vec3 a = point(s, i), b = point(s, i + 1), c = point(s + 1, i + 1),
                       d = point(s + 1, i);
            // Crossing the diagonals still gives a normal when one edge of the quad has shrunk to
            // a point.
            vec3 f = glm::cross(c - a, d - b);
            const vec2 out2 = (profile[i] + profile[(i + 1) % n]) * 0.5f - centre;
            if (glm::dot(vec2(f.x, f.y), out2) < 0.0f) {
                f = -f;
            }
            const float len = glm::length(f);
            face[i] = len > 1e-9f ? f / len : vec3(out2, 0.0f);
        }
        for (size_t i = 0; i < n; ++i) {
            const vec3& prev = face[(i + n - 1) % n];
            const vec3& next = face[(i + 1) % n];
            const vec3& own = face[i];
            // Both faces at a soft corner compute the same average, so the shading meets there.
            // This blends round the profile only, not from one band to the next.
            const vec3 start = glm::dot(prev, own) > smooth ? glm::normalize(prev + own) : own;
            const vec3 end = glm::dot(next, own) > smooth ? glm::normalize(next + own) : own;
            const std::vector<vec3> quad = {point(s, i), point(s, i + 1), point(s + 1, i + 1),
                                            point(s + 1, i)};
            // Repeated profile points leave an edge without length, as when a rounded top has a
            // radius equal to its height and its first arc starts on the bottom corner.
            if (glm::length(quad[1] - quad[0]) < 1e-6f && glm::length(quad[2] - quad[3]) < 1e-6f) {
                continue;
            }
            polygon(*m, quad, {start, end, end, start}, own);
        }
    }
    for (size_t end = 0; end < 2; ++end) {
        const size_t s = end == 0 ? 0 : sections.size() - 1;
        std::vector<vec3> cap;
        for (size_t i = 0; i < n; ++i) {
            cap.push_back(point(s, i));
        }
        flat(*m, cap, vec3(0.0f, 0.0f, end == 0 ? -1.0f : 1.0f));
    }
    m->mark_modified();
    return m;
}

std::shared_ptr<Mesh> bevel_box(vec3 size, float bevel)
{
    const vec3 h = size * 0.5f;
    // Stopping at 0.9 of the smallest half size leaves some flat face on each side.
    const float b = std::clamp(bevel, 0.0f, std::min({h.x, h.y, h.z}) * 0.9f);
    // An octagon round Z, centred on the origin, then the two ends pulled in by the bevel.
    const std::vector<vec2> octagon = {{h.x, -h.y + b},  {h.x, h.y - b},  {h.x - b, h.y},
                                       {-h.x + b, h.y},  {-h.x, h.y - b}, {-h.x, -h.y + b},
                                       {-h.x + b, -h.y}, {h.x - b, -h.y}};
    // With size 2 x 1 x 1 and bevel 0.1 these are 0.9 and 0.8, so the end outline reaches x 0.9
    // and y 0.4, a bevel's width inside the full one. Width and height must be above zero.
    const float ix = (h.x - b) / h.x, iy = (h.y - b) / h.y;
    return loft(octagon, {{-h.z, ix, iy}, {-h.z + b}, {h.z - b}, {h.z, ix, iy}});
}

// Runs from bottom right over the top to bottom left, with the base at y = 0; the closing bottom
// edge is left to the loft. Steps must be at least 1 because it is a divisor. Four steps give 12
// points.
std::vector<vec2> rounded_top(float w, float h, float r, int steps)
{
    const float hw = w * 0.5f;
    r = std::clamp(r, 0.0f, std::min(hw, h));
    std::vector<vec2> p = {{hw, 0.0f}};
    for (int i = 0; i <= steps; ++i) {
        const float a = glm::radians(90.0f * static_cast<float>(i) / static_cast<float>(steps));
        p.push_back({hw - r + r * std::cos(a), h - r + r * std::sin(a)});
    }
    for (int i = 0; i <= steps; ++i) {
        const float a =
            glm::radians(90.0f + 90.0f * static_cast<float>(i) / static_cast<float>(steps));
        p.push_back({-hw + r + r * std::cos(a), h - r + r * std::sin(a)});
    }
    p.push_back({-hw, 0.0f});
    return p;
}

// Angles are in degrees, with 0 along +Z and 90 along +Y, and the width is centred on x = 0.
std::shared_ptr<Mesh> arch(float inner, float outer, float from, float to, float width,
                           int segments)
{
    auto m = std::make_shared<Mesh>();
    segments = std::max(segments, 1);
    const float hx = width * 0.5f;
    auto dir = [&](int i) {
        const float a =
            glm::radians(from + (to - from) * static_cast<float>(i) / static_cast<float>(segments));
        return vec3(0.0f, std::sin(a), std::cos(a));
    };
    for (int i = 0; i < segments; ++i) {
        const vec3 d0 = dir(i), d1 = dir(i + 1);
        // Each segment must span less than half a turn, or the two directions cancel or their sum
        // points to the wrong side.
        const vec3 mid = glm::normalize(d0 + d1);
        const vec3 x(hx, 0.0f, 0.0f);
        // Radial normals at the corners match those of the next segment, so the curve shades
        // smoothly while the sides stay flat.
        polygon(*m, {d0 * outer - x, d0 * outer + x, d1 * outer + x, d1 * outer - x},
                {d0, d0, d1, d1}, mid);
        polygon(*m, {d0 * inner - x, d0 * inner + x, d1 * inner + x, d1 * inner - x},
                {-d0, -d0, -d1, -d1}, -mid);
        flat(*m, {d0 * inner + x, d0 * outer + x, d1 * outer + x, d1 * inner + x}, vec3(1, 0, 0));
        flat(*m, {d0 * inner - x, d0 * outer - x, d1 * outer - x, d1 * inner - x}, vec3(-1, 0, 0));
    }
    for (int end = 0; end < 2; ++end) {
        const vec3 d = dir(end == 0 ? 0 : segments);
        // Points from the end into the arch; negated, it faces the cap outwards.
        const vec3 along = glm::normalize(dir(end == 0 ? 1 : segments - 1) - d);
        const vec3 x(hx, 0.0f, 0.0f);
        flat(*m, {d * inner - x, d * inner + x, d * outer + x, d * outer - x}, -along);
    }
    m->mark_modified();
    return m;
}

} // namespace art::shapes
