/*
 * Builds a small, fully wired gameplay scene that tests can adjust before it runs. KitLevelRig
 * creates the dialogs, widgets and levels in the caller's world, then hands them to one handler;
 * start() sets the lifecycle going, so changes to the initial setup belong between the constructor
 * and that call. The level objects, models and timers are kept in the same order, so the handler's
 * selectedLevel indexes them all. The free functions prepare the surroundings: empty scenes to
 * load into, a coin ledger, and a search of the log.
 */
#pragma once
// A kit gameplay scene in miniature: a handler with its dialogs and widgets, and `count`
// levels, each an inactive object with a level model and a timer child.

#include <vector>

#include "kit/GameplayScript_Handler.hpp"
#include "kit/LevelModel_Handler.hpp"
#include "kit/TimerScript.hpp"
#include "platform/core/engine.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "support/test_world.hpp"

namespace kit_test {

/// Whether some log line contains `part`.
inline bool logged(hm::test::TestWorld& world, std::string_view part)
{
    // Searches the whole log of this world, not just the lines since the last check, so a match
    // may come from an earlier step of the test.
    for (std::string_view line : world.log().lines()) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

/// The build indices of the kit's scenes, registered empty so loads can be observed.
inline void register_kit_indices(hm::test::TestWorld& world)
{
    auto& scenes = world.engine().scenes();
    const char* names[] = {"KitMenu", "KitLevels", "KitStore", "KitGame"};
    for (int i = 0; i < 4; ++i) {
        // Skipping names already present allows repeated calls on one world. Indices are i + 1, so
        // KitMenu is 1, KitLevels 2, KitStore 3 and KitGame 4.
        if (!scenes.has(names[i])) {
            scenes.add({names[i], i + 1, {}, [](hm::Scene&, const hm::PreparedScene&) {}});
        }
    }
}

// One spec serves the whole rig: `loading` goes to the handler, and the other values are copied
// into every level's model.
struct LevelSpec {
    float loading = 3.0f;
    bool cut_scene = false;
    float cut_scene_duration = 8.0f;
    bool timed = false;
    float time = 60.0f;
};

// Holds plain pointers to objects made in `world` and frees none of them, so the rig must not be
// used after that world is gone.
struct KitLevelRig {
    hm::test::TestWorld& world;
    GameplayScript_Handler* gsh = nullptr;
    std::vector<LevelModel_Handler*> models;
    std::vector<TimerScript*> timers;
    hm::GameObject* objDialoug = nullptr;
    hm::GameObject* loading = nullptr;
    hm::GameObject* pause = nullptr;
    hm::GameObject* failed = nullptr;
    hm::GameObject* complete = nullptr;
    hm::GameObject* skip = nullptr;
    hm::GameObject* offer = nullptr;
    hm::GameObject* timeBar = nullptr;
    hm::GameObject* button = nullptr;
    hm::Text* objText = nullptr;
    hm::Text* timerText = nullptr;
    hm::Text* coins = nullptr;
    hm::Image* spinner = nullptr;
    hm::Button* offerButton = nullptr;

    KitLevelRig(hm::test::TestWorld& w, int count, LevelSpec spec = {}) : world(w)
    {
        auto inactive = [&](const char* name) {
            hm::GameObject& o = world.create(name);
            o.set_active(false);
            return &o;
        };
        objDialoug = inactive("ObjDialog");
        objText = &world.create("ObjText").add<hm::Text>();
        loading = inactive("Loading");
        pause = inactive("Pause");
        failed = inactive("Failed");
        complete = inactive("Complete");
        skip = inactive("Skip");
        offer = inactive("Offer");
        timeBar = inactive("TimeBar");
        button = &world.create("BtnPause");
        timerText = &world.create("TimerText").add<hm::Text>();
        coins = &world.create("Coins").add<hm::Text>();
        spinner = &world.create("Spinner").add<hm::Image>();
        // Starts empty, so any fill seen later was put there by the code being tested.
        spinner->fill_amount = 0.0f;
        // A child of the inactive offer, so the button stays out of play until the offer itself is
        // opened.
        offerButton = &world.create("WatchAd", offer).add<hm::Button>();

        std::vector<hm::GameObject*> levels;
        for (int i = 0; i < count; ++i) {
            hm::GameObject& level = world.create("Level" + std::to_string(i));
            auto& model = level.add<LevelModel_Handler>();
            hm::GameObject& timer_obj = world.create("Timer", &level);
            // The timer carries its own inactive flag, so switching its level on does not start
            // it; something has to activate the timer object too.
            timer_obj.set_active(false);
            auto& timer = timer_obj.add<TimerScript>();
            model.primaryObjective = "Objective " + std::to_string(i);
            model.containsCutScene = spec.cut_scene;
            model.cutSceneDuration = spec.cut_scene_duration;
            model.isTimeOn = spec.timed;
            model.timeAloted = spec.time;
            model.timerScript = &timer;
            level.set_active(false);
            levels.push_back(&level);
            models.push_back(&model);
            timers.push_back(&timer);
        }
        auto& h = world.create("Handler").add<GameplayScript_Handler>();
        h.objDialoug = objDialoug;
        h.objText = objText;
        h.gpButtons = {button};
        h.loadingScreen = loading;
        h.loadingScreenDisplayTime = spec.loading;
        h.pauseScreen = pause;
        h.failedScreen = failed;
        h.completeScreen = complete;
        h.Levels = levels;
        h.skipCutScene = skip;
        h.totalCoinsEarned = coins;
        h.timerText = timerText;
        h.rewardedAd = offer;
        h.spinnerImage = spinner;
        h.offerButton = offerButton;
        h.timeToBeAlotedAfterRewardedVideo = 30.0f;
        h.timeBar = timeBar;
        gsh = &h;
    }

    /// Starts the lifecycle and runs the first frame (level spawned, timer set up).
    void start()
    {
        world.settle();
        world.frame();
    }
    // Follows the handler's current choice rather than a fixed level. selectedLevel is not checked
    // here: it must be from 0 to count - 1, and a negative value would become a huge index through
    // the cast.
    TimerScript& timer() { return *timers[static_cast<size_t>(gsh->selectedLevel)]; }
};

/// A ledger in the persistent scene, as the kit splash leaves it.
inline StoreScriptHandler& make_ledger(hm::test::TestWorld& world, std::vector<int32_t> rewards,
                                       std::vector<int32_t> prices = {0, 500, 1500, 4000})
{
    // The default price list has four entries, one per player of a four-player store, with player
    // 0 free.
    auto& ledger = world.spawn<StoreScriptHandler>("StoreScript");
    ledger.rewardPerLevels = std::move(rewards);
    ledger.costOfProduct = std::move(prices);
    return ledger;
}

} // namespace kit_test
