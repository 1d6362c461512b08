#pragma once
// The builders of the kit's scenes (registered by register_kit_scenes).

#include "platform/core/scene.hpp"

namespace scenes::kit {

inline constexpr const char* kMenuScene = "KitMenu";
inline constexpr const char* kLevelsScene = "KitLevels";
inline constexpr const char* kStoreScene = "KitStore";
inline constexpr const char* kGameScene = "KitGamePlay";

void build_splash(hm::Scene& scene);
void build_menu(hm::Scene& scene);
void build_levels(hm::Scene& scene);
void build_store(hm::Scene& scene);
void build_game(hm::Scene& scene);

} // namespace scenes::kit
