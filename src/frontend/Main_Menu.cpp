#include "frontend/Main_Menu.hpp"

#include "audio/scene_sound.hpp"
#include "frontend/EnableRespectivePanel.hpp"
#include "frontend/Fade.hpp"
#include "frontend/Garrage.hpp"
#include "frontend/Links.hpp"
#include "frontend/UnlockAll.hpp"
#include "frontend/screen_helpers.hpp"
#include "frontend/volume_bars.hpp"
#include "platform/anim/animator.hpp"
#include "platform/core/engine.hpp"
#include "platform/ui/modal.hpp"
#include "progress/campaign.hpp"
#include "progress/keys.hpp"
#include "progress/wallet.hpp"

namespace {
/// Campaign levels 0..24.
constexpr int32_t kLevelCount = campaign::kLevels;
constexpr const char* kCopiedNotice = "Copied to the clipboard";
} // namespace

// The order matters, because level 0 is written twice: the loop stores 1 (locked) for every level,
// then the last entry stores 0 (open) for level 0, and the later write wins. Levels 1 and up keep
// their 1.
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
    shownTotal_ = frontend::ShowCampaignTotal(TotalEarning);
    leaving = false;
    // Read in this order, stopping at the first that fails; nothing shows the button again.
    if (kUnlockedLevels.get() == 24 && kTractorPrice01.get() == 0 && kTractorPrice02.get() == 0 &&
        kTractorPrice03.get() == 0) {
        hm::set_active_if_present(unlockallBtn, false);
    }
    frontend::SetCanvasMode(hm::RenderMode::ScreenSpaceOverlay);
    EnableRespectivePanel::menuPanelNum = 1;
}

void Main_Menu::on_disable()
{
    shownTotal_.reset();
}

void Main_Menu::on_start()
{
    // Sets the starting point for NoticeCopies: if the platform already counts 2 copies, the first
    // frame must not announce them as new.
    copiesSeen = hm::platform().share_copies();
    start_sequence(StartSequence());
}

hm::Sequence Main_Menu::StartSequence()
{
    // The defaults include this very key with the value 1, so writing them closes the branch for
    // later starts. Any other stored value writes the whole set again, over saved prices and
    // locks.
    if (kFirstTime.get() != 1) {
        for (const DefaultWrite& w : FirstRunDefaults()) {
            // The variant has just two alternatives, so whatever is not an int32_t is a float and
            // the std::get below cannot throw.
            if (const auto* i = std::get_if<int32_t>(&w.value)) {
                hm::prefs().set_int(w.key, *i);
            } else {
                hm::prefs().set_float(w.key, std::get<float>(w.value));
            }
        }
    }
    music = sounds::source_named("AudioSource");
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
    // The back key opens the quit dialog at once when no dialog took the press (the settings and
    // the quit dialog each close on it); while PLAY fades to the garage the menu is on its way
    // out and leaves the press alone.
    if (!leaving && hm::take_screen_back()) {
        sounds::play_named("ClickSound");
        hm::set_active_if_present(settingsPanel, false);
        OpenQuit();
    }
    NoticeCopies();
    frontend::ApplyAndSaveLevels(soundB, musicB, music);
}

void Main_Menu::Play()
{
    sounds::play_named("ClickSound");
    leaving = true;
    start_sequence(_PlayFade());
}

hm::Sequence Main_Menu::_PlayFade()
{
    // on_update goes on running during this wait, so `leaving` has to be set before the sequence
    // starts, as Play() does.
    co_await Fade::Transition();
    leaving = false;
    EnableRespectivePanel::menuPanelNum = 2;
    // The menu's dialogs go with it: none stays over the garage.
    hm::set_active_if_present(settingsPanel, false);
    hm::set_active_if_present(quitPanel, false);
    // Deactivating our own object ends this sequence after this step, so the whole move
    // happens here at once.
    go().set_active(false);
    // Both the object and the component are switched off, so whoever brings the menu back has to
    // activate the one and enable the other, as is done for the garage below.
    set_enabled(false);
    hm::set_active_if_present(SelectionPanel, true);
    frontend::SetComponentEnabled<Garrage>(SelectionPanel, true);
    frontend::SetCanvasMode(hm::RenderMode::ScreenSpaceCamera);
    frontend::ShowInterstitial();
}

