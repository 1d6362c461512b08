#pragma once
// One run of the game: the engine with its systems (physics, UI, rendering, audio), the store
// and the files in the data directory, the registered scenes, and the frame loop. The window
// build and headless runs are this same code with other backends.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_folder_lock.hpp"
#include "app/options.hpp"
#include "frontend/shadow_choice.hpp"
#include "platform/core/engine.hpp"

namespace autopilot {
class Autopilot;
} // namespace autopilot

class Notice;

namespace app {

/// The on-screen lines when saves stop reaching the disk (followed by the cause) and resume.
inline constexpr std::string_view kNotSavingNotice = "Progress is not being saved: ";
inline constexpr std::string_view kSavingAgainNotice = "Progress is being saved again";
/// Seconds of play (unscaled: a paused game counts too) after which the not-saving notice
/// comes back while saves keep failing.
inline constexpr float kSaveReminderSeconds = 30.0f;

class ScenarioRunner;
class FrameStats;

class Game {
  public:
    explicit Game(const Options& options);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    hm::Engine& engine() { return *engine_; }
    const Options& options() const { return options_; }
    /// Runs frames until the game quits, the frame count is reached or the scenario ends.
    /// Returns the process exit code.
    int run();
    /// One turn of the loop (for hosts that own the loop, like the browser's animation
    /// frames). Returns the exit code once the run is over, -1 for a scenario's restart, -2 for
    /// its abrupt restart (the program ends as a crash would: no shutdown, nothing flushed).
    std::optional<int> step();
    /// One frame of the loop (scenario step, autopilot, engine frame).
    void frame();
    /// Seconds of one frame: the fixed frame time headless, the measured one in a window.
    float frame_time() const { return options_.fixed_dt; }
    /// Orderly end: scenes unloaded, the store flushed and closed, files closed.
    void shutdown();

    /// Why the game cannot start (another copy holds the data folder...), or empty.
    const std::string& startup_error() const { return startup_error_; }

    ::autopilot::Autopilot& autopilot() { return *autopilot_; }
    /// The frame readout (F3) and the --stats file.
    FrameStats& frame_stats() { return *frame_stats_; }
    /// The scenario being played, or nullptr.
    ScenarioRunner* scenario();
    /// Moves the store's log lines (written on its own thread) into the engine log.
    void drain_store_log();
    /// The notice that tells the player when saving stops and when it works again.
    Notice* save_notice() { return save_notice_; }

  private:
    /// False when the data folder belongs to another running copy: nothing in it is touched.
    bool open_data_dir();
    void add_systems();
    void print_ui() const;
    /// Shows the save notice when the store's saving state changed since the last look.
    void show_save_status();
    int end_of_run();

    Options options_;
    DataFolderLock folder_lock_;
    std::unique_ptr<hm::Engine> engine_;
    std::unique_ptr<::autopilot::Autopilot> autopilot_;
    std::unique_ptr<ScenarioRunner> scenario_;
    std::unique_ptr<FrameStats> frame_stats_;
    frontend::ShadowChoice shadows_;
    std::optional<std::chrono::steady_clock::time_point> last_frame_start_;
    std::mutex store_log_mutex_;
    std::vector<std::string> store_log_;
    bool shut_down_ = false;
    Notice* save_notice_ = nullptr;   ///< on an object kept across scene loads
    bool store_saving_ = true;        ///< the saving state the notice last told
    uint64_t store_status_seen_ = 0;  ///< the store's status generation last looked at
    std::string store_reason_;        ///< why saving stopped, while it is stopped
    float save_reminder_left_ = 0.0f; ///< seconds until the not-saving notice comes back
    int frames_ = 0;
    std::chrono::steady_clock::time_point last_frame_;
    std::string startup_error_; ///< the data could not be used: the run stops with this message
};

} // namespace app
