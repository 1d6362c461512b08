#pragma once
// The kit menu: starts the menu music, grants the first-run coins, shows the ledger, and
// offers play, settings, the sound switch, the shop, quit and three outside links.

#include <memory>
#include <string>

#include "platform/core/component.hpp"
#include "platform/core/handle.hpp"
#include "progress/wallet.hpp"

namespace hm {
class GameObject;
class Image;
class Text;
class Texture;
} // namespace hm

class MainMenu_Manager : public hm::Component {
  public:
    /// The kit menu of the current scene.
    static inline hm::Handle<MainMenu_Manager> mmsh;

    /// While set, LoadingBar fills by itself, 0.006 per frame.
    bool isLoading = false;
    hm::Image* LoadingBar = nullptr;
    hm::Text* loading_Text = nullptr;
    hm::GameObject* loadingPanel = nullptr;
    hm::GameObject* settingsDialoug = nullptr;
    hm::GameObject* Shop = nullptr;
    hm::Image* soundButton = nullptr;
    std::shared_ptr<hm::Texture> soundOn;
    std::shared_ptr<hm::Texture> SoundOff;
    hm::Text* UserCoinsText = nullptr;

    /// The menu's start steps (before its first frame).
    void OnStart();
    /// Writes the ledger total into UserCoinsText (again at every change of the ledger).
    void updateCoins();
    void PlayButtonClickSound();
    void settingsDialougStatus(bool temp);
    /// Loads the level list (build index 2) with the loading display.
    void Play();
    void SoundToggle();
    void Exitbtn();
    void GotoShop();
    /// What the three outside links open, given when the scene is built (data/links.json): a
    /// placeholder there would be a dead button.
    std::string privacyLink;
    std::string moreAppsLink;
    std::string rateUsLink;

    void OpenPrivacyLink();
    void OpenMoreapps();
    void rateUsApp();
    /// Leaves the kit for the farm game's main menu; the kit's music stops on the way.
    void BackToFarm();

    /// The sound switch: true means on.
    bool sound_state() const { return soundState; }

    /// The farm game's menu scene.
    static constexpr const char* kFarmMenuScene = "Menu";

  protected:
    void on_start() override;
    void on_late_update() override;

  private:
    hm::Sequence LoadScene();

    bool soundState = true;
    /// Keeps UserCoinsText on the ledger as it changes (a daily or boxed reward paid here).
    Wallet::Subscription shownCoins_;
};
