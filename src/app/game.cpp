#include "app/game.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <SDL.h>

#include "app/exit_signals.hpp"
#include "app/frame_stats.hpp"
#include "app/input_config.hpp"
#include "app/scenario_runner.hpp"
#include "art/sounds.hpp"
#include "autopilot/autopilot.hpp"
#include "frontend/ConsentScreen.hpp"
#include "frontend/Notice.hpp"
#include "platform/audio/audio_listener.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/core/data_files.hpp"
#include "platform/core/threads.hpp"
#include "platform/physics/physics_system.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/render/render_system.hpp"
#include "platform/ui/ui_system.hpp"
#include "progress/General.hpp"
#include "progress/keys.hpp"
#include "scenes/scenes.hpp"
#include "scenes/themed_ui.hpp"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

Game::Game(const Options& options) : options_(options)
{
    engine_ = std::make_unique<hm::Engine>();
    autopilot_ = std::make_unique<autopilot::Autopilot>();
    frame_stats_ = std::make_unique<FrameStats>(options_.stats);
    if (options_.seed) {
        engine_->random().seed(*options_.seed);
    }
    if (!open_data_dir()) {
        return;
    }
    // Before the audio system starts, so it makes the music ahead of its first play.
    art::register_sounds();
    add_systems();
    if (std::string error; !scenes::register_all(engine_->scenes(), error)) {
        startup_error_ = error;
        engine_->log().line("harrowmere: cannot start: " + error);
        return;
    }

    if (!options_.scenario.empty()) {
        std::string text, why;
        const bool read = read_scenario_file(options_.scenario, text, why);
        Scenario s = parse_scenario(read ? text : std::string());
        if (!read) {
            s.errors.push_back("cannot play the scenario file: " + why);
        }
        ScenarioProgress progress;
        if (!options_.resume.empty() && !decode_progress(options_.resume, progress)) {
            s.errors.push_back("bad resume state '" + options_.resume + "'");
        }
        if (!options_.resume.empty()) {
            s.errors.clear(); // reported before the restart
        }
        scenario_ =
            std::make_unique<ScenarioRunner>(std::move(s), options_.scenario.string(), progress);
        if (options_.resume.empty()) {
            scenario_->apply_start_prefs(engine_->prefs()); // before the first scene reads them
        }
    }
    if (options_.autopilot) {
        autopilot_->set_enabled(true);
    }

    std::string first = options_.scene;
    if (first.empty()) {
        first = options_.kit ? scenes::kKitSplashScene : scenes::kBootScene;
    }
    if (!engine_->scenes().has(first)) {
        engine_->log().line("harrowmere: there is no scene \"" + first +
                            "\"; starting the boot scene");
        first = scenes::kBootScene;
    }
    // Kept across scene loads, so the player learns on whatever screen is up that progress
    // stopped (or started again) reaching the disk.
    hm::GameObject& canvas =
        scenes::screen_canvas(engine_->scenes().persistent(), "SaveNoticeCanvas", 100);
    save_notice_ = &scenes::notice(art::kCampaignTheme, canvas);
    save_notice_->showTime = 4.0f;
    show_save_status();

    // Nothing is recorded before the player has accepted the consent screen, whichever scene
    // the run starts at (the kit, a level given on the command line).
    engine_->analytics().set_consent([] { return ConsentScreen::answered(); });
    // A level started directly plays the level asked for, as if chosen in the menu.
    General::CurrentLevel = options_.level - 1;
    engine_->scenes().load(first);
    engine_->scenes().process_pending();
}

Game::~Game()
{
    shutdown();
}

