#pragma once
// The test scene of the components that no game scene carries.

#include "platform/core/scene.hpp"

namespace scenes {

inline constexpr const char* kTestComponentsScene = "TestComponents";

void register_test_scene(hm::SceneManager& manager);

} // namespace scenes