void Main_Menu::Settings()
{
    sounds::play_named("ClickSound");
    start_sequence(_SettingFade());
}

hm::Sequence Main_Menu::_SettingFade()
{
    co_await Fade::Transition();
    hm::set_active_if_present(settingsPanel, true);
}

void Main_Menu::BackFromSettings()
{
    sounds::play_named("ClickSound");
    hm::set_active_if_present(settingsPanel, false);
}

void Main_Menu::IncSound()
{
    sounds::play_named("ClickSound");
    frontend::RaiseLevel(soundB);
}

void Main_Menu::DecSound()
{
    sounds::play_named("ClickSound");
    frontend::LowerLevel(soundB);
}

void Main_Menu::IncMusic()
{
    sounds::play_named("ClickSound");
    frontend::RaiseLevel(musicB);
}

void Main_Menu::DecMusic()
{
    sounds::play_named("ClickSound");
    frontend::LowerLevel(musicB);
}

void Main_Menu::Exit()
{
    sounds::play_named("ClickSound");
    start_sequence(_ExitFade());
}

hm::Sequence Main_Menu::_ExitFade()
{
    co_await Fade::Transition();
    OpenQuit();
}

// Shared end of both ways to the quit dialog: the EXIT button comes here after a fade, the back
// key without one.
void Main_Menu::OpenQuit()
{
    hm::set_active_if_present(quitPanel, true);
    // NO is the default answer: a stray Enter keeps the player in the game.
    frontend::Focus(quitNoBtn);
}

void Main_Menu::Quit_Yes()
{
    sounds::play_named("ClickSound");
    hm::platform().quit();
}

void Main_Menu::Quit_No()
{
    sounds::play_named("ClickSound");
    hm::set_active_if_present(quitPanel, false);
}

// The address is looked up at each press and not stored in the menu, so it follows a
// ReloadLinks().
void Main_Menu::Privacy()
{
    sounds::play_named("ClickSound");
    frontend::OpenLink(frontend::Links().privacy);
}

void Main_Menu::RateUs()
{
    sounds::play_named("ClickSound");
    frontend::OpenLink(frontend::Links().rating);
}

void Main_Menu::More()
{
    sounds::play_named("ClickSound");
    frontend::OpenLink(frontend::Links().more);
}

void Main_Menu::Share()
{
    sounds::play_named("ClickSound");
}

void Main_Menu::Shared()
{
    NoticeCopies();
}

void Main_Menu::NoticeCopies()
{
    // Only a copy that really happened is told; a phone's share sheet needs no notice.
    const uint64_t copies = hm::platform().share_copies();
    // Compares counts, so several copies between two looks give one notice: going from 3 to 5
    // shows a single line. The new count is kept even when there is no notice object, and the same
    // copies are not looked at again.
    if (copies != copiesSeen) {
        copiesSeen = copies;
        if (notice) {
            notice->Show(kCopiedNotice);
        }
    }
}

// Without a dialog nothing is unlocked here, whereas MissionSelection::UnlockAll then goes
// straight ahead. The callback holds a plain `this`, so the menu must still exist when the dialog
// runs it.
void Main_Menu::UnlockAll()
{
    sounds::play_named("ClickSound");
    if (!confirmDialog) {
        return;
    }
    confirmDialog->Ask(frontend::kUnlockAllQuestion, frontend::kUnlockAllDetail, [this] {
        frontend::UnlockEverything();
        hm::set_active_if_present(unlockallBtn, false);
    });
}
