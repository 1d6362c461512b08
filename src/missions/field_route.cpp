#include "missions/field_route.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "platform/physics/vehicle.hpp"

namespace route {

namespace {

constexpr float kPi = 3.14159265f;
/// Path points are about this far apart.
constexpr float kStep = 1.0f;
/// A lone last line of patches may have its pass moved out this far short of the reach, so
/// the turn into it keeps the full spacing (a tight turn is a longer one).
constexpr float kLoneLineSlack = 0.5f;

/// One way of laying the passes: along x or z, starting from the low or high side across,
/// heading first toward the low or high end along.
struct Layout {
    bool along_x = false;
    bool start_high_across = false;
    bool start_high_along = false;
    /// Every other pass out, the ones between on the way back: each turn then spans two
    /// spacings, for a tractor that cannot turn round within one.
    bool skip = false;
};

glm::vec2 world_of(bool along_x, float across, float along)
{
    return along_x ? glm::vec2(along, across) : glm::vec2(across, along);
}

/// Patch lines across the passes' way, and their centres' coordinates across and along.
struct Lines {
    std::vector<float> across; ///< each line's centre across the passes' way, low to high
    float along_lo = 0.0f;     ///< the first and last patch centres along the way
    float along_hi = 0.0f;
};

Lines lines_of(const FieldGrid& f, bool along_x)
{
    Lines l;
    const int n_across = along_x ? f.rows : f.cols;
    const int n_along = along_x ? f.cols : f.rows;
    for (int i = 0; i < n_across; ++i) {
        const glm::vec2 c = along_x ? f.patch_centre(0, i) : f.patch_centre(i, 0);
        l.across.push_back(along_x ? c.y : c.x);
    }
    const glm::vec2 lo = f.patch_centre(0, 0);
    const glm::vec2 hi = along_x ? f.patch_centre(n_along - 1, 0) : f.patch_centre(0, n_along - 1);
    l.along_lo = along_x ? lo.x : lo.y;
    l.along_hi = along_x ? hi.x : hi.y;
    return l;
}

/// Patch lines one pass covers: every line whose centre lies within the reach of the pass.
int lines_per_pass(const FieldGrid& f, const Implement& imp)
{
    // Strictly inside: a box only grazing a patch's edge may not touch it.
    const float band = 2.0f * reach_across(f, imp) - 1e-3f;
    return std::max(1, static_cast<int>(std::floor(band / f.patch)) + 1);
}

/// The passes' coordinates across, in the order driven, from the start side.
std::vector<float> pass_lines(const FieldGrid& f, const Implement& imp, const Lines& l,
                              bool from_high)
{
    const int k = lines_per_pass(f, imp);
    const float spacing = static_cast<float>(k) * f.patch;
    const float reach = reach_across(f, imp);
    std::vector<float> centres = l.across;
    if (from_high) {
        std::reverse(centres.begin(), centres.end());
    }
    const float dir = from_high ? -1.0f : 1.0f;
    std::vector<float> out;
    for (size_t g = 0; g < centres.size(); g += static_cast<size_t>(k)) {
        const size_t end = std::min(centres.size(), g + static_cast<size_t>(k));
        float sum = 0.0f;
        for (size_t i = g; i < end; ++i) {
            sum += centres[i];
        }
        float line = sum / static_cast<float>(end - g);
        if (end - g < static_cast<size_t>(k) && !out.empty()) {
            // Fewer lines than a pass covers: keep the spacing where the reach allows.
            const float first = centres[g], last = centres[end - 1];
            const float slack = reach - kLoneLineSlack;
            const float wanted = out.back() + dir * spacing;
            const float lo = std::min(last - slack, first + slack);
            const float hi = std::max(last - slack, first + slack);
            line = std::clamp(wanted, std::min(lo, hi), std::max(lo, hi));
            // Only ever outward of its lines' middle, never back toward the last pass.
            if ((line - sum / static_cast<float>(end - g)) * dir < 0.0f) {
                line = sum / static_cast<float>(end - g);
            }
        }
        out.push_back(line);
    }
    return out;
}

void push_arc(std::vector<glm::vec2>& path, glm::vec2 centre, float radius, float a0, float a1,
              const glm::vec2& ex, const glm::vec2& ey, const glm::vec2& origin)
{
    const int n = std::max(2, static_cast<int>(std::ceil(std::fabs(a1 - a0) * radius / kStep)));
    for (int s = 1; s <= n; ++s) {
        const float a = a0 + (a1 - a0) * static_cast<float>(s) / static_cast<float>(n);
        const glm::vec2 local = centre + radius * glm::vec2(std::cos(a), std::sin(a));
        path.push_back(origin + local.x * ex + local.y * ey);
    }
}

void push_line(std::vector<glm::vec2>& path, glm::vec2 a, glm::vec2 b)
{
    const float len = glm::length(b - a);
    const int n = std::max(1, static_cast<int>(std::ceil(len / kStep)));
    for (int s = 1; s <= n; ++s) {
        path.push_back(a + (b - a) * (static_cast<float>(s) / static_cast<float>(n)));
    }
}

/// The U-turn from `at` heading `ahead` to the line `offset` to the side `side` (unit), back at
/// the same level, as path points (`at` itself not repeated).
void push_turn(std::vector<glm::vec2>& path, glm::vec2 at, glm::vec2 ahead, glm::vec2 side,
               float offset, float r)
{
    // Local frame: x toward the next line, y ahead.
    if (offset >= 2.0f * r) {
        push_arc(path, {r, 0.0f}, r, kPi, kPi * 0.5f, side, ahead, at);
        push_line(path, at + side * r + ahead * r, at + side * (offset - r) + ahead * r);
        push_arc(path, {offset - r, 0.0f}, r, kPi * 0.5f, 0.0f, side, ahead, at);
        return;
    }
    // A bulb: out away from the next line, round, and back in.
    const float alpha = std::acos(std::clamp((offset * 0.5f + r) / (2.0f * r), -1.0f, 1.0f));
    const float h = std::sqrt(std::max(0.0f, 4.0f * r * r - std::pow(offset * 0.5f + r, 2.0f)));
    push_arc(path, {-r, 0.0f}, r, 0.0f, alpha, side, ahead, at);
    push_arc(path, {offset * 0.5f, h}, r, kPi + alpha, -alpha, side, ahead, at);
    push_arc(path, {offset + r, 0.0f}, r, kPi - alpha, kPi, side, ahead, at);
}

/// The plan for one layout.
Plan lay_out(const FieldGrid& f, const Implement& imp, float r, glm::vec2 from, const Layout& lay,
             float overrun)
{
    Plan plan;
    plan.along_x = lay.along_x;
    plan.turn_radius = r;
    plan.spacing = static_cast<float>(lines_per_pass(f, imp)) * f.patch;
    const Lines l = lines_of(f, lay.along_x);
    std::vector<float> lines = pass_lines(f, imp, l, lay.start_high_across);
    if (lay.skip) {
        std::vector<float> order;
        for (size_t i = 0; i < lines.size(); i += 2) {
            order.push_back(lines[i]);
        }
        for (size_t i = lines.size() - (lines.size() % 2 == 0 ? 1 : 2); i < lines.size(); i -= 2) {
            order.push_back(lines[i]);
        }
        lines = std::move(order);
    }
    const float ra = reach_along(f, imp);
    const float e = imp.behind;
    const glm::vec2 up = world_of(lay.along_x, 0.0f, 1.0f);
    bool heading_up = !lay.start_high_along;
    plan.path.reserve(lines.size() * static_cast<size_t>(l.along_hi - l.along_lo + 40.0f));
    for (size_t i = 0; i < lines.size(); ++i) {
        const float sgn = heading_up ? 1.0f : -1.0f;
        const float first = heading_up ? l.along_lo : l.along_hi;
        const float last = heading_up ? l.along_hi : l.along_lo;
        // The tractor is `e` ahead of its implement, which touches a patch within `ra` of it.
        const float end = last - sgn * ra + sgn * e + sgn * overrun;
        const float start = first - sgn * ra + sgn * e - sgn * overrun;
        Pass pass{world_of(lay.along_x, lines[i], start), world_of(lay.along_x, lines[i], end)};
        if (i == 0) {
            plan.path.push_back(pass.from);
        } else {
            // Out of the last pass: a U-turn at its end's level onto the new line, whose pass
            // then runs straight from there (the implement swings in behind the tractor).
            const Pass& prev = plan.passes.back();
            const glm::vec2 ahead = -sgn * up; // the last pass's way
            const glm::vec2 across = pass.from - prev.to;
            const glm::vec2 side_dir = across - glm::dot(across, ahead) * ahead;
            const float offset = glm::length(side_dir);
            const glm::vec2 side = offset > 1e-4f ? side_dir / offset : glm::vec2(0.0f);
            push_turn(plan.path, prev.to, ahead, side, offset, r);
            plan.turn_m += turn_length(offset, r);
            pass.from = prev.to + side * offset;
            if (glm::dot(pass.to - pass.from, ahead) > 0.0f) {
                // An implement hung so close that the turn already passed its last patch.
                pass.to = pass.from;
            }
        }
        plan.pass_starts.push_back(plan.path.size() - 1);
        push_line(plan.path, pass.from, pass.to);
        plan.pass_m += glm::length(pass.to - pass.from);
        plan.passes.push_back(pass);
        heading_up = !heading_up;
    }
    plan.approach_m = plan.passes.empty() ? 0.0f : glm::length(plan.passes.front().from - from);
    return plan;
}

} // namespace

glm::vec2 FieldGrid::patch_centre(int c, int r) const
{
    return centre +
           glm::vec2(patch * (static_cast<float>(c) - 0.5f * static_cast<float>(cols - 1)),
                     patch * (static_cast<float>(r) - 0.5f * static_cast<float>(rows - 1)));
}

float reach_across(const FieldGrid& field, const Implement& implement)
{
    return 0.5f * (implement.width + field.patch);
}

float reach_along(const FieldGrid& field, const Implement& implement)
{
    return 0.5f * (implement.length + field.patch);
}

float turning_radius(const hm::VehicleSpec& spec)
{
    const float steer = std::clamp(spec.max_steer_deg, 5.0f, 80.0f) * kPi / 180.0f;
    return spec.wheel_base / std::sin(steer);
}

float turn_length(float offset, float radius)
{
    const float r = radius;
    if (offset >= 2.0f * r) {
        return kPi * r + offset - 2.0f * r;
    }
    const float alpha = std::acos(std::clamp((offset * 0.5f + r) / (2.0f * r), -1.0f, 1.0f));
    return r * (kPi + 4.0f * alpha);
}

Plan plan_route(const FieldGrid& field, const Implement& implement, float turn_radius,
                glm::vec2 from, float overrun)
{
    if (field.cols <= 0 || field.rows <= 0 || field.patch <= 0.0f) {
        return {};
    }
    Plan best;
    float best_par = std::numeric_limits<float>::max();
    for (const bool along_x : {false, true}) {
        // The corner nearest the tractor for this way of driving.
        Plan nearest;
        for (const bool high_across : {false, true}) {
            for (const bool high_along : {false, true}) {
                // Passes side by side, or every other one when that turns shorter.
                Plan p = lay_out(field, implement, turn_radius, from,
                                 {along_x, high_across, high_along, false}, overrun);
                if (p.passes.size() >= 3) {
                    Plan skipping = lay_out(field, implement, turn_radius, from,
                                            {along_x, high_across, high_along, true}, overrun);
                    if (skipping.par_m() < p.par_m() - 0.01f) {
                        p = std::move(skipping);
                    }
                }
                if (nearest.empty() || p.approach_m < nearest.approach_m - 1e-3f ||
                    (p.approach_m < nearest.approach_m + 1e-3f && p.par_m() < nearest.par_m())) {
                    nearest = std::move(p);
                }
            }
        }
        // The shorter way with its turns; a tie goes to the nearer start.
        const float par = nearest.par_m();
        if (par < best_par - 0.01f ||
            (par < best_par + 0.01f && nearest.approach_m < best.approach_m)) {
            best_par = par;
            best = std::move(nearest);
        }
    }
    return best;
}

float lower_bound(const FieldGrid& field, const Implement& implement, float turn_radius,
                  glm::vec2 from)
{
    if (field.cols <= 0 || field.rows <= 0) {
        return 0.0f;
    }
    const float ra = reach_along(field, implement);
    const float rc = reach_across(field, implement);
    // The tractor at the first touch: its implement within reach of a patch, itself `behind`
    // further on.
    const glm::vec2 lo = field.patch_centre(0, 0),
                    hi = field.patch_centre(field.cols - 1, field.rows - 1);
    const glm::vec2 nearest = glm::clamp(from, lo, hi);
    const float approach =
        std::max(0.0f, glm::length(from - nearest) - implement.behind - std::hypot(ra, rc));
    const int k = lines_per_pass(field, implement);
    float best = std::numeric_limits<float>::max();
    for (const bool along_x : {false, true}) {
        const int across = along_x ? field.rows : field.cols;
        const int along = along_x ? field.cols : field.rows;
        const int passes = (across + k - 1) / k;
        // Each pass carries the implement from touching its first patch to touching its last;
        // each turn reverses the way, at least a half circle.
        const float span = field.patch * static_cast<float>(along - 1);
        const float work = static_cast<float>(passes) * std::max(0.0f, span - 2.0f * ra) +
                           static_cast<float>(passes - 1) * kPi * turn_radius;
        best = std::min(best, work);
    }
    return approach + best;
}

Offset offset_from(const Pass& pass, glm::vec2 point)
{
    const glm::vec2 way = pass.to - pass.from;
    const float len = glm::length(way);
    const glm::vec2 ahead = len > 1e-4f ? way / len : glm::vec2(0.0f, 1.0f);
    // Right of the way: +x is right of +z.
    const glm::vec2 right{ahead.y, -ahead.x};
    const glm::vec2 d = point - pass.from;
    return {glm::dot(d, right), glm::dot(d, ahead)};
}

} // namespace route