bool Game::open_data_dir()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(options_.data_dir, ec);
    if (ec && !fs::is_directory(options_.data_dir)) {
        startup_error_ = "cannot make the data folder " + options_.data_dir.string() + " (" +
                         ec.message() + "); choose another folder with --data-dir";
        return false;
    }
    std::string lock_problem;
    const auto lock = folder_lock_.take(options_.data_dir, lock_problem);
    if (lock != DataFolderLock::Result::Held) {
        startup_error_ = lock_problem;
        if (!options_.headless) {
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Harrowmere", lock_problem.c_str(),
                                     nullptr);
        }
        return false;
    }
    engine_->log().set_echo(!options_.headless || options_.scenario.empty());
    engine_->log().open_file(options_.data_dir / "harrowmere.log");
    engine_->log().line("harrowmere: game data from " + hm::data_folder().string());
    engine_->analytics().open_file(options_.data_dir / "analytics.jsonl");
    // A build without threads saves between frames, on the main thread.
    const auto saves = hm::kHasThreads ? hm::SaveThread::Writer : hm::SaveThread::Caller;
    auto store = hm::PrefStore::open(
        options_.data_dir / "prefs.db",
        [this](std::string_view line) {
            std::lock_guard lock(store_log_mutex_);
            store_log_.emplace_back(line);
        },
        saves);
    engine_->set_prefs(std::move(store));
    flush_at_exit(&engine_->prefs(), &engine_->log());
    drain_store_log();

    // Headless runs keep the default keys, so tests and scenarios never depend on the player's
    // own file.
    if (!options_.headless) {
        load_input_config(default_config_dir() / "input.json", engine_->input().bindings());
    }

    hm::Screen& screen = engine_->screen();
    screen.resize(options_.width, options_.height);
    if (options_.safe_area) {
        screen.safe_area = *options_.safe_area;
        screen.safe_area_overridden = true;
    }
    if (options_.touch) {
        engine_->input().set_touch_screen(true);
    }
    return true;
}

void Game::drain_store_log()
{
    std::vector<std::string> lines;
    {
        std::lock_guard lock(store_log_mutex_);
        lines.swap(store_log_);
    }
    for (const auto& l : lines) {
        engine_->log().line(l);
    }
}

void Game::add_systems()
{
    // Order matters within each moment: the window reads its events at the start of the frame;
    // at render time the UI answers them, lays out and fills the draw list before the render
    // system draws the scene and the UI; sound is mixed at the end.
    engine_->add_system(std::make_unique<hm::PhysicsSystem>());
    engine_->add_system(std::make_unique<hm::UiSystem>());
    hm::RenderSystem::Options ro;
    ro.headless = options_.headless;
    ro.width = options_.width;
    ro.height = options_.height;
    ro.fullscreen = options_.fullscreen;
    ro.vsync = true;
    auto& render = engine_->add_system(std::make_unique<hm::RenderSystem>(ro));
    hm::AudioSystem::Options ao;
    ao.headless = options_.headless;
    engine_->add_system(std::make_unique<hm::AudioSystem>(ao));
    hm::Engine* engine = engine_.get();
    render.on_focus_changed = [engine](bool focused) {
        // Sound holds while the window is in the background, without touching the game's own
        // pause; the store saves at once, as a phone app must when it is sent away.
        if (auto* audio = engine->system<hm::AudioSystem>()) {
            audio->set_focus_hold(!focused);
        }
        if (!focused) {
            engine->prefs().on_focus_lost();
        }
    };
    if (!options_.headless) {
        engine->platform().url_opener = [engine](const std::string& url) {
            // The address was checked to be http(s); SDL hands it to the desktop's opener as
            // one argument, never through a shell.
            if (SDL_OpenURL(url.c_str()) != 0) {
                engine->log().line("harrowmere: could not open " + url + ": " + SDL_GetError());
            }
        };
    }
}

void Game::frame()
{
    const auto t0 = Clock::now();
    auto* render = engine_->system<hm::RenderSystem>();
    if (render) {
        // Drawn first, under the game's own UI.
        frame_stats_->draw(render->ui(), engine_->screen().width, engine_->screen().height);
    }
    autopilot_->update(*engine_);
    engine_->frame(frame_time());
    drain_store_log();
    show_save_status();
    if (engine_->input().key_down(hm::Key::F3)) {
        frame_stats_->toggle_readout();
    }
    frame_stats_->frame_done(std::chrono::duration<double>(Clock::now() - t0).count(),
                             render ? render->stats_last_frame() : hm::RenderStats{});
    if (render && render->window_open()) {
        // Judged by the wall time between frames: what the player sees, waits included.
        const double since = last_frame_start_
                                 ? std::chrono::duration<double>(t0 - *last_frame_start_).count()
                                 : 0.0;
#if defined(__EMSCRIPTEN__)
        const bool phone = true; // the browser build is what phones play
#else
        const bool phone = engine_->input().plays_by_touch();
#endif
        render->set_shadow_quality(shadows_.update(kShadows.get(), since, phone));
    }
    last_frame_start_ = t0;
}

