#pragma once
// Registers every scene of the game with its builder.

#include "platform/core/scene.hpp"

namespace scenes {

/// The scene the game starts on.
inline constexpr const char* kBootScene = "Boot";
/// The level kit's first scene.
inline constexpr const char* kKitSplashScene = "KitSplash";

/// Registers the campaign's and the kit's scenes.
void register_all(hm::SceneManager& manager);

} // namespace scenes
