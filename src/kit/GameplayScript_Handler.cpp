#include "kit/GameplayScript_Handler.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "audio/SoundManager.hpp"
#include "kit/LevelModel_Handler.hpp"
#include "kit/PercentLoader.hpp"
#include "kit/TimerScript.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/game_object.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/selectable.hpp"
#include "platform/ui/text.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "progress/keys.hpp"
#include "progress/totals.hpp"
#include "progress/wallet.hpp"

namespace {
// The kit's pause and failure dialogs slow the game to a hundredth instead of freezing it.
constexpr float kDialogTimeScale = 0.01f;
constexpr float kLevelMusicVolume = 0.65f;
constexpr float kLoadingBarStep = 0.003f; // per physics step: full after 334 steps
constexpr int32_t kCounterStep = 25;
} // namespace

void GameplayScript_Handler::on_create()
{
    // The time scale is global, so one slowed by a dialog must not carry over into the new level.
    hm::time().set_time_scale(1.0f);
    // A handler from an earlier load of the scene is gone by now, so each load takes over.
    hm::take_instance(gsh, *this, hm::InstanceRule::First);
    hideButtons();
}

void GameplayScript_Handler::on_start()
{
    selectedLevel = kSelectedLevel.get();
    const auto count = static_cast<int32_t>(Levels.size());
    // An empty list skips the clamp, whose upper bound would be -1, below its lower bound. With 10
    // levels, a saved 12 becomes 9.
    if (count > 0 && (selectedLevel < 0 || selectedLevel >= count)) {
        // A saved level outside the kit's list (an older save, a hand-edited store): play
        // the nearest level instead of indexing past the list.
        const int32_t clamped = std::clamp(selectedLevel, 0, count - 1);
        hm::log_line(fmt::format("kit: saved SelectedLevel {} is outside 0..{}; playing {}",
                                 selectedLevel, count - 1, clamped));
        selectedLevel = clamped;
    }
    if (SoundManager* sound = SoundManager::_SoundManager.get()) {
        sound->playGameplaySounds(kLevelMusicVolume);
    }
    if (kComingFromGP.get() == 0) {
        kComingFromGP.set(1);
    }
    spawnLevel(selectedLevel);
    start_sequence(loadingScreenHandler());
}

void GameplayScript_Handler::spawnLevel(int32_t temp)
{
    if (temp < 0 || static_cast<size_t>(temp) >= Levels.size() || !Levels[temp]) {
        hm::log_line(fmt::format("kit: no level object {} to spawn", temp));
        return;
    }
    hm::GameObject& level = *Levels[static_cast<size_t>(temp)];
    // Linked before the level comes to life, so its first frame already reports here.
    if (auto* model = level.get<LevelModel_Handler>()) {
        model->links = level_links();
        if (model->timerScript) {
            model->timerScript->links = level_links();
        }
    }
    level.set_active(true);
    currentLevelModel = level.get<LevelModel_Handler>();
}

hm::Sequence GameplayScript_Handler::loadingScreenHandler()
{
    hm::set_active_if_present(loadingScreen, true);
    co_await hm::wait_seconds(loadingScreenDisplayTime);
    hm::set_active_if_present(loadingScreen, false);
    if (currentLevelModel && currentLevelModel->containsCutScene) {
        hideButtons();
        // Starts the cutscene as a sequence of its own and goes on here at once, so the wait below
        // runs alongside it: for an 8 second cutscene the skip button appears after 4. The
        // objective dialog is not opened on this path.
        start_sequence(currentLevelModel->cutSceneCalled());
        co_await hm::wait_seconds(currentLevelModel->cutSceneDuration / 2.0f);
        hm::set_active_if_present(skipCutScene, true);
    } else {
        ObjectiveDialoug();
    }
}

void GameplayScript_Handler::ObjectiveDialoug()
{
    // The flag makes repeated calls harmless: the dialog is opened by the first one only while it
    // stays set.
    if (primaryObjectives) {
        return;
    }
    primaryObjectives = true;
    hm::set_active_if_present(objDialoug, true);
    if (objText && currentLevelModel) {
        objText->text = currentLevelModel->primaryObjective;
    }
}