void Game::show_save_status()
{
    // Asked every frame: the lock and the copy of the reason only when the state changed.
    if (!save_notice_) {
        return;
    }
    hm::PrefStore& prefs = engine_->prefs();
    if (!store_saving_ && (save_reminder_left_ -= frame_time()) <= 0.0f) {
        // Told again while it lasts: a player who missed the first notice (or came to the
        // game later) must not play on for an hour believing the progress is kept.
        save_reminder_left_ = kSaveReminderSeconds;
        save_notice_->Show(std::string(kNotSavingNotice) + store_reason_);
    }
    if (prefs.save_status_generation() == store_status_seen_) {
        return;
    }
    const hm::SaveStatus status = prefs.save_status();
    store_status_seen_ = status.generation;
    std::string text;
    for (const std::string& notice : prefs.take_notices()) {
        text += (text.empty() ? "" : ". ") + notice;
    }
    if (status.saving != store_saving_) {
        store_saving_ = status.saving;
        store_reason_ = status.reason;
        save_reminder_left_ = kSaveReminderSeconds;
        text += (text.empty() ? "" : ". ") + (status.saving
                                                  ? std::string(kSavingAgainNotice)
                                                  : std::string(kNotSavingNotice) + status.reason);
    }
    if (!text.empty()) {
        save_notice_->Show(text);
    }
}

int Game::run()
{
    while (true) {
        if (auto code = step()) {
            return *code;
        }
    }
}

std::optional<int> Game::step()
{
    if (!startup_error_.empty()) {
        std::fprintf(stderr, "harrowmere: cannot start: %s\n", startup_error_.c_str());
        return 1;
    }
    if (scenario_) {
        auto next = scenario_->step(*this);
        if (next == ScenarioRunner::Next::Finished) {
            return end_of_run();
        }
        if (next == ScenarioRunner::Next::Restart) {
            return -1; // main() restarts the program
        }
        if (next == ScenarioRunner::Next::RestartAbrupt) {
            return -2; // main() starts it again without an orderly end
        }
    }
    if (options_.headless || scenario_) {
        // Scenarios run at the fixed frame time in a window too, so they play the same.
        frame();
    } else {
        auto now = Clock::now();
        if (frames_ == 0) {
            last_frame_ = now;
        }
        float dt = std::chrono::duration<float>(now - last_frame_).count();
        last_frame_ = now;
        dt = std::clamp(dt, 0.0005f, 0.1f);
        options_.fixed_dt = dt;
        frame();
    }
    ++frames_;
    if (int sig = exit_signal(); sig != 0) {
        engine_->log().line("harrowmere: ending on signal " + std::to_string(sig) +
                            "; saving first");
        return end_of_run();
    }
    if (engine_->platform().quit_requested()) {
        // A scenario decides whether the quit was expected, and may start the game again.
        if (scenario_ && scenario_->on_quit(*this) == ScenarioRunner::Next::Restart) {
            return -1;
        }
        return end_of_run();
    }
    if (options_.frames >= 0 && frames_ >= options_.frames) {
        return end_of_run();
    }
    return std::nullopt;
}

int Game::end_of_run()
{
    int code = 0;
    if (!options_.screenshot.empty()) {
        auto* render = engine_->system<hm::RenderSystem>();
        if (!render || !render->screenshot(options_.screenshot)) {
            std::fprintf(stderr, "harrowmere: could not write the screenshot %s\n",
                         options_.screenshot.string().c_str());
            code = 1;
        }
    }
    if (options_.list_ui) {
        print_ui();
    }
    if (scenario_) {
        code = scenario_->finish();
    }
    return code;
}

void Game::print_ui() const
{
    auto* ui = engine_->system<hm::UiSystem>();
    if (!ui) {
        return;
    }
    // Images too, each labelled with its picture's name; a widget that shows a picture names
    // it in a fourth column.
    for (const auto& e : ui->list_active(true)) {
        const bool picture = e.kind != "Image" && !e.picture.empty();
        std::printf("%s\t%s\t%s%s%s\n", e.path.c_str(), e.kind.c_str(), e.label.c_str(),
                    picture ? "\t" : "", picture ? e.picture.c_str() : "");
    }
}

void Game::shutdown()
{
    if (shut_down_ || !engine_) {
        return;
    }
    shut_down_ = true;
    flush_at_exit(nullptr);
    engine_->shutdown();
    drain_store_log();
    folder_lock_.release(); // the store is closed: the next copy may have the folder
}

ScenarioRunner* Game::scenario()
{
    return scenario_.get();
}

} // namespace app
