/*
 * Plays a parsed scenario against the running game, one frame at a time. step() moves the clock,
 * lets a timed command go on, and then runs commands until one returns a Next, which hands control
 * back to the caller; a handler that returns nothing lets the next command run in the same frame.
 * Timed commands share busy_, frames_left_ and the flags for driving, a held key and the
 * autopilot, and end_timed undoes them all, so a timed command has to end through it. What must
 * outlive a restart (position, counts, clock, kept values) is in progress_, which the next runner
 * is built with.
 */
#include "app/scenario_runner.hpp"

#include "platform/render/light.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "app/game.hpp"
#include "app/guided_drive.hpp"
#include "app/scenario_components.hpp"
#include "app/scenario_pattern.hpp"
#include "app/scenario_reading.hpp"
#include "autopilot/autopilot.hpp"
#include "missions/Manager.hpp"
#include "platform/anim/animator.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/vehicle.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/services/java_bridge.hpp"
#include "platform/services/local_clock.hpp"
#include "platform/ui/selectable.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui_system.hpp"
#include "progress/wallet.hpp"
#include "rewards/AdsScript.hpp"

namespace app {

namespace {

/// Frames that fill `seconds` of frame time. The reader holds seconds to a day; the count is
/// still worked in double and held in range, so no frame time can overflow it.
int frames_for(float seconds, float frame_time)
{
    // The 1e-4 takes up rounding: 0.02f is slightly under 0.02, so 1 second divides to 50.000001
    // frames, which would round up to 51. With the margin it gives 50.
    const double frames = std::ceil(static_cast<double>(seconds) / frame_time - 1e-4);
    // Written as a negated test so that NaN, as from 0 seconds over a frame time of 0, also gives
    // 0.
    if (!(frames > 0.0)) {
        return 0;
    }
    // Casting a double that int cannot hold is undefined, so the range is tested before the cast.
    return frames >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                     : static_cast<int>(frames);
}

} // namespace

ScenarioRunner::ScenarioRunner(Scenario scenario, std::string file, ScenarioProgress progress)
    : scenario_(std::move(scenario)), file_(std::move(file)), progress_(progress)
{
    // Errors from reading the scenario count as failures, so finish() reports failure even when
    // the commands that do run all pass.
    for (const std::string& e : scenario_.errors) {
        std::printf("%s: %s\n", file_.c_str(), e.c_str());
        ++progress_.failed;
    }
    scenario_.errors.clear(); // counted once, even across restarts
    // The game's clock goes on from where the scenario left it before a restart.
    if (progress_.clock_ms) {
        hm::LocalClock::set_fake(hm::LocalClock::time_point(
            std::chrono::duration_cast<hm::LocalClock::time_point::duration>(
                std::chrono::milliseconds(*progress_.clock_ms))));
    }
}

// Reports and counts only. The run goes on unless the caller does something else, so one scenario
// can report several failures.
void ScenarioRunner::fail(const ScenarioCommand& c, const std::string& detail)
{
    ++progress_.failed;
    std::printf("%s:%d: FAILED: %s%s%s\n", file_.c_str(), c.line, c.text.c_str(),
                detail.empty() ? "" : " -- ", detail.c_str());
    // Flushed at once, so the line is out even if the program dies in a later command.
    std::fflush(stdout);
}

void ScenarioRunner::check(const ScenarioCommand& c, bool ok, const std::string& detail)
{
    if (ok) {
        ++progress_.passed;
    } else {
        fail(c, detail);
    }
}

// Copies the faked clock into progress_ as milliseconds since the epoch. With the real clock the
// field is emptied, so that the runner built after a restart leaves the clock alone.
void ScenarioRunner::note_clock()
{
    if (hm::LocalClock::is_fake()) {
        progress_.clock_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 hm::LocalClock::now().time_since_epoch())
                                 .count();
    } else {
        progress_.clock_ms.reset();
    }
}

