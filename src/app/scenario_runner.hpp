#pragma once
// Plays a parsed scenario against a running game, one step per frame: actions feed the same
// input a player gives, checks read what a player or the save file would show.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/scenario.hpp"
#include "app/scenario_reading.hpp"

namespace hm {
class Engine;
class GameObject;
class PrefStore;
} // namespace hm

namespace app {

class Game;

class ScenarioRunner {
  public:
    ScenarioRunner(Scenario scenario, std::string file, ScenarioProgress progress);

    enum class Next { Frame, Restart, RestartAbrupt, Finished };
    /// Called before each frame: runs every command that takes no time, then starts the next
    /// one that does. Restart asks the program for an orderly exit and a fresh start;
    /// RestartAbrupt for an end as a crash would have it (nothing flushed) and a fresh start.
    Next step(Game& game);
    /// Writes the "# prefs:" values to the store; called once, before the first scene loads
    /// and only at the program's first start (a restart finds them saved already).
    void apply_start_prefs(hm::PrefStore& prefs) const;
    /// The game asked to quit after the last frame. Only an `expect quit` at this point makes
    /// that a pass; the run then ends, or starts the program again when `restart` follows.
    Next on_quit(Game& game);

    /// The counts, and the game's clock while the scenario sets it.
    const ScenarioProgress& progress() const { return progress_; }
    /// Prints the closing line "N passed, M failed"; returns the exit code.
    int finish() const;
    const std::string& file() const { return file_; }

  private:
    /// What a command asks of the run: nothing when it took no time (the next command runs in
    /// this frame), else what step() returns.
    using Then = std::optional<Next>;
    using Verb = Then (ScenarioRunner::*)(Game&, const ScenarioCommand&);
    using Check = void (ScenarioRunner::*)(Game&, const ScenarioCommand&);
    /// A command that takes no time, as a verb.
    template <Check run> Then instant(Game& game, const ScenarioCommand& c)
    {
        (this->*run)(game, c);
        return std::nullopt;
    }

    /// Runs one command through the table of verbs (in the .cpp).
    Then run_command(Game& game, const ScenarioCommand& c);
    /// Moves a clock the scenario set on by this frame's time, unless frozen.
    void advance_clock(Game& game);
    /// Carries the command that is taking time one frame on; false once it has ended.
    bool go_on_timed(Game& game);
    /// Whether the event an `autopilot until` waits for has come.
    bool autopilot_there(hm::Engine& engine) const;

    // Commands that take time (or end the run), each parsing and running one verb.
    Then verb_restart(Game& game, const ScenarioCommand& c);
    Then verb_wait(Game& game, const ScenarioCommand& c);
    Then verb_drive(Game& game, const ScenarioCommand& c);
    Then verb_drive_guided(Game& game, const ScenarioCommand& c);
    Then verb_hold(Game& game, const ScenarioCommand& c);
    Then verb_autopilot(Game& game, const ScenarioCommand& c);
    Then verb_press(Game& game, const ScenarioCommand& c);
    Then verb_click(Game& game, const ScenarioCommand& c);
    Then verb_load(Game& game, const ScenarioCommand& c);
    // Commands that take no time.
    void run_autopilot_offer(Game& game, const ScenarioCommand& c);
    void run_autopilot_drive(Game& game, const ScenarioCommand& c);
    void run_load_speed(Game& game, const ScenarioCommand& c);
    void run_log(Game& game, const ScenarioCommand& c);
    void run_pref(Game& game, const ScenarioCommand& c);
    void run_call(Game& game, const ScenarioCommand& c);
    void run_click(Game& game, const ScenarioCommand& c);
    void run_clock(Game& game, const ScenarioCommand& c);
    void run_teleport(Game& game, const ScenarioCommand& c);
    void run_sun(Game& game, const ScenarioCommand& c);
    void run_set(Game& game, const ScenarioCommand& c);
    void run_keep(Game& game, const ScenarioCommand& c);
    /// Runs one check through the table of checks (in the .cpp).
    void run_expect(Game& game, const ScenarioCommand& c);
    // Checks, each reading its own words.
    void expect_scene(Game& game, const ScenarioCommand& c);
    void expect_active(Game& game, const ScenarioCommand& c);
    void expect_clickable(Game& game, const ScenarioCommand& c);
    void expect_interactable(Game& game, const ScenarioCommand& c);
    void expect_text(Game& game, const ScenarioCommand& c);
    void expect_pref(Game& game, const ScenarioCommand& c);
    void expect_no_pref(Game& game, const ScenarioCommand& c);
    void expect_pref_match(Game& game, const ScenarioCommand& c);
    void expect_timescale(Game& game, const ScenarioCommand& c);
    void expect_event(Game& game, const ScenarioCommand& c);
    void expect_log(Game& game, const ScenarioCommand& c);
    void expect_log_match(Game& game, const ScenarioCommand& c);
    void expect_url(Game& game, const ScenarioCommand& c);
    void expect_sound(Game& game, const ScenarioCommand& c);
    void expect_trigger(Game& game, const ScenarioCommand& c);
    void expect_intent(Game& game, const ScenarioCommand& c);
    void expect_ad_request(Game& game, const ScenarioCommand& c);
    void expect_quit(Game& game, const ScenarioCommand& c);
    void expect_value(Game& game, const ScenarioCommand& c);
    void expect_kept_text(Game& game, const ScenarioCommand& c);
    void expect_kept_pref(Game& game, const ScenarioCommand& c);
    void expect_pref_between(Game& game, const ScenarioCommand& c);
    void expect_sum(Game& game, const ScenarioCommand& c);
    void expect_log_order(Game& game, const ScenarioCommand& c);
    void expect_ad_request_count(Game& game, const ScenarioCommand& c);
    /// ", N patches worked so far" while an `autopilot until patches` runs, else "".
    std::string patches_seen() const;
    /// The kept value of that name; fails the command and returns nullptr when there is none.
    const KeptValue* kept(const ScenarioCommand& c, const std::string& name);
    void check(const ScenarioCommand& c, bool ok, const std::string& detail = {});
    void fail(const ScenarioCommand& c, const std::string& detail);
    /// Ends the command that is taking time (its inputs released, the autopilot stopped).
    void end_timed(Game& game);
    void note_clock();

    Scenario scenario_;
    std::string file_;
    ScenarioProgress progress_;
    // The command that is taking time now.
    int frames_left_ = 0;
    bool busy_ = false;
    bool driving_ = false;
    bool guided_ = false; ///< the drive follows the guidance (drive-guided), not set values
    float throttle_ = 0.0f, steer_ = 0.0f;
    int held_key_ = -1;
    bool autopilot_running_ = false;
    std::string autopilot_until_; ///< the event an `autopilot until` stops at; "" for a result
    int until_patches_ = 0;       ///< for `autopilot until patches N`
    const ScenarioCommand* current_ = nullptr;
};

} // namespace app
