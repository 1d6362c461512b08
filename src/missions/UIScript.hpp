#pragma once
// The controller of the level scene ("GamePlay"): shows the level's objects, implement area and
// tractor, types the objective, opens the success, failure and pause dialogs, credits the coins,
// unlocks the next level, sends the level analytics events, and leaves the level.
//
// One instance per level scene. It is created before any field component starts, so the level
// lists and the tractor are in place when the tractor's own start reads them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"
#include "platform/core/handle.hpp"
#include "platform/core/scene.hpp"
#include "platform/core/sequence.hpp"
#include "progress/level_run.hpp"

namespace hm {
class AudioSource;
class Slider;
class Text;
} // namespace hm

class UIScript : public hm::Component {
  public:
    /// The level's controller; taken by every UIScript when created.
    static inline hm::Handle<UIScript> instance;

    /// The audio source on this object, played once per typed letter (taken at start).
    hm::AudioSource* tictic = nullptr;
    /// Scene: seconds of scaled time after each typed letter.
    float letterPause = 0.0f;
    /// The objective being typed.
    std::string message;
    /// The text widget the letters go into (objText's).
    hm::Text* textComp = nullptr;
    /// Scene: the pause button of the level's screen.
    hm::GameObject* btn_pause = nullptr;
    /// Scene: the objective panel (inactive until the level starts).
    hm::GameObject* objective = nullptr;
    /// Scene: the pause dialog.
    hm::GameObject* dia_pause = nullptr;
    /// Scene: the success dialog.
    hm::GameObject* dia_success = nullptr;
    /// Scene: the failure dialog.
    hm::GameObject* dia_failed = nullptr;
    /// Scene: a note dialog, closed by Note_OK.
    hm::GameObject* dia_note = nullptr;
    /// Scene: the objective panel's OK button, with a Button component; off until typed.
    hm::GameObject* btn_okay = nullptr;
    /// Scene: parent of the implement areas, one inactive child per level in level order;
    /// child 0 of each is the implement waiting there.
    hm::GameObject* machineAreaParent = nullptr;
    /// Scene: parent of the level objects, one inactive child per level in level order.
    hm::GameObject* LevelsParent = nullptr;
    /// Scene: the objective text.
    hm::Text* objText = nullptr;
    /// Scene: the score text of the success dialog.
    hm::Text* scoreText = nullptr;
    /// The children of LevelsParent, built when created.
    std::vector<hm::GameObject*> levels;
    /// The children of machineAreaParent, built when created.
    std::vector<hm::GameObject*> machineArea;
    /// Scene: the start point of each level, by level number (its local x, z and its world
    /// rotation are used).
    std::vector<hm::GameObject*> POS;
    /// Scene: the tractors, inactive, by vehicle number (the saved "SelectedVehicle").
    std::vector<hm::GameObject*> tractorArr;
    /// The level's coin reward, from scoreArray.
    int32_t score = 0;
    /// Scene: the objective text of each level.
    std::vector<std::string> objTextArray;
    /// Scene: the coin reward of each level.
    std::vector<int32_t> scoreArray;
    /// The background load of LoadLevelWithRealProgressBar (nothing reads it).
    std::shared_ptr<hm::AsyncLoad> ao;
    /// Scene: the loading screen, shown when the level is left.
    hm::GameObject* loadingScreenBG = nullptr;
    /// Scene: the loading bar the slider loader fills.
    hm::Slider* loadingBar = nullptr;
    /// Ride heights of tractors 0, 1 and of tractors 2, 3; set when created.
    float t1y = 0.0f;
    float t2y = 0.0f;

    // --- reports from the field ---
    /// The job is done: the success dialog opens 2 s of scaled time later. A second report, one
    /// after the water, after a result dialog or after leaving changes nothing.
    void SuccessFunction();
    /// The tractor is in the water: the failure dialog opens 1.5 s of scaled time later, in
    /// place of a pending success. A second report changes nothing.
    void FailFunction();
    /// The success dialog: unlocks the next level, credits the score, freezes time. Once per
    /// run, and never after a failure was reported or the level was left.
    void Dia_Success();
    /// The failure dialog: freezes time; the pause button stays. Once per run.
    void Dia_Failed();
    /// This play of the level: its outcome and whether it has been left.
    const LevelRun& run() const { return run_; }

    // --- buttons ---
    /// The objective's OK: play starts.
    void BtnOk();
    /// A tap on the objective or Enter while it is being typed: the whole text shows at once
    /// and typing ends, so the OK button can be pressed (it still waits for the typing's end).
    void SkipTyping();
    /// The objective is still being typed.
    bool typing() const { return typing_; }
    /// OK has been pressed: the level is in play (or over).
    bool briefed() const { return briefed_; }
    void Btn_Paused();
    void PauseFunction();
    void Btn_Resume();
    void Note_OK();
    void Btn_Settings();
    void Settings_Back();
    /// The rating stars: stores "GameRated" = 1 whatever the count.
    void Stars(int num);
    void NoThanks();
    void RateUs();
    void ShowRatePopup();

    // --- leaving the level ---
    /// Back to the main menu.
    void Btn_MainMenu();
    /// On to the mission selection (the level number stays as it is).
    void Btn_Next();
    /// On to the mission selection, time scale untouched.
    void BtnLevels();
    /// To the garage panel, time scale and audio pause untouched.
    void VehicleSelection();
    /// The same level again.
    void Btn_Restart();
    /// Loads the scene with build index `a` in the background (a button's; unused by the game).
    void LoadTheLevel(int a);

    /// Waits a frame, loads `scene` with activation off, adds the progress to loadingBar
    /// every frame and lets the scene in on the frame the progress is exactly 0.9.
    hm::Sequence AsynchronousLoad(std::string scene);
    /// Loads build index `a` with activation on, keeps the load in `ao`, waits a frame.
    hm::Sequence LoadLevelWithRealProgressBar(int a);

  protected:
    void on_create() override;
    void on_start() override;

  private:
    LevelRun run_;
    bool typing_ = false;
    bool briefed_ = false;
    void ShowObjective();
    hm::Sequence TypeText();
    void SetOkayInteractable(bool on);
    void SetMusicEnabled(bool on);
    /// The result dialog `ticket`'s report asked for, `delay` seconds of scaled time later.
    hm::Sequence ResultStep(LevelRun::Ticket ticket, LevelRun::Outcome outcome, float delay);
    /// One of this run's own methods after `delay` seconds of scaled time.
    hm::Sequence CallLater(void (UIScript::*method)(), float delay);
    /// The player leaves: the run ends and every step it still had pending with it.
    void EndRun();
    void StartLoad(std::string scene);
};