// Gives back whatever a timed command took: the drive override, the held key, the autopilot. Each
// part is skipped when not in use, so it can be called with nothing running, as on_quit may do.
void ScenarioRunner::end_timed(Game& game)
{
    hm::Engine& engine = game.engine();
    if (driving_) {
        engine.input().clear_drive_override();
        driving_ = guided_ = false;
    }
    // -1 stands for no held key.
    if (held_key_ >= 0) {
        engine.input().release(static_cast<hm::Key>(held_key_));
        held_key_ = -1;
    }
    if (autopilot_running_) {
        game.autopilot().set_enabled(false);
        autopilot_running_ = false;
    }
    busy_ = false;
}

ScenarioRunner::Next ScenarioRunner::step(Game& game)
{
    advance_clock(game);
    note_clock();
    // When the timed command ends, go_on_timed returns false and the commands after it start in
    // this same step, without an idle frame between.
    if (busy_ && go_on_timed(game)) {
        return Next::Frame;
    }
    while (progress_.next < scenario_.commands.size()) {
        // The position moves on before the command runs. A restart therefore saves a position past
        // its own line; otherwise the next runner would restart again without end.
        const ScenarioCommand& c = scenario_.commands[progress_.next++];
        // Kept for messages written in later frames, by go_on_timed and on_quit. It points into
        // scenario_.commands, so that vector must not change during the run.
        current_ = &c;
        // The condition asks whether a Next was returned at all, not which one.
        if (const Then then = run_command(game, c)) {
            return *then;
        }
    }
    return Next::Finished;
}

void ScenarioRunner::advance_clock(Game& game)
{
    // A clock set by the scenario goes on at the game's pace, frame by frame, unless frozen.
    if (hm::LocalClock::is_fake() && !progress_.clock_frozen) {
        hm::LocalClock::set_fake(hm::LocalClock::now() +
                                 std::chrono::duration_cast<hm::LocalClock::time_point::duration>(
                                     std::chrono::duration<double>(game.frame_time())));
    }
}

// Whether the goal of `autopilot until` is met. It is false with no goal and for "seconds", which
// is judged by the frame count alone.
bool ScenarioRunner::autopilot_there(hm::Engine& engine) const
{
    if (autopilot_until_ == "patches") {
        // Compared with >=, as the count may pass the goal by more than one between two frames.
        // With no Manager the goal counts as not reached.
        return Manager::instance && Manager::instance->patchesDone >= until_patches_;
    }
    return !autopilot_until_.empty() && autopilot_until_ != "seconds" &&
           autopilot_event_reached(engine, autopilot_until_);
}

// Carries the running timed command over one more frame. True means that it needs this frame;
// false means that it has ended and end_timed has run. Reaching the goal adds no pass, and only
// failures are counted here.
bool ScenarioRunner::go_on_timed(Game& game)
{
    if (driving_) {
        // Set again every frame, because guided input is worked out from the engine's present
        // state.
        game.engine().input().set_drive_override(
            guided_ ? guided_drive(game.engine()) : hm::DriveInput{throttle_, steer_, false});
    }
    if (!autopilot_running_) {
        // The verb has already used one frame and stored the rest. "frames 3" stores 2, so this
        // gives two more frames, then finds 0 and ends: three in all.
        if (frames_left_-- > 0) {
            return true;
        }
        end_timed(game);
        return false;
    }
    const bool until = !autopilot_until_.empty();
    // The goal is tested before the level's end and the time limit, so reaching it on the last
    // frame still succeeds.
    if (autopilot_there(game.engine())) {
        end_timed(game);
    } else if (game.autopilot().level_over() && autopilot_until_ != "result") {
        // Without `until` the end of the level is the goal and passes quietly. With it, the level
        // ended too early, which is also a failure for "seconds". "result" skips this branch and
        // goes on until its event or the limit.
        if (until) {
            fail(*current_, "the level ended before the autopilot reached " + autopilot_until_ +
                                patches_seen());
        }
        end_timed(game);
    } else if (frames_left_-- <= 0) {
        // For "seconds" running out of time is the goal; for the rest it is a failure.
        if (autopilot_until_ != "seconds") {
            fail(*current_, until ? "the autopilot did not reach " + autopilot_until_ + " in time" +
                                        patches_seen()
                                  : "the autopilot did not finish the level in time");
        }
        end_timed(game);
    } else {
        return true;
    }
    return false;
}

