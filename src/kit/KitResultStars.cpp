/*
 * Watches the offer and the complete dialog each frame and, the first time the dialog is open,
 * works out the stars, saves the best count and calls on_result.
 */
#include "kit/KitResultStars.hpp"

#include "kit/GameplayScript_Handler.hpp"
#include "kit/LevelModel_Handler.hpp"
#include "kit/TimerScript.hpp"
#include "platform/core/game_object.hpp"
#include "progress/stars.hpp"

void KitResultStars::on_update()
{
    // Remembered here, ahead of the early return, because the offer may be closed again by the
    // time the dialog opens.
    if (offer && offer->active_in_hierarchy()) {
        ran_out_ = true;
    }
    if (!complete_dialog || !complete_dialog->active_in_hierarchy() || reported_ || !handler) {
        return;
    }
    reported_ = true;
    const LevelModel_Handler* model = handler->returnLevelModelHandler();
    // Stays at the full count for a level without a time limit.
    int earned = stars::kMost;
    if (ran_out_) {
        earned = 1;
    } else if (model && model->isTimeOn && model->timerScript) {
        earned = stars::for_time_left(model->timerScript->time, model->timeAloted);
    }
    earned_ = earned;
    const int best = stars::keep_kit_best(handler->selectedLevel, earned);
    if (on_result) {
        on_result(earned, best);
    }
}
