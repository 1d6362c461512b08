/*
 * Executes a parsed scenario against the running game, one step per frame, and counts passes and
 * failures. step() first serves a timed command still under way, then runs commands in order until
 * one needs a frame, the game must restart or the list ends. Commands that finish at once go
 * through run_instant(), which hands whatever it does not know to run_expect(). Timed commands
 * share busy_, frames_left_ and the driving, key and autopilot flags, which end_timed() resets
 * together. The position, counts and clock live in progress_, which is handed to the constructor
 * so that a run can go on after a restart.
 */
#include "app/scenario_runner.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>

#include <fmt/format.h>

#include "app/game.hpp"
#include "app/scenario_components.hpp"
#include "autopilot/autopilot.hpp"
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
#include "rewards/AdsScript.hpp"

namespace app {

namespace {

int frames_for(float seconds, float frame_time)
{
    return static_cast<int>(std::ceil(seconds / frame_time - 1e-4f));
}

// Lets a scenario store and expect NaN and the infinities in float prefs. Other text goes to
// strtof, which returns 0 when no number leads it.
float to_float(const std::string& s)
{
    if (s == "nan") {
        return std::nanf("");
    }
    if (s == "inf") {
        return INFINITY;
    }
    if (s == "-inf") {
        return -INFINITY;
    }
    return std::strtof(s.c_str(), nullptr);
}

/// The text a UI object shows: its own Text, else the first Text below it.
const hm::Text* text_of(const hm::GameObject& o)
{
    if (const auto* t = o.get<hm::Text>()) {
        return t;
    }
    return o.get_in_children<hm::Text>(true);
}

/// One part of a path: a name and which of several same-named objects (1-based; 0: any).
struct PathPart {
    std::string name;
    size_t index = 0;
};

/// Splits "A/B[2]/C" into parts; false when an index is malformed.
bool split_path(const std::string& path, std::vector<PathPart>& parts)
{
    size_t start = 0;
    // The test is <= so that the last part is handled too: it sets start one past the size, which
    // ends the loop. An empty path therefore still yields one part with an empty name, and callers
    // may read parts[0] after success.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            slash = path.size();
        }
        std::string part = path.substr(start, slash - start);
        PathPart p;
        if (!part.empty() && part.back() == ']') {
            const size_t open = part.rfind('[');
            if (open == std::string::npos) {
                return false;
            }
            const std::string digits = part.substr(open + 1, part.size() - open - 2);
            char* end = nullptr;
            const unsigned long k = std::strtoul(digits.c_str(), &end, 10);
            // Indexes count from 1, so "B[0]" is malformed, as are "B[]" and "B[2x]". Zero has to
            // stay free because it marks a part written without an index.
            if (digits.empty() || *end != '\0' || k == 0) {
                return false;
            }
            p.index = k;
            // Cuts the bracket off the name: "B[2]" becomes name "B" with index 2.
            part.resize(open);
        }
        p.name = std::move(part);
        parts.push_back(std::move(p));
        start = slash + 1;
    }
    return true;
}

/// Finds a path with indexed parts in one scene.
hm::GameObject* find_indexed(const hm::Scene& scene, const std::vector<PathPart>& parts)
{
    // The first part: a root when more parts follow, else any object of that name.
    std::vector<hm::GameObject*> at;
    for (const auto& o : scene.objects()) {
        // Objects already marked for destruction are passed over here, so they do not take up an
        // index.
        if (o->name() == parts[0].name && !o->destroy_pending() &&
            (parts.size() == 1 || !o->parent())) {
            at.push_back(o.get());
        }
    }
    // Index 0 takes the first match; index 2 needs at least two matches, otherwise the result is
    // nullptr and the search stops.
    auto pick = [](const std::vector<hm::GameObject*>& from, size_t index) -> hm::GameObject* {
        if (index == 0) {
            return from.empty() ? nullptr : from.front();
        }
        return index <= from.size() ? from[index - 1] : nullptr;
    };
    hm::GameObject* o = pick(at, parts[0].index);
    // Each part narrows the search to the children of the one object picked before, with no
    // backtracking. "A/B[2]" takes the first root A and then the second B under it; a second A is
    // not tried when the first has too few B children.
    for (size_t i = 1; o && i < parts.size(); ++i) {
        std::vector<hm::GameObject*> named;
        for (hm::GameObject* c : o->children()) {
            if (c->name() == parts[i].name) {
                named.push_back(c);
            }
        }
        o = pick(named, parts[i].index);
    }
    return o;
}

