#pragma once
// Registers every scene of the game with its builder.

#include <string>

#include "audio/saved_levels.hpp"
#include "platform/core/scene.hpp"

namespace scenes {

/// The scene the game starts on.
inline constexpr const char* kBootScene = "Boot";
/// The level kit's first scene.
inline constexpr const char* kKitSplashScene = "KitSplash";

/// Registers the campaign's and the kit's scenes. False, with `error` naming the data file,
/// the place and what is wrong, when the campaign's tables cannot be used.
bool register_all(hm::SceneManager& manager, std::string& error);

/// Gives the scene the component that applies the saved sound levels before its first frame.
void add_saved_sound_levels(hm::Scene& scene, SavedSoundLevels::Keys keys);

} // namespace scenes
