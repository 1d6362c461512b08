#pragma once
// A newcomer's way of driving, for scenarios: no plan, no look at the level's data, only what
// the screen shows. Toward the beacon that is up (the waiting implement's, then the field's
// entry), and once at the field toward the nearest patch still marked to do (a lit one first),
// preferring what lies ahead, as a player steering by eye does. Keys (attach, lower) are the
// scenario's to press, as the step list tells.

#include <optional>

#include <glm/vec3.hpp>

#include "platform/input/input.hpp"

namespace hm {
class Engine;
class GameObject;
} // namespace hm

namespace app {

/// What the player would steer at now, or nothing (no tractor, nothing shown to go to).
std::optional<glm::vec3> guidance_target(const hm::GameObject& tractor);
/// This frame's drive input for the tractor the player drives; all zero when there is none.
hm::DriveInput guided_drive(hm::Engine& engine);

} // namespace app
