#pragma once
// The campaign's scenes outside a level: the boot scene (consent, splash, the fade overlay)
// and the scene "Menu" with its three panels (main menu, garage, mission selection).

#include "platform/core/scene.hpp"

namespace scenes {

inline constexpr const char* kMenuScene = "Menu";

void build_boot(hm::Scene& scene);
void build_menu(hm::Scene& scene);

} // namespace scenes