void GameplayScript_Handler::playButtonSound()
{
    SoundManager::playClickIfPresent();
}

void GameplayScript_Handler::skipButtonPressed()
{
    SoundManager::playClickIfPresent();
    if (currentLevelModel) {
        // Only raises a flag on the level model; the running sequence is not stopped from here.
        currentLevelModel->skipCutScene = true;
    }
}

void GameplayScript_Handler::hideButtons()
{
    for (hm::GameObject* button : gpButtons) {
        hm::set_active_if_present(button, false);
    }
}

void GameplayScript_Handler::showButtons()
{
    for (hm::GameObject* button : gpButtons) {
        hm::set_active_if_present(button, true);
    }
}

LevelLinks GameplayScript_Handler::level_links()
{
    LevelLinks links{timeBar, timerText, rewardedAd, spinnerImage};
    links.cutSceneOver = [this] {
        showButtons();
        ObjectiveDialoug();
    };
    links.reportOutcome = [this](bool complete) { levelFail_CompleteStatusEvent(complete); };
    return links;
}

void GameplayScript_Handler::displayTimerScript()
{
    if (currentLevelModel && currentLevelModel->isTimeOn && currentLevelModel->timerScript) {
        currentLevelModel->timerScript->go().set_active(true);
    }
}

void GameplayScript_Handler::VideoRewarded()
{
    if (run_.state() != LevelRun::State::Playing) {
        return; // the offer lapsed (or the level was won): the clock has stopped for good
    }
    if (currentLevelModel && currentLevelModel->timerScript) {
        TimerScript& timer = *currentLevelModel->timerScript;
        timer.time += timeToBeAlotedAfterRewardedVideo;
        timer.stopTimer = false;
        timer.stopSpinner = false;
        timer.start_sequence(timer.StartCoundownTimer());
    }
    hm::set_active_if_present(rewardedAd, false);
    if (spinnerImage) {
        spinnerImage->fill_amount = 0.0f;
    }
}

void GameplayScript_Handler::pauseGameDialoug()
{
    SoundManager::playClickIfPresent();
    hm::set_active_if_present(pauseScreen, true);
    hm::time().set_time_scale(kDialogTimeScale);
}

void GameplayScript_Handler::resumeGameplay()
{
    SoundManager::playClickIfPresent();
    hm::set_active_if_present(pauseScreen, false);
    hm::time().set_time_scale(1.0f);
}

void GameplayScript_Handler::restartGame()
{
    SoundManager::playClickIfPresent();
    hm::set_active_if_present(loadingScreen, true);
    hm::time().set_time_scale(1.0f);
    EndRun();
    start_sequence(LoadScene());
}

hm::Sequence GameplayScript_Handler::LoadScene()
{
    // Loads the active scene again by name, so the same saved level is played from the start.
    co_await kit::percent_load(loadingScreen, loading_Text, LoadingImage,
                               std::string(hm::scenes().active_name()));
}

void GameplayScript_Handler::home()
{
    SoundManager::playClickIfPresent();
    hm::set_active_if_present(loadingScreen, true);
    hm::time().set_time_scale(1.0f);
    EndRun();
    hm::scenes().load_async(1);
}

void GameplayScript_Handler::levelFail_CompleteStatusEvent(bool temp)
{
    const std::optional<LevelRun::Ticket> ticket =
        run_.report(temp ? LevelRun::Outcome::Success : LevelRun::Outcome::Failure);
    if (!ticket) {
        return;
    }
    // The countdown stops at the first report, so a time-out cannot follow a won level, and
    // the offer can no longer be taken.
    if (offerButton) {
        offerButton->interactable = false;
    }
    if (currentLevelModel && currentLevelModel->timerScript) {
        currentLevelModel->timerScript->go().set_active(false);
    }
    start_sequence(OutcomeStep(*ticket, temp));
}

