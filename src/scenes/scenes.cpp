#include "scenes/scenes.hpp"

namespace scenes {

void register_all(hm::SceneManager& manager)
{
    manager.add({kBootScene, 0, {}, [](hm::Scene& scene, const hm::PreparedScene&) {
                     scene.create("Main Camera");
                 }});
}

} // namespace scenes
