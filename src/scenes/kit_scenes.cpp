#include "scenes/kit_scenes.hpp"

#include "scenes/kit_builders.hpp"
#include "scenes/kit_parts.hpp"
#include "scenes/scenes.hpp"

namespace scenes {

void register_kit_scenes(hm::SceneManager& manager)
{
    using Builder = void (*)(hm::Scene&);
    struct Entry {
        const char* name;
        int index;
        Builder build;
    };
    // The kit addresses its scenes by build index: 1 menu, 2 level list, 3 store, 4 level.
    const Entry entries[] = {{kKitSplashScene, -1, kit::build_splash},
                             {kit::kMenuScene, 1, kit::build_menu},
                             {kit::kLevelsScene, 2, kit::build_levels},
                             {kit::kStoreScene, 3, kit::build_store},
                             {kit::kGameScene, 4, kit::build_game}};
    for (const Entry& e : entries) {
        Builder build = e.build;
        // No preparation off the main thread: the tables are small and read once, and a
        // background load then finishes on a fixed frame, so headless runs repeat exactly.
        manager.add({e.name, e.index, {}, [build](hm::Scene& scene, const hm::PreparedScene&) {
                         build(scene);
                         add_saved_sound_levels(scene, SavedSoundLevels::Keys::Kit);
                     }});
    }
}

} // namespace scenes
