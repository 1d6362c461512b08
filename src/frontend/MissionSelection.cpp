/*
 * Runs the level choice and the start of a game. on_start opens the buttons whose stored lock
 * state is 0, and on_update also opens the buttons up to the stored kUnlockedLevels. LevelSelected
 * puts the choice in General::CurrentLevel, where Play reads and checks it before starting the
 * fade, after which the GamePlay scene loads in the background. The back key and Back both return
 * to the garage, the first without a fade.
 */
#include "frontend/MissionSelection.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "audio/scene_sound.hpp"
#include "frontend/EnableRespectivePanel.hpp"
#include "frontend/Fade.hpp"
#include "frontend/Garrage.hpp"
#include "frontend/ModeLockUnlock.hpp"
#include "frontend/UnlockAll.hpp"
#include "frontend/screen_helpers.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/game_object.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/modal.hpp"
#include "progress/General.hpp"
#include "progress/campaign.hpp"
#include "progress/keys.hpp"
#include "progress/wallet.hpp"

namespace {
/// Campaign levels 0..24, five crop modes of five levels.
constexpr int32_t kLevelCount = campaign::kLevels;
} // namespace

void MissionSelection::on_enable()
{
    shownTotal_ = frontend::ShowCampaignTotal(TotalEarning);
    frontend::SetCanvasMode(hm::RenderMode::ScreenSpaceOverlay);
    EnableRespectivePanel::menuPanelNum = 3;
    int open = 0;
    for (int32_t level = 0; level < kLevelCount; ++level) {
        if (kLevelLockState.get(level) == 0) {
            ++open;
        }
    }
    // One level still locked out of the 25 keeps the button. No method of this class shows it
    // again once hidden.
    if (open == kLevelCount) {
        hm::set_active_if_present(unlockallBtn, false);
    }
}

void MissionSelection::on_disable()
{
    shownTotal_.reset();
}

void MissionSelection::on_start()
{
    hm::take_instance(instance, *this, hm::InstanceRule::Latest);
    for (size_t i = 0; i < Buttons.size(); ++i) {
        Unlocking(static_cast<int>(i));
    }
    if (!Buttons.empty()) {
        hm::set_active_if_present(frontend::ChildOf(Buttons[0], 0), true);
    }
    unlockedLevels = kUnlockedLevels.get();
    const auto button_count = static_cast<int32_t>(Buttons.size());
    // Keeps the stored number a valid button index: with 25 buttons, a stored 30 is written back
    // as 24.
    if (unlockedLevels >= button_count) {
        kUnlockedLevels.set(button_count - 1);
        unlockedLevels = kUnlockedLevels.get();
    }
    General::CurrentLevel = unlockedLevels;
}

// The caller must pass an index inside Buttons; a null entry is skipped. With make_interactable
// false, as Unlocking calls it, the button's interactable flag stays as it was.
void MissionSelection::OpenButton(size_t i, bool make_interactable)
{
    hm::GameObject* b = Buttons[i];
    if (!b) {
        return;
    }
    if (auto* button = b->get<hm::Button>()) {
        if (make_interactable) {
            button->interactable = true;
        }
        button->set_enabled(true);
    }
    hm::set_active_if_present(b->child(2), false);
}

void MissionSelection::Unlocking(int num)
{
    // The same number indexes Buttons and the lock states, so the buttons must be in level order.
    if (num < 0 || static_cast<size_t>(num) >= Buttons.size()) {
        return;
    }
    // A locked level stays as the scene built it: button disabled, lock icon shown.
    if (kLevelLockState.get(num) == 0) {
        OpenButton(static_cast<size_t>(num), false);
    }
}

void MissionSelection::on_update()
{
    if (hm::take_screen_back()) {
        sounds::play_named("ClickSound");
        set_enabled(false);
        go().set_active(false);
        hm::set_active_if_present(SelectionPanel, true);
        frontend::SetComponentEnabled<Garrage>(SelectionPanel, true);
        frontend::SetCanvasMode(hm::RenderMode::ScreenSpaceCamera);
        // The rest of this frame's work still runs, as it always has.
    }
    // Read again in each update, so a raised value opens its buttons without a reload of the
    // scene. Nothing here closes a button again.
    unlockedLevels = kUnlockedLevels.get();
    // A stored value above the buttons opens them all and no more.
    const size_t last =
        std::min(Buttons.size(), static_cast<size_t>(std::max(unlockedLevels, -1) + 1));
    // A stored 3 gives last = 4 and opens buttons 0 to 3; -1 or less gives 0 and opens none.
    for (size_t i = 0; i < last; ++i) {
        OpenButton(i, true);
    }
}

// Panels already open are left as they are; PanelBack closes them all. Play depends on the panel
// opened here.
void MissionSelection::ModeSelected(int num)
{
    if (num >= 0 && static_cast<size_t>(num) < panels.size()) {
        hm::set_active_if_present(panels[static_cast<size_t>(num)], true);
    }
}

