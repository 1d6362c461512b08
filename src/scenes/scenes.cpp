#include "scenes/scenes.hpp"

#include "scenes/kit_scenes.hpp"

namespace scenes {

void register_all(hm::SceneManager& manager)
{
    manager.add({kBootScene, 0, {}, [](hm::Scene& scene, const hm::PreparedScene&) {
                     scene.create("Main Camera");
                 }});
    register_kit_scenes(manager);
}

} // namespace scenes
