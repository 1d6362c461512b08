#pragma once
// The game's colours, shared by its dialogs, buttons and HUD.

#include "platform/core/color.hpp"

namespace art::palette {

inline constexpr hm::Color kPanel = hm::Color(0.08f, 0.12f, 0.08f, 0.88f);
inline constexpr hm::Color kPanelLight = hm::Color(0.95f, 0.93f, 0.85f, 0.96f);
inline constexpr hm::Color kGreen = hm::Color(0.26f, 0.55f, 0.22f, 1.0f);
inline constexpr hm::Color kOrange = hm::Color(0.9f, 0.55f, 0.15f, 1.0f);
inline constexpr hm::Color kRed = hm::Color(0.75f, 0.2f, 0.15f, 1.0f);
inline constexpr hm::Color kGrey = hm::Color(0.35f, 0.37f, 0.4f, 1.0f);
inline constexpr hm::Color kGold = hm::Color(0.98f, 0.8f, 0.2f, 1.0f);
/// Behind a whole screen with no world to show: the farm at dusk.
inline constexpr hm::Color kDusk = hm::Color::rgb8(22, 44, 24);

} // namespace art::palette
