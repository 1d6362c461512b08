#pragma once
// The steering both autopilots share: where a target lies from the tractor, on the ground.

#include <glm/vec3.hpp>

namespace hm {
class GameObject;
} // namespace hm

namespace autopilot {

struct Bearing {
    /// From the tractor's heading to the target, radians, positive to the right (+X is right
    /// of +Z).
    float angle = 0.0f;
    /// Ground distance to the target (height left out).
    float distance = 0.0f;
};

Bearing bearing_to(const hm::GameObject& tractor, const glm::vec3& target);

} // namespace autopilot
