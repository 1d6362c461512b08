/*
 * Loads the campaign's tables, then gives the scene manager entries that pair a scene name with
 * the function that fills that scene. The builders run later, when the manager calls them, so
 * registering builds nothing by itself. Each campaign entry runs its own builder first and then
 * adds the saved sound levels with the campaign's keys.
 */
#include "scenes/scenes.hpp"

#include "audio/saved_levels.hpp"
#include "platform/core/game_object.hpp"
#include "platform/core/scene.hpp"

#include "scenes/campaign_data.hpp"
#include "scenes/front_scenes.hpp"
#include "scenes/gameplay_scene.hpp"
#include "scenes/kit_scenes.hpp"
#include "scenes/test_scene.hpp"

namespace scenes {

void add_saved_sound_levels(hm::Scene& scene, SavedSoundLevels::Keys keys)
{
    scene.create("SavedSoundLevels").add<SavedSoundLevels>().keys = keys;
}

bool register_all(hm::SceneManager& manager, std::string& error)
{
    // The tables load before the first add, so a failure leaves the manager without a single scene
    // from here.
    if (!load_campaign(error)) {
        return false;
    }
    manager.add({kBootScene, 0, {}, [](hm::Scene& s, const hm::PreparedScene&) {
                     build_boot(s);
                     add_saved_sound_levels(s, SavedSoundLevels::Keys::Campaign);
                 }});
    manager.add({kMenuScene, 5, {}, [](hm::Scene& s, const hm::PreparedScene&) {
                     build_menu(s);
                     add_saved_sound_levels(s, SavedSoundLevels::Keys::Campaign);
                 }});
    manager.add({kGamePlayScene, 6, {}, [](hm::Scene& s, const hm::PreparedScene&) {
                     build_gameplay(s);
                     add_saved_sound_levels(s, SavedSoundLevels::Keys::Campaign);
                 }});
    register_kit_scenes(manager);
    register_test_scene(manager);
    return true;
}

} // namespace scenes
