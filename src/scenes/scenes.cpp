/*
 * Loads the campaign's tables, then gives the scene manager a build function for each scene; a
 * failed load returns before anything is added, so no scene is registered without usable tables.
 */
#include "scenes/scenes.hpp"

#include "scenes/campaign_data.hpp"
#include "scenes/front_scenes.hpp"
#include "scenes/gameplay_scene.hpp"
#include "scenes/kit_scenes.hpp"
#include "scenes/test_scene.hpp"

namespace scenes {

bool register_all(hm::SceneManager& manager, std::string& error)
{
    if (!load_campaign(error)) {
        return false;
    }
    manager.add({kBootScene, 0, {}, [](hm::Scene& s, const hm::PreparedScene&) { build_boot(s); }});
    manager.add({kMenuScene, 5, {}, [](hm::Scene& s, const hm::PreparedScene&) { build_menu(s); }});
    manager.add(
        {kGamePlayScene, 6, {}, [](hm::Scene& s, const hm::PreparedScene&) { build_gameplay(s); }});
    register_kit_scenes(manager);
    register_test_scene(manager);
    return true;
}

} // namespace scenes
