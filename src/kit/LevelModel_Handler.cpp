/*
 * Primes the level's countdown from the model's time limit and isTimeOn, and reports the end of a
 * cut scene, whether its wait runs out or a skip comes first.
 */
#include "kit/LevelModel_Handler.hpp"

#include "kit/TimerScript.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/game_object.hpp"

void LevelModel_Handler::on_start()
{
    if (!timerScript) {
        if (links.timeBar) {
            links.timeBar->set_active(false);
        }
        return;
    }
    timerScript->time = timeAloted;
    if (links.reportOutcome) { // linked to a handler
        timerScript->timerText = links.timerText;
    }
    // A timed level counts from its start, through the loading screen and the cut scene.
    timerScript->go().set_active(isTimeOn);
    timerScript->stopSpinner = !isTimeOn;
    timerScript->stopTimer = !isTimeOn;
    if (links.timeBar) {
        links.timeBar->set_active(isTimeOn);
    }
}

hm::Sequence LevelModel_Handler::cutSceneCalled()
{
    co_await hm::wait_seconds(cutSceneDuration);
    // The flag is read after the wait, so a skip during the cut scene, which has already reported
    // its end, is not reported again here.
    if (!skipCutScene && links.cutSceneOver) {
        links.cutSceneOver();
    }
}

void LevelModel_Handler::skipCutSceneHandler()
{
    skipCutScene = true;
    if (links.cutSceneOver) {
        links.cutSceneOver();
    }
}
