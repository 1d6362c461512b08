/*
 * Reduces the tractor's pose and a target to a signed angle and a distance on the XZ plane,
 * ignoring height.
 */
#include "autopilot/steering.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "platform/core/game_object.hpp"

namespace autopilot {

Bearing bearing_to(const hm::GameObject& tractor, const glm::vec3& target)
{
    const glm::vec3 f = tractor.forward();
    const glm::vec3 p = tractor.position();
    // Nudged so a tractor standing on end still has a heading.
    const glm::vec2 ahead = glm::normalize(glm::vec2(f.x, f.z) + glm::vec2(1e-6f, 0.0f));
    const glm::vec2 to = glm::vec2(target.x - p.x, target.z - p.z);
    const float distance = glm::length(to);
    // The floor avoids a division by zero when the tractor stands on the target.
    const glm::vec2 dir = to / std::max(distance, 1e-4f);
    // Facing +Z with the target towards +X: 1 * 1 - 0 * 0 = 1 and the dot product is 0, so the
    // angle is +90 degrees, to the right.
    const float cross = ahead.y * dir.x - ahead.x * dir.y;
    return {std::atan2(cross, glm::dot(ahead, dir)), distance};
}

} // namespace autopilot