ScenarioRunner::Then ScenarioRunner::run_command(Game& game, const ScenarioCommand& c)
{
    // One handler per verb; each reads its own words (the parser has checked their shape).
    struct Entry {
        std::string_view verb;
        Verb run;
    };
    // The run_ handlers return void, so instant<> fits them to the signature that the table needs.
    // "wait" and "frames" share a handler, which looks at the verb itself to tell its units.
    static constexpr Entry kVerbs[] = {
        {"restart", &ScenarioRunner::verb_restart},
        {"wait", &ScenarioRunner::verb_wait},
        {"frames", &ScenarioRunner::verb_wait},
        {"drive", &ScenarioRunner::verb_drive},
        {"drive-guided", &ScenarioRunner::verb_drive_guided},
        {"hold", &ScenarioRunner::verb_hold},
        {"autopilot", &ScenarioRunner::verb_autopilot},
        {"press", &ScenarioRunner::verb_press},
        {"click", &ScenarioRunner::verb_click},
        {"load", &ScenarioRunner::verb_load},
        {"autopilot-offer", &ScenarioRunner::instant<&ScenarioRunner::run_autopilot_offer>},
        {"autopilot-drive", &ScenarioRunner::instant<&ScenarioRunner::run_autopilot_drive>},
        {"load-speed", &ScenarioRunner::instant<&ScenarioRunner::run_load_speed>},
        {"log", &ScenarioRunner::instant<&ScenarioRunner::run_log>},
        {"pref", &ScenarioRunner::instant<&ScenarioRunner::run_pref>},
        {"clock", &ScenarioRunner::instant<&ScenarioRunner::run_clock>},
        {"teleport", &ScenarioRunner::instant<&ScenarioRunner::run_teleport>},
        {"sun", &ScenarioRunner::instant<&ScenarioRunner::run_sun>},
        {"set", &ScenarioRunner::instant<&ScenarioRunner::run_set>},
        {"keep", &ScenarioRunner::instant<&ScenarioRunner::run_keep>},
        {"call", &ScenarioRunner::instant<&ScenarioRunner::run_call>},
        {"expect", &ScenarioRunner::instant<&ScenarioRunner::run_expect>},
    };
    for (const Entry& e : kVerbs) {
        if (c.words[0] == e.verb) {
            return (this->*e.run)(game, c);
        }
    }
    fail(c, "unknown command"); // the parser refuses it first
    return std::nullopt;
}

ScenarioRunner::Then ScenarioRunner::verb_restart(Game&, const ScenarioCommand& c)
{
    note_clock();
    // Any second word makes the restart abrupt. The position already points past this line.
    return c.words.size() > 1 ? Next::RestartAbrupt : Next::Restart;
}

ScenarioRunner::Then ScenarioRunner::verb_wait(Game& game, const ScenarioCommand& c)
{
    frames_left_ = c.words[0] == "wait"
                       ? frames_for(std::strtof(c.words[1].c_str(), nullptr), game.frame_time())
                       : std::stoi(c.words[1]);
    // A wait of zero takes no frame, and the next command runs at once.
    if (frames_left_ <= 0) {
        return std::nullopt;
    }
    // The frame returned here is the first of the wait, so it is taken off now.
    --frames_left_;
    busy_ = true;
    return Next::Frame;
}

ScenarioRunner::Then ScenarioRunner::verb_drive(Game& game, const ScenarioCommand& c)
{
    throttle_ = std::strtof(c.words[1].c_str(), nullptr);
    steer_ = std::strtof(c.words[2].c_str(), nullptr);
    // One less, as the frame returned below counts. Even with 0 seconds the car is driven for that
    // one frame.
    frames_left_ = frames_for(std::strtof(c.words[3].c_str(), nullptr), game.frame_time()) - 1;
    driving_ = busy_ = true;
    // Set here as well as in go_on_timed, so that the first frame is already driven.
    game.engine().input().set_drive_override({throttle_, steer_, false});
    return Next::Frame;
}