void MissionSelection::PanelBack()
{
    for (hm::GameObject* p : panels) {
        hm::set_active_if_present(p, false);
    }
}

void MissionSelection::LevelSelected(int num)
{
    sounds::play_named("ClickSound");
    // Child 0 is shown on the chosen button alone, so the one chosen before loses it.
    for (size_t i = 0; i < Buttons.size(); ++i) {
        hm::set_active_if_present(frontend::ChildOf(Buttons[i], 0), static_cast<int>(i) == num);
    }
    General::CurrentLevel = num;
    Play();
}

void MissionSelection::Play()
{
    const int32_t level = General::CurrentLevel;
    if (level < 0 || level >= kLevelCount) {
        return;
    }
    const auto mode = static_cast<size_t>(campaign::mode_of(level));
    // A level starts only while the panel of its own mode is open. The size check must come first,
    // as it guards the index.
    if (mode >= panels.size() || !frontend::IsActive(panels[mode])) {
        return;
    }
    sounds::play_named("ClickSound");
    start_sequence(_PlayFade());
}

hm::Sequence MissionSelection::_PlayFade()
{
    co_await Fade::Transition();
    // The load belongs to this component and goes on after it disables itself below; the
    // object stays active until "GamePlay" replaces the menu scene.
    start_sequence(AsynchronousLoad("GamePlay"));
    hm::set_active_if_present(loadingUI, true);
    // With on_update stopped, the back key cannot lead to the garage while the scene loads.
    set_enabled(false);
    frontend::ShowInterstitial();
}

// The name is taken by value because the sequence outlives the call in _PlayFade; a reference to
// the caller's temporary string would dangle after the first wait.
hm::Sequence MissionSelection::AsynchronousLoad(std::string scene)
{
    // Lets the rest of _PlayFade, which shows the loading UI, run before the load is requested.
    co_await hm::next_frame();
    std::shared_ptr<hm::AsyncLoad> load = hm::scenes().load_async(scene);
    if (!load) {
        co_return; // unknown scene: load_async has said so in the log
    }
    // Holds the loaded scene back until the loop lifts the hold at 0.9; if the hold stayed, the
    // loop would not end.
    load->set_allow_scene_activation(false);
    while (!load->is_done()) {
        const float progress = load->progress();
        // Scaled so that 0.99 and above read as 100: 0.45 gives about 45.5 and the held 0.9 about
        // 90.9.
        const float shown = std::clamp(progress / 0.99f, 0.0f, 1.0f) * 100.0f;
        hm::log_line(fmt::format("Loading progress: {}%", shown));
        if (loadingBar) {
            loadingBar->set_value(loadingBar->value() + progress);
        }
        // A held load reports exactly 0.9 until it may switch.
        if (progress == 0.9f) {
            load->set_allow_scene_activation(true);
        }
        // Gives the frame back, so the load can advance between two looks at its progress.
        co_await hm::next_frame();
    }
}

void MissionSelection::Back()
{
    sounds::play_named("ClickSound");
    start_sequence(BackFade());
}

hm::Sequence MissionSelection::BackFade()
{
    co_await Fade::Transition();
    hm::set_active_if_present(SelectionPanel, true);
    go().set_active(false);
    // Garrage::on_enable sets its count to 0, so the garage opens on the first tractor, not on the
    // one taken before.
    frontend::SetComponentEnabled<Garrage>(SelectionPanel, true);
    set_enabled(false);
    frontend::SetCanvasMode(hm::RenderMode::ScreenSpaceCamera);
}

void MissionSelection::CloseDialogue()
{
    hm::set_active_if_present(rewardedDialogue, false);
    if (rewardedDialogueText) {
        // Emptied so that the next opening does not start with the old text.
        rewardedDialogueText->text.clear();
    }
}

void MissionSelection::UnlockAll()
{
    sounds::play_named("ClickSound");
    // Shared by the direct path and the dialog. It holds this, so the component must still exist
    // when the dialog runs it.
    auto unlock = [this] {
        frontend::UnlockEverything();
        hm::set_active_if_present(unlockallBtn, false);
        // on_start opened the buttons only once, from the lock states of that time, so they are
        // gone through again.
        for (size_t i = 0; i < Buttons.size(); ++i) {
            Unlocking(static_cast<int>(i));
        }
        // The modes are drawn once per load; show them open now.
        if (auto* modes = go().get_in_children<ModeLockUnlock>(true)) {
            modes->Refresh();
        }
    };
    if (!confirmDialog) {
        unlock();
        return;
    }
    confirmDialog->Ask(frontend::kUnlockAllQuestion, frontend::kUnlockAllDetail, unlock);
}
