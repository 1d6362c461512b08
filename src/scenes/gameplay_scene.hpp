#pragma once
// The campaign's level scene "GamePlay": the farm, the 25 level objects, the implement areas,
// the four tractors with their implements and trailers, the guidance arrow, water, storage
// points, the HUD and the dialogs, wired the way the mission components expect.

#include "platform/core/scene.hpp"

namespace scenes {

inline constexpr const char* kGamePlayScene = "GamePlay";

void build_gameplay(hm::Scene& scene);

} // namespace scenes