ScenarioRunner::Then ScenarioRunner::verb_drive_guided(Game& game, const ScenarioCommand& c)
{
    frames_left_ = frames_for(std::strtof(c.words[1].c_str(), nullptr), game.frame_time()) - 1;
    // guided_ makes go_on_timed ask guided_drive each frame instead of using throttle_ and steer_.
    // end_timed clears it, so a later plain drive is not guided.
    guided_ = driving_ = busy_ = true;
    game.engine().input().set_drive_override(guided_drive(game.engine()));
    return Next::Frame;
}

ScenarioRunner::Then ScenarioRunner::verb_hold(Game& game, const ScenarioCommand& c)
{
    auto key = hm::key_from_name(c.words[1]);
    if (!key) {
        fail(c, "unknown key '" + c.words[1] + "'");
        return std::nullopt;
    }
    game.engine().input().press(*key);
    // Remembered so that end_timed can release the key, also when a quit cuts the hold short.
    held_key_ = static_cast<int>(*key);
    frames_left_ = frames_for(std::strtof(c.words[2].c_str(), nullptr), game.frame_time()) - 1;
    busy_ = true;
    return Next::Frame;
}

// Takes three forms: an optional limit in seconds; `until EVENT` with an optional limit; and
// `until patches N` with an optional limit, where the count moves the limit one word further on.
// For `until seconds N`, N is read as the limit.
ScenarioRunner::Then ScenarioRunner::verb_autopilot(Game& game, const ScenarioCommand& c)
{
    const auto& w = c.words;
    // Used when no limit is written, in seconds of frame time.
    float limit = 900.0f;
    // A goal left from an earlier autopilot line would make go_on_timed judge this one by it.
    autopilot_until_.clear();
    if (w.size() > 1 && w[1] == "until") {
        autopilot_until_ = w[2];
        size_t limit_at = 3;
        if (autopilot_until_ == "patches") {
            until_patches_ = std::stoi(w[3]);
            limit_at = 4;
        }
        if (w.size() > limit_at) {
            limit = std::strtof(w[limit_at].c_str(), nullptr);
        }
    } else if (w.size() > 1) {
        limit = std::strtof(w[1].c_str(), nullptr);
    }
    // Here the first frame is not taken off, unlike in the other timed verbs: a limit of 3 frames
    // gives this frame and three more before the time is up.
    frames_left_ = frames_for(limit, game.frame_time());
    if (autopilot_there(game.engine())) {
        return std::nullopt; // already there: nothing to drive
    }
    game.autopilot().set_enabled(true);
    autopilot_running_ = busy_ = true;
    return Next::Frame;
}

ScenarioRunner::Then ScenarioRunner::verb_press(Game& game, const ScenarioCommand& c)
{
    auto key = hm::key_from_name(c.words[1]);
    if (!key) {
        fail(c, "unknown key '" + c.words[1] + "'");
        return std::nullopt;
    }
    game.engine().input().tap(*key);
    // An unknown key, by contrast, fails without using a frame.
    return Next::Frame; // the press takes this frame
}

ScenarioRunner::Then ScenarioRunner::verb_click(Game& game, const ScenarioCommand& c)
{
    run_click(game, c);
    // A frame passes even when the click failed.
    return Next::Frame;
}

ScenarioRunner::Then ScenarioRunner::verb_load(Game& game, const ScenarioCommand& c)
{
    game.engine().scenes().load(c.words[1]);
    // Ends this step, so the next command does not run in the same frame as the request to load.
    return Next::Frame;
}

