#pragma once
// The level kit's scenes: splash, kit menu (1), level list (2), selection store (3), kit
// gameplay (4).

#include "platform/core/scene.hpp"

namespace scenes {

/// Registers the kit's scenes with their builders.
void register_kit_scenes(hm::SceneManager& manager);

} // namespace scenes
