#pragma once
// The route planner of a field: the back-and-forth route a farmer would drive, from the
// field's patches, the implement's reach and the tractor's turning circle. Its length from the
// first worked patch to the last is the field's par distance, which the guidance lines show,
// the autopilot drives and the result scores against. Plain maths: no engine.

#include <vector>

#include <glm/vec2.hpp>

namespace hm {
struct VehicleSpec;
} // namespace hm

namespace route {

/// A field of cols x rows square patches on the ground (x, z), its centre at `centre`.
struct FieldGrid {
    glm::vec2 centre{0.0f};
    int cols = 0;
    int rows = 0;
    float patch = 4.0f;
    /// The centre of patch (c, r): columns along x, rows along z.
    glm::vec2 patch_centre(int c, int r) const;
};

/// The implement's working volume on the ground, and how far behind the tractor's centre it
/// hangs.
struct Implement {
    float width = 3.6f;  ///< across the tractor
    float length = 1.4f; ///< along it
    float behind = 3.6f;
};

/// How far from its centre a patch is touched by the implement's volume, across and along
/// the way it drives (the two boxes overlap).
float reach_across(const FieldGrid& field, const Implement& implement);
float reach_along(const FieldGrid& field, const Implement& implement);

/// The tightest circle the tractor's centre drives at full lock at headland speed, from its
/// wheel base and steering angle (the front axle's circle, which the centre's matches once the
/// tyres' slip is counted; faster, the circle widens).
float turning_radius(const hm::VehicleSpec& spec);

/// One straight working run, as the tractor's centre drives it: the implement touches its
/// first patch with the tractor at `from` and its last with the tractor at `to`.
struct Pass {
    glm::vec2 from{0.0f};
    glm::vec2 to{0.0f};
};

struct Plan {
    /// Passes in the order they are driven.
    std::vector<Pass> passes;
    /// The whole route as the tractor's centre drives it, from the start of the first pass
    /// to the end of the last, turns included, a point about every metre.
    std::vector<glm::vec2> path;
    /// Index into `path` where each pass starts (same order as `passes`).
    std::vector<size_t> pass_starts;
    bool along_x = false; ///< passes run along x (else along z)
    float spacing = 0.0f; ///< between neighbouring passes
    float turn_radius = 0.0f;
    float approach_m = 0.0f; ///< straight from the planner's start point to the first pass
    float pass_m = 0.0f;     ///< the passes' lengths
    float turn_m = 0.0f;     ///< the headland turns' lengths
    /// The field's par distance: the first worked patch to the last.
    float par_m() const { return pass_m + turn_m; }
    bool empty() const { return passes.empty(); }
};

/// The shortest turn at a field's end between two passes `offset` apart, driven the other way,
/// for a turning radius r: two quarter circles and a straight across when the passes are at
/// least 2r apart, else a bulb (out, round, back in).
float turn_length(float offset, float radius);

/// Plans the route for a tractor standing at `from`: passes spaced by the implement's reach
/// (as many patch lines per pass as its volume touches at once), along whichever side of the
/// field gives the shorter route with its turns, from the corner nearest `from`. `overrun`
/// runs each pass on that far past its last patch (a driver's margin: the par has none).
Plan plan_route(const FieldGrid& field, const Implement& implement, float turn_radius,
                glm::vec2 from, float overrun = 0.0f);

/// A bound no route can beat: the straight line from `from` to the nearest point where the
/// implement can first touch the field, plus the fewest passes of the shortest length each,
/// plus the least turns between them.
float lower_bound(const FieldGrid& field, const Implement& implement, float turn_radius,
                  glm::vec2 from);

/// Where a point lies from a pass's line: metres to the right of its way (negative: left),
/// and how far along it from its start.
struct Offset {
    float across = 0.0f;
    float along = 0.0f;
};
Offset offset_from(const Pass& pass, glm::vec2 point);

} // namespace route