void ScenarioRunner::apply_start_prefs(hm::PrefStore& prefs) const
{
    // Each entry holds type, key and value. std::stoi throws on text that is no int, so the values
    // must have been checked before this.
    for (const auto& p : scenario_.prefs) {
        if (p[0] == "int") {
            prefs.set_int(p[1], std::stoi(p[2]));
        } else if (p[0] == "float") {
            prefs.set_float(p[1], to_float(p[2]));
        } else {
            prefs.set_string(p[1], p[2]);
        }
    }
}

// Judges a quit of the game. It is accepted only when the next command, after any waits are passed
// over, is exactly `expect quit`; that counts as one pass, and only `restart` may come after it.
ScenarioRunner::Next ScenarioRunner::on_quit(Game& game)
{
    const ScenarioCommand* last = current_;
    // Read before end_timed, which clears busy_; the message below depends on it.
    const bool during = busy_;
    end_timed(game); // a wait that the quit cut short ends with it
    const auto& cmds = scenario_.commands;
    // Waits written between the quitting click and `expect quit` have nothing left to wait on.
    while (progress_.next < cmds.size() &&
           (cmds[progress_.next].words[0] == "wait" || cmds[progress_.next].words[0] == "frames")) {
        ++progress_.next;
    }
    const bool expected = progress_.next < cmds.size() && cmds[progress_.next].words.size() == 2 &&
                          cmds[progress_.next].words[0] == "expect" &&
                          cmds[progress_.next].words[1] == "quit";
    if (!expected) {
        // The blame goes to the first command that could not run, or to the last one run when none
        // is left.
        if (progress_.next < cmds.size()) {
            fail(cmds[progress_.next], "the game quit before this line ran");
        } else if (last) {
            fail(*last, during ? "the game quit during this command, and no expect quit follows"
                               : "the game quit after this line, and no expect quit follows");
        }
        return Next::Finished;
    }
    ++progress_.passed;
    ++progress_.next;
    // The program has ended; only a restart (the player opening the game again) goes on.
    if (progress_.next < cmds.size()) {
        if (cmds[progress_.next].words[0] == "restart") {
            // Steps past the restart line, as step() does, so that the next runner does not run it
            // again. Whether the line asks for an abrupt restart makes no difference here, as the
            // game has already quit.
            ++progress_.next;
            note_clock();
            return Next::Restart;
        }
        fail(cmds[progress_.next], "the game has quit; only restart can follow expect quit");
    }
    return Next::Finished;
}

void ScenarioRunner::run_autopilot_offer(Game& game, const ScenarioCommand& c)
{
    // Any word but "on" switches it off; the same holds for autopilot-drive.
    game.autopilot().set_take_offer(c.words[1] == "on");
}

void ScenarioRunner::run_autopilot_drive(Game& game, const ScenarioCommand& c)
{
    game.autopilot().set_kit_driving(c.words[1] == "on");
}

void ScenarioRunner::run_load_speed(Game& game, const ScenarioCommand& c)
{
    game.engine().scenes().set_min_load_seconds(std::strtof(c.words[1].c_str(), nullptr));
}

void ScenarioRunner::run_log(Game&, const ScenarioCommand& c)
{
    std::printf("%s:%d: %s\n", file_.c_str(), c.line, c.words[1].c_str());
    std::fflush(stdout); // a marker that whoever watches the run sees at once
}

void ScenarioRunner::run_pref(Game& game, const ScenarioCommand& c)
{
    const auto& w = c.words;
    auto& prefs = game.engine().prefs();
    // The words are type, key and value from w[2] on. A type other than int or float is stored as
    // a string.
    if (w[2] == "int") {
        prefs.set_int(w[3], std::stoi(w[4]));
    } else if (w[2] == "float") {
        prefs.set_float(w[3], to_float(w[4]));
    } else {
        prefs.set_string(w[3], w[4]);
    }
    // Written past the wallet: whatever shows a total reads it again, as it shows a pay.
    Wallet::announce_all();
}

void ScenarioRunner::run_call(Game& game, const ScenarioCommand& c)
{
    const auto& w = c.words;
    hm::GameObject* o = find_path(game.engine(), w[1]);
    if (!o) {
        fail(c, "no object at that path");
        return;
    }
    // The pointer keeps a missing argument (nullptr) apart from one that is written but empty.
    if (std::string why = perform_call(*o, w[2], w.size() > 3 ? &w[3] : nullptr); !why.empty()) {
        fail(c, why);
    }
}

