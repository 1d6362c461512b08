/*
 * Prepares a level's clock at start, and reveals the buttons and the objective when the cut scene
 * ends or is skipped. The skipCutScene flag keeps the timed ending from repeating the reveal that
 * a skip has already made.
 */
#include "kit/LevelModel_Handler.hpp"

#include "kit/GameplayScript_Handler.hpp"
#include "kit/TimerScript.hpp"
#include "platform/core/engine.hpp"

void LevelModel_Handler::on_start()
{
    GameplayScript_Handler* handler = GameplayScript_Handler::gsh.get();
    // Without a clock object the time bar has nothing to show, so it is hidden.
    if (!timerScript) {
        if (handler && handler->timeBar) {
            handler->timeBar->set_active(false);
        }
        return;
    }
    timerScript->time = timeAloted;
    if (handler) {
        timerScript->timerText = handler->timerText;
    }
    // A timed level counts from its start, through the loading screen and the cut scene.
    timerScript->go().set_active(isTimeOn);
    timerScript->stopSpinner = !isTimeOn;
    timerScript->stopTimer = !isTimeOn;
    if (handler && handler->timeBar) {
        handler->timeBar->set_active(isTimeOn);
    }
}

hm::Sequence LevelModel_Handler::cutSceneCalled()
{
    co_await hm::wait_seconds(cutSceneDuration);
    // A skip doesn't cut the wait short: with an 8 s scene skipped at 3 s, the reveal happens at 3
    // s and this wakes at 8 s to do nothing.
    if (!skipCutScene) {
        if (GameplayScript_Handler* handler = GameplayScript_Handler::gsh.get()) {
            handler->showButtons();
            handler->ObjectiveDialoug();
        }
    }
}

void LevelModel_Handler::skipCutSceneHandler()
{
    skipCutScene = true;
    if (GameplayScript_Handler* handler = GameplayScript_Handler::gsh.get()) {
        handler->showButtons();
        handler->ObjectiveDialoug();
    }
}