// An object counts as inside itself, because the walk up the parents starts at inner. A null inner
// gives false.
bool is_inside(const hm::GameObject* inner, const hm::GameObject* outer)
{
    for (const hm::GameObject* o = inner; o; o = o->parent()) {
        if (o == outer) {
            return true;
        }
    }
    return false;
}

/// Whether the store holds the key, of any type (a read names two defaults: a key that
/// answers both is absent).
bool key_is_set(const hm::PrefStore& prefs, const std::string& key)
{
    // One default would not be enough: a key that really holds INT32_MIN answers the first read
    // just like an absent key, but the second read then returns INT32_MIN instead of INT32_MAX and
    // shows that it is set.
    if (prefs.get_int(key, INT32_MIN) != INT32_MIN || prefs.get_int(key, INT32_MAX) != INT32_MAX) {
        return true;
    }
    // NaN is unequal to everything, itself included, so the first probe needs isnan. A stored NaN
    // passes as absent there but differs from 1.0 in the second probe; a stored 1.0 is caught by
    // the first.
    if (!std::isnan(prefs.get_float(key, NAN)) || prefs.get_float(key, 1.0f) != 1.0f) {
        return true;
    }
    return prefs.get_string(key, "\x01") != "\x01" || prefs.get_string(key, "\x02") != "\x02";
}

// The float half of key_is_set(), for checks that need the key to answer as a float.
bool is_float_set(const hm::PrefStore& prefs, const std::string& key)
{
    return !std::isnan(prefs.get_float(key, NAN)) || prefs.get_float(key, 1.0f) != 1.0f;
}

/// Whether a regular expression finds a match in the text.
bool matches(const std::string& pattern, const std::string& text)
{
    return std::regex_search(text, std::regex(pattern, std::regex::ECMAScript));
}

} // namespace

// The active scene is searched before the persistent one, so its object wins when both have the
// path. Only a path with a bracket goes through the index search; indexes are counted within each
// scene on its own, so "A[2]" does not match one A in each. A malformed index gives nullptr, which
// callers report as a missing object.
hm::GameObject* find_path(hm::Engine& engine, const std::string& path)
{
    if (path.find('[') == std::string::npos) {
        if (hm::Scene* s = engine.scenes().active()) {
            if (hm::GameObject* o = s->find_any(path)) {
                return o;
            }
        }
        return engine.scenes().persistent().find_any(path);
    }
    std::vector<PathPart> parts;
    if (!split_path(path, parts)) {
        return nullptr;
    }
    if (hm::Scene* s = engine.scenes().active()) {
        if (hm::GameObject* o = find_indexed(*s, parts)) {
            return o;
        }
    }
    return find_indexed(engine.scenes().persistent(), parts);
}

