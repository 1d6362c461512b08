#pragma once
// The mission selection panel of the menu scene: crop modes, then the levels of a mode with
// their locks, the coin total, the way back to the garage, and the start of a level through
// the slider loader into "GamePlay".
//
// Scene: panels holds the five mode panels (inactive at rest); Buttons the 25 level buttons in
// level order, each with a Button component (disabled at rest) and at least three children:
// 0 the selection highlight, 1 untouched, 2 the lock icon (shown at rest). loadingUI starts
// inactive; loadingBar is a Slider; SelectionPanel carries Garrage; "Canvas" and
// "ClickSound" exist, and the scene "GamePlay" is registered.

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/ConfirmDialog.hpp"
#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"
#include "platform/core/handle.hpp"
#include "platform/core/sequence.hpp"
#include "platform/ui/slider.hpp"
#include "platform/ui/text.hpp"
#include "progress/wallet.hpp"

class MissionSelection : public hm::Component {
  public:
    /// The screen's instance, taken before its first frame.
    static inline hm::Handle<MissionSelection> instance;
    /// Declared for the game; nothing reads or writes it.
    static inline int32_t num = 0;

    /// The garage panel, carrying Garrage.
    hm::GameObject* SelectionPanel = nullptr;
    /// The loading screen shown when a level starts.
    hm::GameObject* loadingUI = nullptr;
    /// Hidden once all 25 levels are open.
    hm::GameObject* unlockallBtn = nullptr;
    /// The progress bar of the level's background load.
    hm::Slider* loadingBar = nullptr;
    /// Shows "TotalScore".
    hm::Text* TotalEarning = nullptr;
    /// The last value read from "UnlockedLevels".
    int32_t unlockedLevels = 0;
    /// A message dialog of this screen; CloseDialogue closes it.
    hm::Text* rewardedDialogueText = nullptr;
    hm::GameObject* rewardedDialogue = nullptr;
    /// Mode panels by crop mode 0..4, each holding its level buttons.
    std::vector<hm::GameObject*> panels;
    /// Level buttons by level number 0..24.
    std::vector<hm::GameObject*> Buttons;

    /// Shows level num as open when its lock flag holds 0.
    void Unlocking(int num);
    /// Opens mode panel num.
    void ModeSelected(int num);
    /// Closes every mode panel.
    void PanelBack();
    /// Highlights level num, makes it the current level and plays it.
    void LevelSelected(int num);
    /// Starts CurrentLevel when the panel of its mode is shown; otherwise does nothing.
    void Play();
    /// Back to the garage, with a fade.
    void Back();
    void CloseDialogue();
    /// Asks, then opens every level and tractor, shows the modes and levels open and hides
    /// the button.
    void UnlockAll();
    /// Asks before UNLOCK ALL; without one, it happens at once.
    ConfirmDialog* confirmDialog = nullptr;

  protected:
    void on_enable() override;
    void on_disable() override;
    void on_start() override;
    void on_update() override;

  private:
    /// Keeps TotalEarning showing the campaign total while the screen is enabled.
    Wallet::Subscription shownTotal_;
    void OpenButton(size_t i, bool make_interactable);
    hm::Sequence _PlayFade();
    hm::Sequence BackFade();
    /// The slider loader: one frame, then a background load with activation held until the
    /// progress reads 0.9.
    hm::Sequence AsynchronousLoad(std::string scene);
};
