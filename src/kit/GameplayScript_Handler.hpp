#pragma once
// The in-level handler of a kit level: spawns the chosen level, runs its loading screen, cut
// scene and objective, owns the in-level buttons (pause, resume, restart, home, next), the
// extra-time offer, and the failed and complete dialogs. The level's content reports the
// outcome through levelFail_CompleteStatusEvent on `gsh`.

#include <cstdint>
#include <vector>

#include "kit/level_links.hpp"
#include "platform/core/component.hpp"
#include "platform/core/handle.hpp"
#include "progress/level_run.hpp"

namespace hm {
class GameObject;
class Image;
class Selectable;
class Text;
} // namespace hm

class LevelModel_Handler;

class GameplayScript_Handler : public hm::Component {
  public:
    hm::GameObject* objDialoug = nullptr;
    hm::Text* objText = nullptr;
    std::vector<hm::GameObject*> gpButtons;
    hm::GameObject* loadingScreen = nullptr;
    float loadingScreenDisplayTime = 3.0f;
    hm::Image* LoadingImage = nullptr;
    /// While set, LoadingImage fills by itself, 0.003 per physics step.
    bool Isloading = false;
    hm::Text* loading_Text = nullptr;
    hm::GameObject* pauseScreen = nullptr;
    hm::GameObject* failedScreen = nullptr;
    hm::GameObject* completeScreen = nullptr;
    /// The kit's levels, each inactive in the scene with a LevelModel_Handler.
    std::vector<hm::GameObject*> Levels;
    int32_t selectedLevel = 0;
    hm::GameObject* skipCutScene = nullptr;
    hm::Text* totalCoinsEarned = nullptr;
    hm::Text* timerText = nullptr;
    hm::GameObject* rewardedAd = nullptr;
    hm::Image* spinnerImage = nullptr;
    float timeToBeAlotedAfterRewardedVideo = 30.0f;
    hm::GameObject* timeBar = nullptr;
    /// The control that takes the offer: it cannot be pressed once the level has its outcome
    /// (the offer lapsed), as nothing it could grant would reach the stopped clock.
    hm::Selectable* offerButton = nullptr;

    /// The handler of the running kit level.
    static inline hm::Handle<GameplayScript_Handler> gsh;

    /// Shows the objective dialog, once per load of the scene.
    void ObjectiveDialoug();
    void playButtonSound();
    void skipButtonPressed();
    void hideButtons();
    void showButtons();
    void displayTimerScript();
    /// Grants extra time after the offer was taken; nothing once the level has its outcome.
    void VideoRewarded();
    void pauseGameDialoug();
    void resumeGameplay();
    void restartGame();
    void home();
    /// The level's content reports its outcome: true complete, false failed. A failure takes
    /// the place of a pending completion; any other second report, one after a dialog or one
    /// after leaving changes nothing.
    void levelFail_CompleteStatusEvent(bool temp);
    void next();
    LevelModel_Handler* returnLevelModelHandler() const { return currentLevelModel; }

    /// The coin total the complete dialog counts up to.
    int32_t counted_total() const { return totalCoins; }
    /// This play of the level: its outcome and whether it has been left.
    const LevelRun& run() const { return run_; }

  protected:
    void on_create() override;
    void on_start() override;
    void on_physics_step() override;
    void on_late_update() override;

  private:
    void spawnLevel(int32_t temp);
    /// What the spawned level's model and countdown drive and report to.
    LevelLinks level_links();
    hm::Sequence loadingScreenHandler();
    hm::Sequence levelFail_CompleteStatus(bool temp);
    /// The outcome sequence of the report that got `ticket`.
    hm::Sequence OutcomeStep(LevelRun::Ticket ticket, bool temp);
    /// The player leaves: the run ends and every step it still had pending with it.
    void EndRun();
    hm::Sequence delayedTotalCoinAdder();
    hm::Sequence LoadScene();
    void levelCompleteDialoug();
    void levelFailedDialoug();

    bool primaryObjectives = false;
    LevelRun run_;
    LevelModel_Handler* currentLevelModel = nullptr;
    int32_t totalCoins = 0;
};