hm::Sequence GameplayScript_Handler::OutcomeStep(LevelRun::Ticket ticket, bool temp)
{
    hideButtons();
    co_await hm::wait_seconds(2.0f);
    // Stale when a failure took this completion's place or the player left meanwhile.
    if (!run_.due(ticket)) {
        co_return;
    }
    co_await levelFail_CompleteStatus(temp);
}

hm::Sequence GameplayScript_Handler::levelFail_CompleteStatus(bool temp)
{
    if (!run_.show(temp ? LevelRun::Outcome::Success : LevelRun::Outcome::Failure)) {
        co_return;
    }
    if (temp) {
        levelCompleteDialoug();
    } else {
        levelFailedDialoug();
    }
}

void GameplayScript_Handler::EndRun()
{
    if (!run_.alive()) {
        return; // left already: the load on its way is not touched
    }
    run_.end();
    // The loads start after this, so stopping every sequence here takes only the run's own
    // (the outcome, the coin counter, the loading screen and the cut scene).
    stop_all_sequences();
}

void GameplayScript_Handler::levelFailedDialoug()
{
    hm::set_active_if_present(failedScreen, true);
    if (SoundManager* sound = SoundManager::_SoundManager.get()) {
        sound->playLevelFailedSound();
    }
    hm::time().set_time_scale(kDialogTimeScale);
}

void GameplayScript_Handler::levelCompleteDialoug()
{
    hm::set_active_if_present(completeScreen, true);
    if (SoundManager* sound = SoundManager::_SoundManager.get()) {
        sound->playLevelCompleteSound(); // the won level's fanfare as its dialog opens
    }
    const int32_t unlocked = kTotalLevelsUnlocked.get();
    if (kSelectedLevel.get() == unlocked && unlocked < static_cast<int32_t>(Levels.size()) - 1) {
        kTotalLevelsUnlocked.set(SaturatingAdd(unlocked, 1));
    }
    StoreScriptHandler* ledger = StoreScriptHandler::storeScript.get();
    if (!ledger) {
        return;
    }
    const int32_t reward = ledger->getRewardOfLevel(selectedLevel);
    totalCoins = Wallet::pay(Ledger::Kit, reward);
    start_sequence(delayedTotalCoinAdder());
}

hm::Sequence GameplayScript_Handler::delayedTotalCoinAdder()
{
    // Counts the whole total, not the reward: 0, 25, 50, ... then the total itself.
    int32_t i = 0;
    // A total of 60 shows 0, 25 and 50, then i reaches 75 and the loop ends, leaving 60 to the
    // line after it. A total of 0 skips the loop and shows at once.
    while (i < totalCoins) {
        co_await hm::wait_seconds(0.01f);
        if (totalCoinsEarned) {
            totalCoinsEarned->text = std::to_string(i);
        }
        // Tested before the addition, because signed overflow is undefined behaviour.
        if (i > std::numeric_limits<int32_t>::max() - kCounterStep) {
            break; // the last step would pass the limit: the total itself comes next
        }
        i += kCounterStep;
    }
    if (totalCoinsEarned) {
        totalCoinsEarned->text = std::to_string(totalCoins);
    }
}

void GameplayScript_Handler::next()
{
    SoundManager::playClickIfPresent();
    hm::time().set_time_scale(1.0f);
    const int32_t level = kSelectedLevel.get();
    if (level >= static_cast<int32_t>(Levels.size()) - 1) {
        home();
        return;
    }
    kSelectedLevel.set(level + 1);
    EndRun();
    hm::scenes().load(std::string(hm::scenes().active_name()));
}

void GameplayScript_Handler::on_physics_step()
{
    if (!Isloading || !LoadingImage) {
        return;
    }
    LoadingImage->fill_amount += kLoadingBarStep;
    if (LoadingImage->fill_amount == 1.0f) {
        Isloading = false;
    }
}

void GameplayScript_Handler::on_late_update()
{
    // Back opens the pause dialog but doesn't close it; that goes through resumeGameplay().
    if (hm::input().back_pressed()) {
        pauseGameDialoug();
    }
}
