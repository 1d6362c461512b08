#include "missions/UIScript.hpp"

#include <optional>
#include <string_view>
#include <utility>

#include <glm/vec3.hpp>

#include "audio/scene_sound.hpp"
#include "frontend/EnableRespectivePanel.hpp"
#include "missions/scene_lists.hpp"
#include "platform/audio/audio_listener.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/game_object.hpp"
#include "platform/core/log.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/slider.hpp"
#include "platform/ui/text.hpp"
#include "progress/General.hpp"
#include "progress/campaign.hpp"
#include "progress/keys.hpp"
#include "progress/wallet.hpp"
#include "rewards/AdsScript.hpp"

namespace {

constexpr float kSmallTractorHeight = 1.278f;  // ride height of tractors 0 and 1
constexpr float kLargeTractorHeight = 1.8358f; // ride height of tractors 2 and 3
constexpr float kSuccessDelay = 2.0f;          // seconds from the report to the dialog
constexpr float kFailureDelay = 1.5f;
constexpr int32_t kLastLevelWithSuccessor = campaign::kLevels - 2; // the last has none

void send_level_event(std::string_view name)
{
    // Levels count from 0 in the code but from 1 in the events, so CurrentLevel 0 is sent as 1.
    hm::analytics().custom_event(name, {{"lvl", int32_t{General::CurrentLevel + 1}}});
}

/// Length of the UTF-8 character starting with `lead`, so a letter is typed whole.
size_t utf8_length(unsigned char lead)
{
    // The tests run from the highest lead byte down: 0xE2 fails the first, passes the second and
    // gives 3. ASCII and stray continuation bytes give 1, so the typing loop always moves forward.
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

} // namespace

void UIScript::on_create()
{
    // BtnLevels and VehicleSelection leave the time scale alone, so a dialog's 0 could still be in
    // force here and would hold the scaled typing waits.
    hm::time().set_time_scale(1.0f);
    hm::take_instance(instance, *this, hm::InstanceRule::Latest);
    t1y = kSmallTractorHeight;
    t2y = kLargeTractorHeight;
    // Every request needs the facade; a scene without one still sets up its level.
    if (AdsScript* ads = AdsScript::instance.get()) {
        ads->ShowBannerOnTop();
    }

    levels = LevelsParent ? LevelsParent->children() : std::vector<hm::GameObject*>{};
    // A level number this scene has no level for (a store or build with more levels) plays
    // level 0 rather than reading past the scene's lists; the field components follow.
    if (!levels.empty() && missions::index_or_zero(General::CurrentLevel, levels.size()) !=
                               static_cast<size_t>(General::CurrentLevel)) {
        hm::log_line("UIScript: level " + std::to_string(General::CurrentLevel) +
                     " is not in this scene; playing level 0");
        General::CurrentLevel = 0;
    }
    // Read after the fallback above, so the level object, implement area and start point all use
    // the same number.
    const int32_t level = General::CurrentLevel;
    hm::set_active_if_present(missions::entry_or_first(levels, level), true);

    machineArea =
        machineAreaParent ? machineAreaParent->children() : std::vector<hm::GameObject*>{};
    hm::set_active_if_present(missions::entry_or_first(machineArea, level), true);

    // A stored tractor the scene does not have drives tractor 0.
    const int32_t stored = kSelectedVehicle.get();
    const auto v = static_cast<int32_t>(missions::index_or_zero(stored, tractorArr.size()));
    hm::GameObject* tractor = missions::entry_or_first(tractorArr, v);
    hm::GameObject* start = missions::entry_or_first(POS, level);
    if (tractor && start) {
        // For tractors 0 to 3 the start point gives only x and z, and the height comes from the
        // vehicle: tractor 2 stands at 1.8358 whatever the start's own y. Higher numbers keep
        // their scene position and take just the rotation.
        if (v >= 0 && v <= 3) {
            const float height = v <= 1 ? t1y : t2y;
            const glm::vec3 at = start->local_position();
            tractor->set_local_position({at.x, height, at.z});
        }
        tractor->set_rotation(start->rotation());
    }
    // Switched on after placing, so the tractor is already at its start point when it becomes
    // active.
    hm::set_active_if_present(tractor, true);

    send_level_event("lvl_start");
}

void UIScript::on_start()
{
    hm::AudioListener::set_pause(false);
    hm::set_active_if_present(loadingScreenBG, false);
    const int32_t level = General::CurrentLevel;
    score = missions::value_or_first(scoreArray, level);
    // Without the widget, message keeps its empty default, and TypeText then ends at once and
    // turns OK on.
    if (objText) {
        objText->text = missions::value_or_first(objTextArray, level);
        textComp = objText;
        // The full text is saved before the widget is cleared, because both TypeText and
        // SkipTyping write from message.
        message = textComp->text;
        textComp->text.clear();
    }
    tictic = get<hm::AudioSource>();
    // OK must go off before typing starts. An empty message finishes inside ShowObjective and
    // turns the button on, and the reverse order would leave it off for good.
    SetOkayInteractable(false);
    ShowObjective();
}

void UIScript::ShowObjective()
{
    // The first letter is typed in this call, before the panel shows.
    start_sequence(TypeText());
    hm::set_active_if_present(objective, true);
}

hm::Sequence UIScript::TypeText()
{
    typing_ = true;
    for (size_t i = 0; i < message.size();) {
        if (!typing_ || !run_.alive()) {
            co_return; // skipped: the whole text is in place and OK is on
        }
        const size_t n = utf8_length(static_cast<unsigned char>(message[i]));
        if (textComp) {
            textComp->text.append(message, i, n);
        }
        i += n;
        if (tictic) {
            tictic->play();
        }
        co_await hm::wait_seconds(letterPause);
    }
    if (typing_) {
        typing_ = false;
        SetOkayInteractable(true);
    }
}

void UIScript::SkipTyping()
{
    if (!typing_) {
        return;
    }
    // Clearing the flag is what stops the suspended TypeText when it next resumes.
    typing_ = false;
    if (textComp) {
        textComp->text = message;
    }
    SetOkayInteractable(true);
}

void UIScript::SetOkayInteractable(bool on)
{
    if (btn_okay) {
        if (auto* button = btn_okay->get<hm::Button>()) {
            button->interactable = on;
        }
    }
}

void UIScript::SetMusicEnabled(bool on)
{
    if (hm::AudioSource* music = sounds::source_named("AudioSource")) {
        music->set_enabled(on);
    }
}

void UIScript::BtnOk()
{
    briefed_ = true;
    sounds::play_named("ClickSound");
    hm::time().set_time_scale(1.0f);
    hm::set_active_if_present(objective, false);
    SetMusicEnabled(true);
}

void UIScript::SuccessFunction()
{
    const std::optional<LevelRun::Ticket> ticket = run_.report(LevelRun::Outcome::Success);
    if (!ticket) {
        return;
    }
    sounds::play_named("SuccessSOUND");
    start_sequence(ResultStep(*ticket, LevelRun::Outcome::Success, kSuccessDelay));
    if (scoreText) {
        scoreText->text = std::to_string(score);
    }
}

void UIScript::Dia_Success()
{
    if (!run_.show(LevelRun::Outcome::Success)) {
        return;
    }
    hm::AudioListener::set_pause(true);
    if (General::CurrentLevel <= kLastLevelWithSuccessor) {
        kLevelLockState.set(General::CurrentLevel + 1, 0);
    }
    hm::set_active_if_present(btn_pause, false);
    hm::set_active_if_present(dia_success, true);
    Wallet::pay(Ledger::Campaign, score);
    hm::time().set_time_scale(0.0f);
    if (AdsScript* ads = AdsScript::instance.get()) {
        ads->CompletedAds();
    }
    send_level_event("lvl_finish");
}

void UIScript::FailFunction()
{
    const std::optional<LevelRun::Ticket> ticket = run_.report(LevelRun::Outcome::Failure);
    if (!ticket) {
        return; // the tractor and its implement touch the water in one step: one failure
    }
    sounds::play_named("FailSOUND");
    start_sequence(ResultStep(*ticket, LevelRun::Outcome::Failure, kFailureDelay));
}

void UIScript::Dia_Failed()
{
    if (!run_.show(LevelRun::Outcome::Failure)) {
        return;
    }
    hm::time().set_time_scale(0.0f);
    hm::AudioListener::set_pause(true);
    hm::set_active_if_present(dia_failed, true);
    if (AdsScript* ads = AdsScript::instance.get()) {
        ads->FailedAds();
    }
    send_level_event("lvl_fail");
}

hm::Sequence UIScript::ResultStep(LevelRun::Ticket ticket, LevelRun::Outcome outcome, float delay)
{
    co_await hm::wait_seconds(delay);
    // Stale when a failure took this success's place or the player left meanwhile.
    if (!run_.due(ticket)) {
        co_return;
    }
    if (outcome == LevelRun::Outcome::Success) {
        Dia_Success();
    } else {
        Dia_Failed();
    }
}

hm::Sequence UIScript::CallLater(void (UIScript::*method)(), float delay)
{
    co_await hm::wait_seconds(delay);
    if (run_.alive()) {
        (this->*method)();
    }
}

void UIScript::EndRun()
{
    if (!run_.alive()) {
        return; // left already: the load on its way is not touched
    }
    run_.end();
    typing_ = false;
    // The loads start after this, so stopping every sequence here takes only the run's own.
    stop_all_sequences();
}

void UIScript::StartLoad(std::string scene)
{
    EndRun();
    start_sequence(AsynchronousLoad(std::move(scene)));
}

void UIScript::Btn_Paused()
{
    sounds::play_named("ClickSound");
    hm::AudioListener::set_pause(true);
    // Pausing has three parts: the listener, the music source and, in PauseFunction, the time
    // scale. Btn_Resume undoes all three, so a change to one side needs its match on the other.
    SetMusicEnabled(false);
    PauseFunction();
}

void UIScript::PauseFunction()
{
    hm::time().set_time_scale(0.0f);
    hm::set_active_if_present(dia_pause, true);
    if (AdsScript* ads = AdsScript::instance.get()) {
        ads->PausedAds();
    }
}

void UIScript::Btn_Resume()
{
    hm::AudioListener::set_pause(false);
    sounds::play_named("ClickSound");
    SetMusicEnabled(true);
    hm::time().set_time_scale(1.0f);
    hm::set_active_if_present(dia_pause, false);
}

void UIScript::Note_OK()
{
    hm::set_active_if_present(dia_note, false);
}

void UIScript::Btn_Settings()
{
    sounds::play_named("ClickSound");
}

void UIScript::Settings_Back()
{
    sounds::play_named("ClickSound");
}

void UIScript::Stars(int num)
{
    kGameRated.set(1);
    start_sequence(CallLater(&UIScript::NoThanks, num > 3 ? 0.5f : 1.25f));
}

void UIScript::NoThanks() {}

void UIScript::RateUs() {}

void UIScript::ShowRatePopup() {}

// --- leaving the level: click, panel number, time scale, loader, loading screen, audio pause.

void UIScript::Btn_MainMenu()
{
    sounds::play_named("ClickSound");
    EnableRespectivePanel::menuPanelNum = 1;
    hm::time().set_time_scale(1.0f);
    StartLoad("Menu");
    hm::set_active_if_present(loadingScreenBG, true);
    hm::AudioListener::set_pause(false);
}

void UIScript::Btn_Next()
{
    sounds::play_named("ClickSound");
    EnableRespectivePanel::menuPanelNum = 3;
    hm::time().set_time_scale(1.0f);
    StartLoad("Menu");
    hm::set_active_if_present(loadingScreenBG, true);
    hm::AudioListener::set_pause(false);
}

void UIScript::BtnLevels()
{
    sounds::play_named("ClickSound");
    EnableRespectivePanel::menuPanelNum = 3;
    StartLoad("Menu");
    hm::set_active_if_present(loadingScreenBG, true);
    hm::AudioListener::set_pause(false);
}

void UIScript::VehicleSelection()
{
    sounds::play_named("ClickSound");
    EnableRespectivePanel::menuPanelNum = 2;
    StartLoad("Menu");
    hm::set_active_if_present(loadingScreenBG, true);
}

void UIScript::Btn_Restart()
{
    sounds::play_named("ClickSound");
    hm::time().set_time_scale(1.0f);
    StartLoad("GamePlay");
    hm::set_active_if_present(loadingScreenBG, true);
    hm::AudioListener::set_pause(false);
}

void UIScript::LoadTheLevel(int a)
{
    hm::set_active_if_present(loadingScreenBG, true);
    EndRun();
    start_sequence(LoadLevelWithRealProgressBar(a));
}

hm::Sequence UIScript::AsynchronousLoad(std::string scene)
{
    // Frame waits go on at time scale 0, so a frozen result dialog still leaves.
    co_await hm::next_frame();
    std::shared_ptr<hm::AsyncLoad> load = hm::scenes().load_async(scene);
    if (!load) {
        co_return; // unknown scene: the loader has said so in the log
    }
    // With activation held back the scene cannot switch as soon as its data is ready; the loop
    // below decides the frame on which it may.
    load->set_allow_scene_activation(false);
    while (!load->is_done()) {
        const float progress = load->progress();
        if (loadingBar) {
            loadingBar->set_value(loadingBar->value() + progress);
        }
        // A load waiting for its switch reports exactly 0.9.
        if (progress == 0.9f) {
            load->set_allow_scene_activation(true);
        }
        co_await hm::next_frame();
    }
}

hm::Sequence UIScript::LoadLevelWithRealProgressBar(int a)
{
    // Kept in a member because the sequence ends a frame later, and a local pointer would give up
    // its share of the load then.
    ao = hm::scenes().load_async(a);
    co_await hm::next_frame();
}
