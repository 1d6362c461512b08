#pragma once
// The main menu panel of the menu scene: first-run defaults, the coin total, the sound and
// music bars, the settings and quit dialogs, the outside links, and the way to the garage.
//
// Scene: SelectionPanel carries Garrage; settingsPanel and quitPanel start inactive; logo has
// an Animator with "Transition"; soundB and musicB are Filled images; the scene objects
// "AudioSource" (music), "ClickSound" and "Canvas" (with a Canvas) exist.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "frontend/ConfirmDialog.hpp"
#include "frontend/Notice.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"
#include "platform/core/sequence.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "progress/wallet.hpp"

class Main_Menu : public hm::Component {
  public:
    /// The garage panel; it carries the Garrage component.
    hm::GameObject* SelectionPanel = nullptr;
    /// The quit dialog.
    hm::GameObject* quitPanel = nullptr;
    /// The settings dialog.
    hm::GameObject* settingsPanel = nullptr;
    /// The unlock-all button; hidden once every level and tractor is free.
    hm::GameObject* unlockallBtn = nullptr;
    /// The quit dialog's NO, its default answer.
    hm::GameObject* quitNoBtn = nullptr;
    /// Asks before UNLOCK ALL.
    ConfirmDialog* confirmDialog = nullptr;
    /// Shows a short line ("Copied to the clipboard") after SHARE.
    Notice* notice = nullptr;
    /// Shows "TotalScore".
    hm::Text* TotalEarning = nullptr;
    /// The game's logo; its Animator has the trigger "Transition".
    hm::GameObject* logo = nullptr;
    /// Sound level bar; its fill amount is the global volume.
    hm::Image* soundB = nullptr;
    /// Music level bar; its fill amount is the music's volume.
    hm::Image* musicB = nullptr;
    /// The music; taken at start from the scene object "AudioSource".
    hm::AudioSource* music = nullptr;

    /// One saved value of the first-run defaults.
    struct DefaultWrite {
        std::string key;
        std::variant<int32_t, float> value;
    };
    /// The first-run defaults in the order they are written: "FirstTime", the two levels, the
    /// three tractor prices, every level lock closed, then level 0 opened.
    static std::vector<DefaultWrite> FirstRunDefaults();

    void Play();
    void Settings();
    void BackFromSettings();
    void IncSound();
    void DecSound();
    void IncMusic();
    void DecMusic();
    void Exit();
    void Quit_Yes();
    void Quit_No();
    void Privacy();
    void RateUs();
    /// Opens the "more" address of data/links.json (the studio's other games).
    void More();
    void Share();
    /// After the share message went out: when it reached the clipboard a short notice says
    /// so (the browser copies a moment later; on_update shows the notice then).
    void Shared();
    /// Asks, then opens every level and tractor and hides the button.
    void UnlockAll();

  protected:
    void on_enable() override;
    void on_disable() override;
    void on_start() override;
    void on_update() override;

  private:
    /// Keeps TotalEarning showing the campaign total while the screen is enabled.
    Wallet::Subscription shownTotal_;
    /// Shows the copied notice for every share that reached the clipboard since the last look.
    void NoticeCopies();
    uint64_t copiesSeen = 0;
    hm::Sequence StartSequence();
    hm::Sequence _PlayFade();
    hm::Sequence _SettingFade();
    hm::Sequence _ExitFade();
    void OpenQuit();

    /// Set from PLAY until the garage opens.
    bool leaving = false;
};
