#include "scenes/kit_scenes.hpp"

namespace scenes {

void register_kit_scenes(hm::SceneManager& /*manager*/) {}

} // namespace scenes
