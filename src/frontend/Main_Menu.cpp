#include "frontend/Main_Menu.hpp"

#include "frontend/EnableRespectivePanel.hpp"
#include "frontend/Fade.hpp"
#include "frontend/Garrage.hpp"
#include "frontend/Links.hpp"
#include "frontend/UnlockAll.hpp"
#include "frontend/screen_helpers.hpp"
#include "frontend/volume_bars.hpp"
#include "platform/anim/animator.hpp"
#include "platform/core/engine.hpp"
#include "platform/services/java_bridge.hpp"
#include "platform/ui/modal.hpp"
#include "progress/campaign.hpp"
#include "progress/keys.hpp"

namespace {
/// Campaign levels 0..24.
constexpr int32_t kLevelCount = campaign::kLevels;
constexpr const char* kCopiedNotice = "Copied to the clipboard";
} // namespace

std::vector<Main_Menu::DefaultWrite> Main_Menu::FirstRunDefaults()
{
    std::vector<DefaultWrite> writes;
    writes.push_back({std::string(kFirstTime.name), int32_t{1}});
    writes.push_back({std::string(kVolume.name), 1.0f});
    writes.push_back({std::string(kMusic.name), 1.0f});
    writes.push_back({std::string(kTractorPrice01.name), int32_t{15000}});
    writes.push_back({std::string(kTractorPrice02.name), int32_t{25000}});
    writes.push_back({std::string(kTractorPrice03.name), int32_t{45000}});
    for (int32_t level = 0; level < kLevelCount; ++level) {
        writes.push_back({kLevelLockState.name(level), int32_t{1}});
    }
    writes.push_back({kLevelLockState.name(0), int32_t{0}});
    return writes;
}

void Main_Menu::on_enable()
{
    leaving = false;
    // Read in this order, stopping at the first that fails; nothing shows the button again.
    if (kUnlockedLevels.get() == 24 && kTractorPrice01.get() == 0 && kTractorPrice02.get() == 0 &&
        kTractorPrice03.get() == 0) {
        frontend::SetActive(unlockallBtn, false);
    }
    frontend::SetCanvasMode(hm::RenderMode::ScreenSpaceOverlay);
    EnableRespectivePanel::menuPanelNum = 1;
}

void Main_Menu::on_start()
{
    start_sequence(StartSequence());
}

hm::Sequence Main_Menu::StartSequence()
{
    if (kFirstTime.get() != 1) {
        for (const DefaultWrite& w : FirstRunDefaults()) {
            if (const auto* i = std::get_if<int32_t>(&w.value)) {
                hm::prefs().set_int(w.key, *i);
            } else {
                hm::prefs().set_float(w.key, std::get<float>(w.value));
            }
        }
    }
    music = frontend::FindMusic();
    frontend::LoadLevels(soundB, musicB);
    co_await hm::wait_seconds(1.0f);
    if (logo) {
        if (auto* animator = logo->get<hm::Animator>()) {
            animator->set_trigger("Transition");
        }
    }
}

void Main_Menu::on_update()
{
    // The back key opens the quit dialog at once, over the settings dialog if that was open;
    // while PLAY fades to the garage the menu is on its way out and leaves the press alone.
    if (!leaving && hm::take_screen_back()) {
        frontend::PlayClickSound();
        frontend::SetActive(settingsPanel, false);
        OpenQuit();
    }
    frontend::ApplyAndSaveLevels(soundB, musicB, music);
    if (TotalEarning) {
        TotalEarning->text = frontend::CoinText(kTotalScore.get());
    }
}

void Main_Menu::Play()
{
    frontend::PlayClickSound();
    leaving = true;
    start_sequence(_PlayFade());
}

hm::Sequence Main_Menu::_PlayFade()
{
    co_await Fade::Transition();
    leaving = false;
    EnableRespectivePanel::menuPanelNum = 2;
    // The menu's dialogs go with it: none stays over the garage.
    frontend::SetActive(settingsPanel, false);
    frontend::SetActive(quitPanel, false);
    // Deactivating our own object ends this sequence after this step, so the whole move
    // happens here at once.
    go().set_active(false);
    set_enabled(false);
    frontend::SetActive(SelectionPanel, true);
    frontend::SetComponentEnabled<Garrage>(SelectionPanel, true);
    frontend::SetCanvasMode(hm::RenderMode::ScreenSpaceCamera);
    frontend::ShowInterstitial();
}

void Main_Menu::Settings()
{
    frontend::PlayClickSound();
    start_sequence(_SettingFade());
}

hm::Sequence Main_Menu::_SettingFade()
{
    co_await Fade::Transition();
    frontend::SetActive(settingsPanel, true);
}

void Main_Menu::BackFromSettings()
{
    frontend::PlayClickSound();
    frontend::SetActive(settingsPanel, false);
}

void Main_Menu::IncSound()
{
    frontend::PlayClickSound();
    frontend::RaiseLevel(soundB);
}

void Main_Menu::DecSound()
{
    frontend::PlayClickSound();
    frontend::LowerLevel(soundB);
}

void Main_Menu::IncMusic()
{
    frontend::PlayClickSound();
    frontend::RaiseLevel(musicB);
}

void Main_Menu::DecMusic()
{
    frontend::PlayClickSound();
    frontend::LowerLevel(musicB);
}

void Main_Menu::Exit()
{
    frontend::PlayClickSound();
    start_sequence(_ExitFade());
}

hm::Sequence Main_Menu::_ExitFade()
{
    co_await Fade::Transition();
    OpenQuit();
}

void Main_Menu::OpenQuit()
{
    frontend::SetActive(quitPanel, true);
    // NO is the default answer: a stray Enter keeps the player in the game.
    frontend::Focus(quitNoBtn);
}

void Main_Menu::Quit_Yes()
{
    frontend::PlayClickSound();
    hm::platform().quit();
}

void Main_Menu::Quit_No()
{
    frontend::PlayClickSound();
    frontend::SetActive(quitPanel, false);
}

void Main_Menu::Privacy()
{
    frontend::PlayClickSound();
    frontend::OpenLink(frontend::Links().privacy);
}

void Main_Menu::RateUs()
{
    frontend::PlayClickSound();
    frontend::OpenLink(frontend::Links().rating);
}

void Main_Menu::More()
{
    frontend::PlayClickSound();
    frontend::OpenLink(frontend::Links().more);
}

void Main_Menu::Share()
{
    frontend::PlayClickSound();
}

void Main_Menu::Shared()
{
    // The desktop share leaves its text here; a phone's share sheet needs no notice.
    if (notice && !hm::JavaBridge::last_share_text().empty()) {
        notice->Show(kCopiedNotice);
    }
}

void Main_Menu::UnlockAll()
{
    frontend::PlayClickSound();
    if (!confirmDialog) {
        return;
    }
    confirmDialog->Ask(frontend::kUnlockAllQuestion, frontend::kUnlockAllDetail, [this] {
        frontend::UnlockEverything();
        frontend::SetActive(unlockallBtn, false);
    });
}
