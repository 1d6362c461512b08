#include "kit/LevelModel_Handler.hpp"

#include "kit/TimerScript.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/game_object.hpp"

void LevelModel_Handler::on_start()
{
    const LevelHost::Hud hud = host ? host->level_hud() : LevelHost::Hud{};
    if (!timerScript) {
        if (hud.timeBar) {
            hud.timeBar->set_active(false);
        }
        return;
    }
    timerScript->time = timeAloted;
    if (host) {
        timerScript->timerText = hud.timerText;
    }
    // A timed level counts from its start, through the loading screen and the cut scene.
    timerScript->go().set_active(isTimeOn);
    timerScript->stopSpinner = !isTimeOn;
    timerScript->stopTimer = !isTimeOn;
    if (hud.timeBar) {
        hud.timeBar->set_active(isTimeOn);
    }
}

hm::Sequence LevelModel_Handler::cutSceneCalled()
{
    co_await hm::wait_seconds(cutSceneDuration);
    if (!skipCutScene && host) {
        host->cut_scene_over();
    }
}

void LevelModel_Handler::skipCutSceneHandler()
{
    skipCutScene = true;
    if (host) {
        host->cut_scene_over();
    }
}