// Each error already found in the scenario counts as a failure, so finish() returns 1 even if
// every command that runs succeeds.
ScenarioRunner::ScenarioRunner(Scenario scenario, std::string file, ScenarioProgress progress)
    : scenario_(std::move(scenario)), file_(std::move(file)), progress_(progress)
{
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

// Used directly by commands that can only go wrong, such as a click: their success is not counted
// as a pass. The flush puts the line out at once, even if the game ends abruptly afterwards.
void ScenarioRunner::fail(const ScenarioCommand& c, const std::string& detail)
{
    ++progress_.failed;
    std::printf("%s:%d: FAILED: %s%s%s\n", file_.c_str(), c.line, c.text.c_str(),
                detail.empty() ? "" : " -- ", detail.c_str());
    std::fflush(stdout);
}

// Counts one result either way. The detail is printed only on failure, so callers may pass a
// description of what they found without testing the outcome first.
void ScenarioRunner::check(const ScenarioCommand& c, bool ok, const std::string& detail)
{
    if (ok) {
        ++progress_.passed;
    } else {
        fail(c, detail);
    }
}

// Keeps the copy of the clock that the constructor restores after a restart, in whole
// milliseconds. An empty value means that the real clock is in use, so it has to be cleared as
// well as set. Call it after each change of the clock and before asking for a restart.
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

// Undoes only what this runner started, as its flags tell, so it may be called when nothing is
// running. on_quit() relies on that.
void ScenarioRunner::end_timed(Game& game)
{
    hm::Engine& engine = game.engine();
    if (driving_) {
        engine.input().clear_drive_override();
        driving_ = false;
    }
    // -1 means that no key is held, which is why the key is kept as an int.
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

// Call once per frame. Next::Frame means that the game must run a frame before the next call;
// Restart and Finished end this run of commands. Checks that need no frame all see the state of
// the same frame.
ScenarioRunner::Next ScenarioRunner::step(Game& game)
{
    hm::Engine& engine = game.engine();
    // A clock set by the scenario goes on at the game's pace, frame by frame.
    if (hm::LocalClock::is_fake()) {
        // The frame time is added once per step and before any command runs, so a time set by a
        // command gets its first advance in the next step.
        hm::LocalClock::set_fake(hm::LocalClock::now() +
                                 std::chrono::duration_cast<hm::LocalClock::time_point::duration>(
                                     std::chrono::duration<double>(game.frame_time())));
    }
    note_clock();
    if (busy_) {
        if (driving_) {
            // The override is renewed in each step of the drive, before the count is tested; on
            // the last step end_timed() clears it again.
            engine.input().set_drive_override({throttle_, steer_, false});
        }
        if (autopilot_running_) {
            const bool until = !autopilot_until_.empty();
            // The order of the tests matters. The event comes first, so reaching it in the same
            // frame as the end of the level or the time limit counts as success. "seconds" is no
            // game event, so it is left to the frame count.
            if (until && autopilot_until_ != "seconds" &&
                autopilot_event_reached(engine, autopilot_until_)) {
                // Once the command is over, control falls through to the loop below, and the next
                // command runs in this same frame.
                end_timed(game);
            } else if (game.autopilot().level_over() && autopilot_until_ != "result") {
                // Without a target, the end of the level is what the command waited for, so only
                // an `until` fails here. "result" does not enter this branch: it keeps waiting for
                // its event after the level is over.
                if (until) {
                    fail(*current_,
                         "the level ended before the autopilot reached " + autopilot_until_);
                }
                end_timed(game);
            } else if (frames_left_-- <= 0) {
                // Running out of frames is the goal of `until seconds N` and a failure for the
                // other forms.
                if (autopilot_until_ != "seconds") {
                    fail(*current_,
                         until ? "the autopilot did not reach " + autopilot_until_ + " in time"
                               : "the autopilot did not finish the level in time");
                }
                end_timed(game);
            } else {
                return Next::Frame;
            }
        } else if (frames_left_-- > 0) {
            return Next::Frame;
        } else {
            end_timed(game);
        }
    }
    while (progress_.next < scenario_.commands.size()) {
        // The position moves on before the command runs, so `restart` resumes behind itself
        // instead of repeating forever. The reference and current_ point into scenario_.commands,
        // which must not change while a run is under way.
        const ScenarioCommand& c = scenario_.commands[progress_.next++];
        current_ = &c;
        const std::string& verb = c.words[0];
        const float dt = game.frame_time();
        if (verb == "restart") {
            note_clock();
            return Next::Restart;
        }
        if (verb == "wait" || verb == "frames") {
            frames_left_ = verb == "wait" ? frames_for(std::strtof(c.words[1].c_str(), nullptr), dt)
                                          : std::stoi(c.words[1]);
            if (frames_left_ > 0) {
                // The frame returned here is the first of the wait. With `frames 3` the count
                // becomes 2, the next two steps find 2 and 1 and return Frame, and the fourth
                // finds 0 and goes on: three frames in all. A wait of zero skips this and costs no
                // frame.
                --frames_left_;
                busy_ = true;
                return Next::Frame;
            }
            continue;
        }
        if (verb == "drive") {
            throttle_ = std::strtof(c.words[1].c_str(), nullptr);
            steer_ = std::strtof(c.words[2].c_str(), nullptr);
            // One less because the return below already gives the first frame. A duration of zero
            // still drives for that one frame.
            frames_left_ = frames_for(std::strtof(c.words[3].c_str(), nullptr), dt) - 1;
            driving_ = busy_ = true;
            engine.input().set_drive_override({throttle_, steer_, false});
            return Next::Frame;
        }
        if (verb == "hold") {
            auto key = hm::key_from_name(c.words[1]);
            if (!key) {
                fail(c, "unknown key '" + c.words[1] + "'");
                continue;
            }
            // The key stays down until end_timed() releases it; held_key_ has room for one key, so
            // holds do not overlap.
            engine.input().press(*key);
            held_key_ = static_cast<int>(*key);
            frames_left_ = frames_for(std::strtof(c.words[2].c_str(), nullptr), dt) - 1;
            busy_ = true;
            return Next::Frame;
        }
        if (verb == "autopilot") {
            // Limit in seconds when the scenario names none. `autopilot 60` sets it in the second
            // word, `autopilot until EVENT 60` in the fourth; for `until seconds 20` that same
            // fourth word is the time to drive.
            float limit = 900.0f;
            autopilot_until_.clear();
            if (c.words.size() > 1 && c.words[1] == "until") {
                autopilot_until_ = c.words[2];
                if (c.words.size() > 3) {
                    limit = std::strtof(c.words[3].c_str(), nullptr);
                }
            } else if (c.words.size() > 1) {
                limit = std::strtof(c.words[1].c_str(), nullptr);
            }
            frames_left_ = frames_for(limit, dt);
            if (!autopilot_until_.empty() && autopilot_until_ != "seconds" &&
                autopilot_event_reached(engine, autopilot_until_)) {
                continue; // already there: nothing to drive
            }
            game.autopilot().set_enabled(true);
            autopilot_running_ = busy_ = true;
            return Next::Frame;
        }
        if (!run_instant(game, c)) {
            return Next::Frame; // the command took this frame (a click or key press)
        }
    }
    return Next::Finished;
}

// Called when the game quits, in place of a further step. The quit passes only if `expect quit`
// comes next, waits aside; otherwise one failure is put on the line that did not get to run or, at
// the end of the list, on the last one that did.
ScenarioRunner::Next ScenarioRunner::on_quit(Game& game)
{
    // Both values are taken before end_timed(), which clears busy_. last is null if this runner
    // has not run a command yet.
    const ScenarioCommand* last = current_;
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
        if (progress_.next < cmds.size()) {
            fail(cmds[progress_.next], "the game quit before this line ran");
        } else if (last) {
            fail(*last, during ? "the game quit during this command, and no expect quit follows"
                               : "the game quit after this line, and no expect quit follows");
        }
        return Next::Finished;
    }
    // `expect quit` gets its pass here, since run_expect() is reached only while the game still
    // runs. It is stepped over so that a restart does not run it again.
    ++progress_.passed;
    ++progress_.next;
    // The program has ended; only a restart (the player opening the game again) goes on.
    if (progress_.next < cmds.size()) {
        if (cmds[progress_.next].words[0] == "restart") {
            ++progress_.next;
            note_clock();
            return Next::Restart;
        }
        fail(cmds[progress_.next], "the game has quit; only restart can follow expect quit");
    }
    return Next::Finished;
}

// Returns true when the next command may run in the same frame, false when the game needs a frame
// first to act on this one. A command that fails before doing anything returns true. The words a
// verb needs are read without a size test, so they must be there.
bool ScenarioRunner::run_instant(Game& game, const ScenarioCommand& c)
{
    hm::Engine& engine = game.engine();
    const auto& w = c.words;
    const std::string& verb = w[0];
    if (verb == "press") {
        auto key = hm::key_from_name(w[1]);
        if (!key) {
            fail(c, "unknown key '" + w[1] + "'");
            return true;
        }
        engine.input().tap(*key);
        return false;
    }
    if (verb == "click") {
        hm::GameObject* o = find_path(engine, w[1]);
        auto* ui = engine.system<hm::UiSystem>();
        if (!o) {
            fail(c, "no object at that path");
            return true;
        }
        if (!ui) {
            fail(c, "no UI system");
            return true;
        }
        // click_at() gets only a point, so what lies there decides what is pressed, even if it is
        // not part of this object; `expect clickable` tells the two apart.
        auto centre = ui->center_of(*o);
        if (!o->active_in_hierarchy() || !centre) {
            fail(c, "the object is not shown");
            return true;
        }
        if (!ui->click_at(*centre)) {
            fail(c, "nothing clickable at its centre (covered, or not interactable)");
        }
        // The frame is spent even when the click hit nothing.
        return false;
    }
    if (verb == "autopilot-offer") {
        // Any word other than "on" switches it off; the same holds for the next command.
        game.autopilot().set_take_offer(w[1] == "on");
        return true;
    }
    if (verb == "autopilot-drive") {
        game.autopilot().set_kit_driving(w[1] == "on");
        return true;
    }
    if (verb == "load") {
        engine.scenes().load(w[1]);
        // Commands that look into the new scene must not run in this same step.
        return false;
    }
    if (verb == "load-speed") {
        engine.scenes().set_min_load_seconds(std::strtof(w[1].c_str(), nullptr));
        return true;
    }
    if (verb == "log") {
        std::printf("%s:%d: %s\n", file_.c_str(), c.line, w[1].c_str());
        std::fflush(stdout); // a marker that whoever watches the run sees at once
        return true;
    }
    // The words are type, key and value; a type other than int or float stores text. The value of
    // an int has to be a number, as std::stoi throws otherwise.
    if (verb == "pref") {
        auto& prefs = engine.prefs();
        if (w[2] == "int") {
            prefs.set_int(w[3], std::stoi(w[4]));
        } else if (w[2] == "float") {
            prefs.set_float(w[3], to_float(w[4]));
        } else {
            prefs.set_string(w[3], w[4]);
        }
        return true;
    }
    if (verb == "clock") {
        if (w[1] == "set") {
            // The text must already be known to be a valid time, because the optional is
            // dereferenced untested.
            hm::LocalClock::set_fake(*hm::LocalClock::from_text(w[2]));
        } else {
            const auto by = std::chrono::duration_cast<hm::LocalClock::time_point::duration>(
                std::chrono::duration<double>(std::strtod(w[2].c_str(), nullptr)));
            // A shift needs a fixed start, so a real clock is first pinned to the present: at
            // 12:00, a shift of 3600 leaves the clock at 13:00, and step() carries it on from
            // there. A negative number moves it back.
            if (!hm::LocalClock::is_fake()) {
                hm::LocalClock::set_fake(hm::LocalClock::now());
            }
            hm::LocalClock::set_fake(hm::LocalClock::now() + by);
        }
        note_clock();
        return true;
    }
    if (verb == "teleport") {
        hm::GameObject* o = find_path(engine, w[1]);
        if (!o) {
            fail(c, "no object at that path");
            return true;
        }
        const glm::vec3 p{std::strtof(w[2].c_str(), nullptr), std::strtof(w[3].c_str(), nullptr),
                          std::strtof(w[4].c_str(), nullptr)};
        if (auto* v = o->get<hm::VehicleController>()) {
            v->reset_to(p, o->rotation()); // placed and stopped, as after a respawn
        } else {
            o->set_position(p);
            // Without this a body would carry its old speed and spin on from the new place.
            if (auto* rb = o->get<hm::Rigidbody>()) {
                rb->set_velocity(glm::vec3(0.0f));
                rb->set_angular_velocity(glm::vec3(0.0f));
            }
        }
        return true;
    }
    if (verb == "call") {
        hm::GameObject* o = find_path(engine, w[1]);
        if (!o) {
            fail(c, "no object at that path");
            return true;
        }
        // A null argument means that none was written, which is different from an empty one. An
        // empty result means that the call ran.
        if (std::string why = perform_call(*o, w[2], w.size() > 3 ? &w[3] : nullptr);
            !why.empty()) {
            fail(c, why);
        }
        return true;
    }
    return run_expect(game, c);
}

// Handles one `expect` line. It always returns true, so a check costs no frame. Where a missing
// object already answers the question, as for `inactive` or `not-clickable`, it goes through
// check(); where it leaves nothing to judge, as for `text`, both the positive and the negative
// form fail.
bool ScenarioRunner::run_expect(Game& game, const ScenarioCommand& c)
{
    hm::Engine& engine = game.engine();
    const auto& w = c.words;
    const std::string& what = w[1];
    auto& prefs = engine.prefs();
    if (what == "scene") {
        const std::string& name = engine.scenes().active_name();
        check(c, name == w[2], "the scene is \"" + name + "\"");
    } else if (what == "active" || what == "inactive") {
        hm::GameObject* o = find_path(engine, w[2]);
        if (!o) {
            check(c, what == "inactive", "no object at that path");
        } else {
            const bool active = o->active_in_hierarchy();
            check(c, active == (what == "active"), active ? "it is active" : "it is inactive");
        }
    } else if (what == "clickable" || what == "not-clickable") {
        // What a click at the object's centre would press: the object's own widget (or one
        // inside it), not one covering it.
        hm::GameObject* o = find_path(engine, w[2]);
        auto* ui = engine.system<hm::UiSystem>();
        std::string why;
        bool clickable = false;
        if (!o) {
            why = "no object at that path";
        } else if (!ui) {
            why = "no UI system";
        } else if (auto centre = ui->center_of(*o); !o->active_in_hierarchy() || !centre) {
            why = "the object is not shown";
        } else if (hm::Selectable* s = ui->pick(*centre); !s) {
            // No usable widget lies at the point. The topmost object there gives the reason: if it
            // is outside the object, it covers it; otherwise the object's own widget does not
            // respond.
            hm::GameObject* top = ui->raycast(*centre);
            why = top && !is_inside(top, o) ? "covered by " + top->name()
                                            : "nothing clickable at its centre (not interactable)";
        } else if (!is_inside(&s->go(), o) && !is_inside(o, &s->go())) {
            // Reached when the widget is neither within the object nor around it. Both directions
            // are accepted before this, so a panel passes through the button inside it and a label
            // through the button that holds it.
            why = "covered by " + s->go().name();
        } else {
            clickable = true;
            why = "a click lands on " + s->go().name();
        }
        check(c, clickable == (what == "clickable"), why);
    } else if (what == "interactable" || what == "not-interactable") {
        hm::GameObject* o = find_path(engine, w[2]);
        // Looks at the object's own widget only, not at one below it or at what may cover it.
        const hm::Selectable* s = o ? o->get<hm::Selectable>() : nullptr;
        if (!s) {
            fail(c, o ? "the object has no widget" : "no object at that path");
        } else {
            const bool on = s->is_interactable();
            check(c, on == (what == "interactable"),
                  on ? "it is interactable" : "it is not interactable");
        }
    } else if (what == "text") {
        hm::GameObject* o = find_path(engine, w[2]);
        const hm::Text* t = o ? text_of(*o) : nullptr;
        if (!t) {
            fail(c, o ? "the object shows no text" : "no object at that path");
        } else {
            check(c, t->text == w[3], "it shows \"" + t->text + "\"");
        }
    } else if (what == "pref") {
        const std::string& key = w[3];
        if (w[2] == "int") {
            const int32_t got = prefs.get_int(key, INT32_MIN);
            // The second default tells a stored INT32_MIN from an absent key.
            const bool set = got != INT32_MIN || prefs.get_int(key, INT32_MAX) != INT32_MAX;
            check(c, set && got == std::stoi(w[4]),
                  set ? fmt::format("it holds {}", got) : "the key is not set as an int");
        } else if (w[2] == "float") {
            // Exact unless the scenario names a tolerance: 3e-8 is not 0.
            const float want = to_float(w[4]);
            const float tolerance = w.size() > 5 ? std::strtof(w[5].c_str(), nullptr) : 0.0f;
            // Needed apart from the comparison: an absent key reads as NaN below, so an expected
            // "nan" would otherwise pass on a key that does not exist.
            const bool set = is_float_set(prefs, key);
            const float got = prefs.get_float(key, NAN);
            // Three ways to be equal. NaN never equals itself, so it is tested by name; got ==
            // want covers the infinities, whose difference is NaN and would fail the tolerance
            // test; the last covers values within the tolerance.
            const bool same = (std::isnan(want) && std::isnan(got)) || got == want ||
                              std::fabs(got - want) <= tolerance;
            check(c, set && same,
                  set ? fmt::format("it holds {}", got) : "the key is not set as a float");
        } else {
            const std::string got = prefs.get_string(key, "\x01");
            check(c, got == w[4],
                  got == "\x01" ? "the key is not set" : "it holds \"" + got + "\"");
        }
    } else if (what == "no-pref") {
        check(c, !key_is_set(prefs, w[2]), "the key is set");
    } else if (what == "pref-match") {
        if (!key_is_set(prefs, w[2])) {
            fail(c, "the key is not set");
        } else {
            // The key is known to be set by now, so getting the default back means that it holds
            // another type.
            const std::string got = prefs.get_string(w[2], "\x01");
            check(c, got != "\x01" && matches(w[3], got),
                  got == "\x01" ? "the key does not hold text" : "it holds \"" + got + "\"");
        }
    } else if (what == "timescale") {
        const float got = engine.time().time_scale();
        check(c, std::fabs(got - std::strtof(w[2].c_str(), nullptr)) < 1e-5f,
              fmt::format("the time scale is {}", got));
    } else if (what == "event" || what == "no-event" || what == "event-count") {
        std::string param, value;
        // `event-count` has its number in the fourth word, which moves the optional PARAM=VALUE
        // one place on.
        const size_t param_at = what == "event-count" ? 4 : 3;
        if (w.size() > param_at) {
            const size_t eq = w[param_at].find('=');
            // Split at the first "=", so "query=a=b" asks for the parameter query with the value
            // "a=b".
            param = w[param_at].substr(0, eq);
            value = w[param_at].substr(eq + 1);
        }
        int count = 0;
        for (const auto& e : engine.analytics().events()) {
            // Without a parameter the name alone decides. The value is compared as text, so it
            // must be written just as param_text() gives it.
            if (e.name == w[2] && (param.empty() || e.param_text(param) == value)) {
                ++count;
            }
        }
        if (what == "event-count") {
            check(c, count == std::stoi(w[3]), fmt::format("it was sent {} times", count));
        } else {
            check(c, (count > 0) == (what == "event"),
                  count > 0 ? fmt::format("it was sent {} times", count)
                            : "no such event was sent");
        }
    } else if (what == "log" || what == "no-log") {
        const bool found = engine.log().contains(w[2]);
        check(c, found == (what == "log"),
              found ? "the log has that line" : "no such line in the log");
    } else if (what == "log-match" || what == "log-count") {
        int count = 0;
        std::string first;
        const std::regex re(w[2], std::regex::ECMAScript);
        for (const auto& line : engine.log().lines()) {
            // The pattern may match anywhere in a line, and a line counts once however many
            // matches it has.
            if (std::regex_search(line.begin(), line.end(), re)) {
                if (count++ == 0) {
                    first = line;
                }
            }
        }
        if (what == "log-match") {
            check(c, count > 0, "no line of the log matches");
        } else {
            check(c, count == std::stoi(w[3]),
                  fmt::format("{} lines match{}", count, count ? ", first \"" + first + "\"" : ""));
        }
    } else if (what == "url" || what == "no-url") {
        const auto& urls = engine.platform().opened_urls();
        bool found = false;
        for (const auto& u : urls) {
            // With no address written, any opened one counts, so a bare `no-url` demands that none
            // was opened at all.
            found = found || w.size() == 2 || u == w[2];
        }
        if (what == "url") {
            check(c, found, "that address was not opened");
        } else {
            check(c, !found,
                  urls.empty()
                      ? ""
                      : "opened \"" + urls.back() + "\"" +
                            (urls.size() > 1 ? fmt::format(" and {} more", urls.size() - 1) : ""));
        }
    } else if (what == "value") {
        const bool on_game = w[2] == "@";
        hm::GameObject* o = on_game ? nullptr : find_path(engine, w[2]);
        const bool enabled = w[3] == "enabled";
        // "enabled" is followed by a component name, which moves the wanted value from the fifth
        // word to the sixth; the optional tolerance comes right after it.
        const size_t at = enabled ? 5 : 4;
        const float tolerance = w.size() > at + 1 ? std::strtof(w[at + 1].c_str(), nullptr) : 0.0f;
        std::string why;
        // This must come before the read: read_property() takes a null object as the game itself,
        // so a missing object would be answered with a value of the game.
        if (!on_game && !o) {
            fail(c, "no object at that path");
        } else if (auto got = read_property(engine, o, w[3], enabled ? w[4] : "", why); !got) {
            fail(c, why);
        } else {
            const bool same = same_value(*got, w[at], tolerance, why);
            // same_value() may leave its own reason; if it does not, the value that was read is
            // shown.
            check(c, same, why.empty() ? "it is " + got->to_text() : why);
        }
    } else if (what == "sound") {
        // A clip is playing when any live source in the loaded scenes plays it.
        bool playing = false;
        bool known = false;
        std::vector<hm::Scene*> scenes{&engine.scenes().persistent()};
        if (hm::Scene* s = engine.scenes().active()) {
            scenes.push_back(s);
        }
        for (hm::Scene* s : scenes) {
            for (const auto& obj : s->objects()) {
                for (const auto& component : obj->components()) {
                    const auto* a = dynamic_cast<const hm::AudioSource*>(component.get());
                    if (a && a->clip && a->clip->name() == w[2]) {
                        known = true;
                        // One playing source is enough, so "stopped" holds only if none of the
                        // sources with this clip plays.
                        playing = playing || (a->is_live() && a->is_playing());
                    }
                }
            }
        }
        if (!known) {
            // A clip that no source holds cannot be playing, so it satisfies "stopped" and fails
            // "playing".
            check(c, w[3] == "stopped", "no source holds that clip");
        } else {
            check(c, playing == (w[3] == "playing"), playing ? "it is playing" : "it is stopped");
        }
    } else if (what == "trigger" || what == "no-trigger") {
        hm::GameObject* o = find_path(engine, w[2]);
        const hm::Animator* a = o ? o->get<hm::Animator>() : nullptr;
        if (!a) {
            fail(c, o ? "the object has no Animator" : "no object at that path");
        } else {
            const int n = a->trigger_count(w[3]);
            // With a number, `trigger` wants exactly that count; without one, a single firing is
            // enough.
            const bool ok = what == "no-trigger" ? n == 0
                            : w.size() > 4       ? n == std::stoi(w[4])
                                                 : n > 0;
            check(c, ok, n > 0 ? fmt::format("fired {} times", n) : "never fired");
        }
    } else if (what == "intent") {
        // Every named part must match one intent the game started.
        const auto& sent = hm::JavaBridge::sent_intents();
        bool found = false;
        for (const auto& intent : sent) {
            bool ok = intent.action == w[2];
            // The loop has no step of its own because the parts differ in length: type and chooser
            // take two words, an extra takes three. For a type followed by an extra, i goes 3, 5,
            // 8. The first part that does not match ends the search in this intent.
            for (size_t i = 3; ok && i < w.size();) {
                if (w[i] == "type") {
                    ok = intent.type == w[i + 1];
                    i += 2;
                } else if (w[i] == "chooser") {
                    ok = intent.via_chooser && intent.chooser_title == w[i + 1];
                    i += 2;
                } else {
                    bool has = false;
                    for (const auto& [k, v] : intent.extras) {
                        has = has || (k == w[i + 1] && v == w[i + 2]);
                    }
                    ok = has;
                    i += 3;
                }
            }
            // All parts must hold for the same intent; matches spread over several do not add up.
            found = found || ok;
        }
        check(c, found,
              sent.empty() ? "no intent was sent"
                           : fmt::format("{} intents were sent, none like that; the last: {} {}",
                                         sent.size(), sent.back().action, sent.back().type));
    } else if (what == "ad-request" || what == "no-ad-request") {
        int n = 0;
        for (const auto& r : AdsScript::requests()) {
            n += r == w[2] ? 1 : 0;
        }
        check(c, (n > 0) == (what == "ad-request"),
              n > 0 ? fmt::format("requested {} times", n) : "never requested");
    } else if (what == "quit") {
        // Reaching this line means that the game is still running; a real quit is judged in
        // on_quit().
        fail(c, "the game has not quit");
    }
    return true;
}

// Prints the totals, which include failures from before a restart and errors in the scenario text,
// and returns 0 only if nothing failed.
int ScenarioRunner::finish() const
{
    std::printf("%d passed, %d failed\n", progress_.passed, progress_.failed);
    std::fflush(stdout);
    return progress_.failed > 0 ? 1 : 0;
}

} // namespace app