std::string ScenarioRunner::patches_seen() const
{
    // Gives "" for other goals, so the messages can add it without asking.
    if (autopilot_until_ != "patches") {
        return "";
    }
    return fmt::format(", {} patches worked so far",
                       Manager::instance ? Manager::instance->patchesDone : 0);
}

void ScenarioRunner::run_click(Game& game, const ScenarioCommand& c)
{
    hm::Engine& engine = game.engine();
    hm::GameObject* o = find_path(engine, c.words[1]);
    // The press goes where a player's finger would: a click whose press would land on another
    // widget fails and presses nothing, as the covered button would not take it.
    const Landing landing = landing_of(engine, o);
    if (!landing.lands) {
        fail(c, landing.why);
        return;
    }
    auto* ui = engine.system<hm::UiSystem>();
    // Both pointers are used without a test because landing_of has already found the UI system and
    // the centre. This must stay after the check of landing.lands.
    if (!ui->click_at(*ui->center_of(*o))) {
        fail(c, "nothing clickable at its centre (covered, or not interactable)");
    }
}

void ScenarioRunner::run_clock(Game&, const ScenarioCommand& c)
{
    const auto& w = c.words;
    if (w[1] == "set") {
        // The result is used without a test, so the time text must have been checked when the
        // scenario was read. A frozen clock stays frozen at the new time.
        hm::LocalClock::set_fake(*hm::LocalClock::from_text(w[2]));
    } else if (w[1] == "freeze" || w[1] == "run") {
        // Only a faked clock can be held still, so a real one is first faked at its present time.
        // `run` does this too: the clock then moves by frame time in advance_clock and does not go
        // back to real time.
        if (!hm::LocalClock::is_fake()) {
            hm::LocalClock::set_fake(hm::LocalClock::now());
        }
        progress_.clock_frozen = w[1] == "freeze";
    } else {
        using Duration = hm::LocalClock::time_point::duration;
        if (!hm::LocalClock::is_fake()) {
            hm::LocalClock::set_fake(hm::LocalClock::now());
        }
        // Worked in seconds as double first: a move past what the clock can hold is a failed
        // line, never an overflow.
        const double by = std::strtod(w[2].c_str(), nullptr);
        const double now =
            std::chrono::duration<double>(hm::LocalClock::now().time_since_epoch()).count();
        // The margin under the largest duration leaves advance_clock room to add frame times after
        // a move close to the limit.
        const double limit =
            std::chrono::duration<double>(Duration::max()).count() * 0.999; // room for a frame
        if (std::fabs(now + by) > limit) {
            fail(c, "the clock cannot go that far: it holds times within " +
                        fmt::format("{:.0f}", limit / (365.25 * 86400.0)) + " years of 1970");
        } else {
            // The move is added to the clock's own time and not taken from the sum in double, so
            // only the move itself is rounded.
            hm::LocalClock::set_fake(
                hm::LocalClock::now() +
                std::chrono::duration_cast<Duration>(std::chrono::duration<double>(by)));
        }
    }
    // Noted again, because step() noted the clock before this command changed it.
    note_clock();
}

void ScenarioRunner::run_sun(Game&, const ScenarioCommand& c)
{
    hm::Light* light = hm::Light::main();
    if (!light) {
        fail(c, "the scene has no light");
        return;
    }
    // Degrees over the horizon, and round from +z: the light shines down along its forward.
    light->go().set_euler_angles(
        {std::strtof(c.words[1].c_str(), nullptr), std::strtof(c.words[2].c_str(), nullptr), 0.0f});
}

// Moves an object and takes away its motion. With a yaw of 90 its +z axis ends up pointing along
// +x.
void ScenarioRunner::run_teleport(Game& game, const ScenarioCommand& c)
{
    const auto& w = c.words;
    hm::GameObject* o = find_path(game.engine(), w[1]);
    if (!o) {
        fail(c, "no object at that path");
        return;
    }
    const glm::vec3 p{std::strtof(w[2].c_str(), nullptr), std::strtof(w[3].c_str(), nullptr),
                      std::strtof(w[4].c_str(), nullptr)};
    // A yaw turns the object to face that way (degrees about the up axis); without one it
    // keeps its rotation.
    const glm::quat rotation =
        w.size() > 5 ? glm::angleAxis(glm::radians(std::strtof(w[5].c_str(), nullptr)),
                                      glm::vec3(0.0f, 1.0f, 0.0f))
                     : o->rotation();
    // A vehicle is placed through its controller; anything else is moved directly, and its
    // Rigidbody, if it has one, loses its speed and spin, which would otherwise carry it away from
    // the new place.
    if (auto* v = o->get<hm::VehicleController>()) {
        v->reset_to(p, rotation); // placed and stopped, as after a respawn
    } else {
        o->set_position(p);
        o->set_rotation(rotation);
        if (auto* rb = o->get<hm::Rigidbody>()) {
            rb->set_velocity(glm::vec3(0.0f));
            rb->set_angular_velocity(glm::vec3(0.0f));
        }
    }
}

void ScenarioRunner::run_set(Game& game, const ScenarioCommand& c)
{
    const auto& w = c.words;
    hm::GameObject* o = find_path(game.engine(), w[2]);
    // Null for a missing object and for a missing component alike; the message looks at `o` to
    // tell which.
    hm::Component* component = o ? find_component(*o, w[3]) : nullptr;
    if (!component) {
        fail(c, o ? "the object has no " + w[3] : "no object at that path");
        return;
    }
    // Any word but "true" disables the component.
    component->set_enabled(w[4] == "true");
}

// Stores a value under the name w[1], replacing one kept before; when the read fails the earlier
// value stays. w[3] is the key for "pref" and an object path otherwise, and a property read takes
// its name from w[4] and an optional component from w[5].
void ScenarioRunner::run_keep(Game& game, const ScenarioCommand& c)
{
    hm::Engine& engine = game.engine();
    const auto& w = c.words;
    if (w[2] == "pref") {
        if (auto v = read_pref(engine.prefs(), w[3])) {
            progress_.kept[w[1]] = *v;
        } else {
            fail(c, "the key is not set");
        }
        return;
    }
    // For "@" the null object is intended and tells read_property to read the game itself, so only
    // other paths fail on null. "text" with "@" has no object to look at and fails as showing no
    // text.
    const bool on_game = w[3] == "@";
    hm::GameObject* o = on_game ? nullptr : find_path(engine, w[3]);
    if (!on_game && !o) {
        fail(c, "no object at that path");
        return;
    }
    if (w[2] == "text") {
        const hm::Text* t = o ? text_of(*o) : nullptr;
        if (!t) {
            fail(c, "the object shows no text");
            return;
        }
        // Shown text counts as a number when all of it reads as one, whereas read_pref never marks
        // a saved string so.
        progress_.kept[w[1]] = KeptValue{'t', t->text, number_in(t->text).has_value()};
        return;
    }
    std::string why;
    const auto got = read_property(engine, o, w[4], w.size() > 5 ? w[5] : "", why);
    if (!got) {
        fail(c, why);
        return;
    }
    // Only a single finite number qualifies. The kind is tested first, so numbers.at(0) is not
    // reached for a Flag or Name.
    const bool number =
        got->kind == PropertyValue::Kind::Number && std::isfinite(got->numbers.at(0));
    progress_.kept[w[1]] = KeptValue{'v', got->to_text(), number};
}

int ScenarioRunner::finish() const
{
    std::printf("%d passed, %d failed\n", progress_.passed, progress_.failed);
    std::fflush(stdout);
    // Zero needs only that nothing failed, so a scenario without any checks also gives 0.
    return progress_.failed > 0 ? 1 : 0;
}

} // namespace app
