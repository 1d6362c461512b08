#include "app/scenario_runner.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "app/game.hpp"
#include "app/scenario_components.hpp"
#include "app/scenario_pattern.hpp"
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
    const double frames = std::ceil(static_cast<double>(seconds) / frame_time - 1e-4);
    if (!(frames > 0.0)) {
        return 0;
    }
    return frames >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                     : static_cast<int>(frames);
}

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
            if (digits.empty() || *end != '\0' || k == 0) {
                return false;
            }
            p.index = k;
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
        if (o->name() == parts[0].name && !o->destroy_pending() &&
            (parts.size() == 1 || !o->parent())) {
            at.push_back(o.get());
        }
    }
    auto pick = [](const std::vector<hm::GameObject*>& from, size_t index) -> hm::GameObject* {
        if (index == 0) {
            return from.empty() ? nullptr : from.front();
        }
        return index <= from.size() ? from[index - 1] : nullptr;
    };
    hm::GameObject* o = pick(at, parts[0].index);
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
    if (prefs.get_int(key, INT32_MIN) != INT32_MIN || prefs.get_int(key, INT32_MAX) != INT32_MAX) {
        return true;
    }
    if (!std::isnan(prefs.get_float(key, NAN)) || prefs.get_float(key, 1.0f) != 1.0f) {
        return true;
    }
    return prefs.get_string(key, "\x01") != "\x01" || prefs.get_string(key, "\x02") != "\x02";
}

bool is_float_set(const hm::PrefStore& prefs, const std::string& key)
{
    return !std::isnan(prefs.get_float(key, NAN)) || prefs.get_float(key, 1.0f) != 1.0f;
}

/// A text as a failure shows it: quoted, and cut to its start when it is long.
std::string quoted(const std::string& text)
{
    constexpr size_t kShown = 200;
    if (text.size() <= kShown) {
        return "\"" + text + "\"";
    }
    return fmt::format("\"{}...\" ({} characters)", text.substr(0, kShown), text.size());
}

/// Where a click at the object's centre would land: the widget it presses, or why none of its
/// own. `lands` is true only when the press reaches the object's widget (or one inside it).
struct Landing {
    bool lands = false;
    std::string why;
};
Landing landing_of(hm::Engine& engine, hm::GameObject* o)
{
    auto* ui = engine.system<hm::UiSystem>();
    if (!o) {
        return {false, "no object at that path"};
    }
    if (!ui) {
        return {false, "no UI system"};
    }
    auto centre = ui->center_of(*o);
    if (!o->active_in_hierarchy() || !centre) {
        return {false, "the object is not shown"};
    }
    hm::Selectable* s = ui->pick(*centre);
    if (!s) {
        hm::GameObject* top = ui->raycast(*centre);
        return {false, top && !is_inside(top, o)
                           ? "covered by " + top->name()
                           : "nothing clickable at its centre (not interactable)"};
    }
    if (!is_inside(&s->go(), o) && !is_inside(o, &s->go())) {
        return {false, "covered by " + s->go().name()};
    }
    return {true, "a click lands on " + s->go().name()};
}

/// A saved value as `keep NAME pref KEY` keeps it: its type letter and its text, or nothing.
std::optional<KeptValue> read_pref(const hm::PrefStore& prefs, const std::string& key)
{
    const int32_t i = prefs.get_int(key, INT32_MIN);
    if (i != INT32_MIN || prefs.get_int(key, INT32_MAX) != INT32_MAX) {
        return KeptValue{'i', std::to_string(i), true};
    }
    if (is_float_set(prefs, key)) {
        const float f = prefs.get_float(key, NAN);
        return KeptValue{'f', fmt::format("{}", f), std::isfinite(f)};
    }
    const std::string text = prefs.get_string(key, "\x01");
    if (text != "\x01" || prefs.get_string(key, "\x02") != "\x02") {
        return KeptValue{'s', text, false};
    }
    return std::nullopt;
}

/// The number in a kept text, when all of it is one.
std::optional<double> number_in(const std::string& text)
{
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

} // namespace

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

void ScenarioRunner::fail(const ScenarioCommand& c, const std::string& detail)
{
    ++progress_.failed;
    std::printf("%s:%d: FAILED: %s%s%s\n", file_.c_str(), c.line, c.text.c_str(),
                detail.empty() ? "" : " -- ", detail.c_str());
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

void ScenarioRunner::end_timed(Game& game)
{
    hm::Engine& engine = game.engine();
    if (driving_) {
        engine.input().clear_drive_override();
        driving_ = false;
    }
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
    hm::Engine& engine = game.engine();
    // A clock set by the scenario goes on at the game's pace, frame by frame, unless frozen.
    if (hm::LocalClock::is_fake() && !progress_.clock_frozen) {
        hm::LocalClock::set_fake(hm::LocalClock::now() +
                                 std::chrono::duration_cast<hm::LocalClock::time_point::duration>(
                                     std::chrono::duration<double>(game.frame_time())));
    }
    note_clock();
    if (busy_) {
        if (driving_) {
            engine.input().set_drive_override({throttle_, steer_, false});
        }
        if (autopilot_running_) {
            const bool until = !autopilot_until_.empty();
            const bool reached =
                autopilot_until_ == "patches"
                    ? Manager::instance && Manager::instance->patchesDone >= until_patches_
                    : until && autopilot_until_ != "seconds" &&
                          autopilot_event_reached(engine, autopilot_until_);
            if (reached) {
                end_timed(game);
            } else if (game.autopilot().level_over() && autopilot_until_ != "result") {
                if (until) {
                    fail(*current_, "the level ended before the autopilot reached " +
                                        autopilot_until_ + patches_seen());
                }
                end_timed(game);
            } else if (frames_left_-- <= 0) {
                if (autopilot_until_ != "seconds") {
                    fail(*current_, until ? "the autopilot did not reach " + autopilot_until_ +
                                                " in time" + patches_seen()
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
        const ScenarioCommand& c = scenario_.commands[progress_.next++];
        current_ = &c;
        const std::string& verb = c.words[0];
        const float dt = game.frame_time();
        if (verb == "restart") {
            note_clock();
            return c.words.size() > 1 ? Next::RestartAbrupt : Next::Restart;
        }
        if (verb == "wait" || verb == "frames") {
            frames_left_ = verb == "wait" ? frames_for(std::strtof(c.words[1].c_str(), nullptr), dt)
                                          : std::stoi(c.words[1]);
            if (frames_left_ > 0) {
                --frames_left_;
                busy_ = true;
                return Next::Frame;
            }
            continue;
        }
        if (verb == "drive") {
            throttle_ = std::strtof(c.words[1].c_str(), nullptr);
            steer_ = std::strtof(c.words[2].c_str(), nullptr);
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
            engine.input().press(*key);
            held_key_ = static_cast<int>(*key);
            frames_left_ = frames_for(std::strtof(c.words[2].c_str(), nullptr), dt) - 1;
            busy_ = true;
            return Next::Frame;
        }
        if (verb == "autopilot") {
            float limit = 900.0f;
            autopilot_until_.clear();
            if (c.words.size() > 1 && c.words[1] == "until") {
                autopilot_until_ = c.words[2];
                size_t limit_at = 3;
                if (autopilot_until_ == "patches") {
                    until_patches_ = std::stoi(c.words[3]);
                    limit_at = 4;
                }
                if (c.words.size() > limit_at) {
                    limit = std::strtof(c.words[limit_at].c_str(), nullptr);
                }
            } else if (c.words.size() > 1) {
                limit = std::strtof(c.words[1].c_str(), nullptr);
            }
            frames_left_ = frames_for(limit, dt);
            const bool there =
                autopilot_until_ == "patches"
                    ? Manager::instance && Manager::instance->patchesDone >= until_patches_
                    : !autopilot_until_.empty() && autopilot_until_ != "seconds" &&
                          autopilot_event_reached(engine, autopilot_until_);
            if (there) {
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

void ScenarioRunner::apply_start_prefs(hm::PrefStore& prefs) const
{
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

ScenarioRunner::Next ScenarioRunner::on_quit(Game& game)
{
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
        run_click(game, c);
        return false;
    }
    if (verb == "autopilot-offer") {
        game.autopilot().set_take_offer(w[1] == "on");
        return true;
    }
    if (verb == "autopilot-drive") {
        game.autopilot().set_kit_driving(w[1] == "on");
        return true;
    }
    if (verb == "load") {
        engine.scenes().load(w[1]);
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
    if (verb == "pref") {
        auto& prefs = engine.prefs();
        if (w[2] == "int") {
            prefs.set_int(w[3], std::stoi(w[4]));
        } else if (w[2] == "float") {
            prefs.set_float(w[3], to_float(w[4]));
        } else {
            prefs.set_string(w[3], w[4]);
        }
        // Written past the wallet: whatever shows a total reads it again, as it shows a pay.
        Wallet::announce_all();
        return true;
    }
    // Commands with handlers of their own.
    using Handler = void (ScenarioRunner::*)(Game&, const ScenarioCommand&);
    static const std::pair<const char*, Handler> handlers[] = {
        {"clock", &ScenarioRunner::run_clock},
        {"teleport", &ScenarioRunner::run_teleport},
        {"set", &ScenarioRunner::run_set},
        {"keep", &ScenarioRunner::run_keep},
    };
    for (const auto& [name, handler] : handlers) {
        if (verb == name) {
            (this->*handler)(game, c);
            return true;
        }
    }
    if (verb == "call") {
        hm::GameObject* o = find_path(engine, w[1]);
        if (!o) {
            fail(c, "no object at that path");
            return true;
        }
        if (std::string why = perform_call(*o, w[2], w.size() > 3 ? &w[3] : nullptr);
            !why.empty()) {
            fail(c, why);
        }
        return true;
    }
    return run_expect(game, c);
}

std::string ScenarioRunner::patches_seen() const
{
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
    if (!ui->click_at(*ui->center_of(*o))) {
        fail(c, "nothing clickable at its centre (covered, or not interactable)");
    }
}

void ScenarioRunner::run_clock(Game&, const ScenarioCommand& c)
{
    const auto& w = c.words;
    if (w[1] == "set") {
        hm::LocalClock::set_fake(*hm::LocalClock::from_text(w[2]));
    } else if (w[1] == "freeze" || w[1] == "run") {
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
        const double limit =
            std::chrono::duration<double>(Duration::max()).count() * 0.999; // room for a frame
        if (std::fabs(now + by) > limit) {
            fail(c, "the clock cannot go that far: it holds times within " +
                        fmt::format("{:.0f}", limit / (365.25 * 86400.0)) + " years of 1970");
        } else {
            hm::LocalClock::set_fake(
                hm::LocalClock::now() +
                std::chrono::duration_cast<Duration>(std::chrono::duration<double>(by)));
        }
    }
    note_clock();
}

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
    hm::Component* component = o ? find_component(*o, w[3]) : nullptr;
    if (!component) {
        fail(c, o ? "the object has no " + w[3] : "no object at that path");
        return;
    }
    component->set_enabled(w[4] == "true");
}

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
        progress_.kept[w[1]] = KeptValue{'t', t->text, number_in(t->text).has_value()};
        return;
    }
    std::string why;
    const auto got = read_property(engine, o, w[4], w.size() > 5 ? w[5] : "", why);
    if (!got) {
        fail(c, why);
        return;
    }
    const bool number =
        got->kind == PropertyValue::Kind::Number && std::isfinite(got->numbers.at(0));
    progress_.kept[w[1]] = KeptValue{'v', got->to_text(), number};
}

const KeptValue* ScenarioRunner::kept(const ScenarioCommand& c, const std::string& name)
{
    const auto it = progress_.kept.find(name);
    if (it == progress_.kept.end()) {
        fail(c, "nothing was kept as " + name + " (its keep failed)");
        return nullptr;
    }
    return &it->second;
}

void ScenarioRunner::expect_value(Game& game, const ScenarioCommand& c)
{
    hm::Engine& engine = game.engine();
    const auto& w = c.words;
    const bool on_game = w[2] == "@";
    hm::GameObject* o = on_game ? nullptr : find_path(engine, w[2]);
    const bool enabled = w[3] == "enabled";
    const size_t at = enabled ? 5 : 4;
    std::string why;
    if (!on_game && !o) {
        fail(c, "no object at that path");
        return;
    }
    const auto got = read_property(engine, o, w[3], enabled ? w[4] : "", why);
    if (!got) {
        fail(c, why);
        return;
    }
    if (w[at] == "between") {
        if (got->kind != PropertyValue::Kind::Number) {
            fail(c, "between compares a number; it is " + got->to_text());
            return;
        }
        const double v = got->numbers[0];
        const double low = std::strtod(w[at + 1].c_str(), nullptr);
        const double high = std::strtod(w[at + 2].c_str(), nullptr);
        check(c, v >= low && v <= high, "it is " + got->to_text());
        return;
    }
    if (w[at] == "same" || w[at] == "differs") {
        const KeptValue* k = kept(c, w[at + 1]);
        if (!k) {
            return;
        }
        const float tolerance = w.size() > at + 2 ? std::strtof(w[at + 2].c_str(), nullptr) : 0.0f;
        const bool same = same_value(*got, k->text, tolerance, why);
        if (!why.empty()) {
            fail(c, why + " (kept as " + w[at + 1] + ")");
            return;
        }
        check(c, same == (w[at] == "same"), "it is " + got->to_text() + ", kept " + k->text);
        return;
    }
    const float tolerance = w.size() > at + 1 ? std::strtof(w[at + 1].c_str(), nullptr) : 0.0f;
    const bool same = same_value(*got, w[at], tolerance, why);
    check(c, same, why.empty() ? "it is " + got->to_text() : why);
}

void ScenarioRunner::expect_kept_text(Game& game, const ScenarioCommand& c)
{
    const auto& w = c.words;
    hm::GameObject* o = find_path(game.engine(), w[2]);
    const hm::Text* t = o ? text_of(*o) : nullptr;
    if (!t) {
        fail(c, o ? "the object shows no text" : "no object at that path");
        return;
    }
    const KeptValue* k = kept(c, w[4]);
    if (k) {
        check(c, (t->text == k->text) == (w[3] == "same"),
              "it shows \"" + t->text + "\", kept \"" + k->text + "\"");
    }
}

void ScenarioRunner::expect_kept_pref(Game& game, const ScenarioCommand& c)
{
    const auto& w = c.words;
    const KeptValue* k = kept(c, w[4]);
    if (!k) {
        return;
    }
    const auto now = read_pref(game.engine().prefs(), w[2]);
    const bool same = now && now->source == k->source && now->text == k->text;
    check(c, same == (w[3] == "same"),
          (now ? "it holds " + now->text : std::string("the key is not set")) + ", kept " +
              k->text);
}

void ScenarioRunner::expect_pref_between(Game& game, const ScenarioCommand& c)
{
    const auto& w = c.words;
    const auto now = read_pref(game.engine().prefs(), w[3]);
    const char type = w[2] == "int" ? 'i' : 'f';
    if (!now || now->source != type) {
        fail(c, "the key is not set as " + std::string(type == 'i' ? "an int" : "a float"));
        return;
    }
    const double v = std::strtod(now->text.c_str(), nullptr);
    const bool in = now->number && v >= std::strtod(w[5].c_str(), nullptr) &&
                    v <= std::strtod(w[6].c_str(), nullptr);
    check(c, in, "it holds " + now->text);
}

void ScenarioRunner::expect_sum(Game&, const ScenarioCommand& c)
{
    const auto& w = c.words;
    size_t eq = 2;
    while (w[eq] != "equals") {
        ++eq;
    }
    // Each term is a number or a kept number; "-NAME" takes it away.
    std::string shown;
    auto term = [&](const std::string& t, double& out) {
        if (auto n = number_in(t)) {
            out = *n;
            shown += (shown.empty() ? "" : " ") + t;
            return true;
        }
        const bool minus = t[0] == '-';
        const std::string name = minus ? t.substr(1) : t;
        const KeptValue* k = kept(c, name);
        if (!k) {
            return false;
        }
        if (!k->number) {
            fail(c, name + " holds \"" + k->text + "\", not a number");
            return false;
        }
        out = (minus ? -1.0 : 1.0) * std::strtod(k->text.c_str(), nullptr);
        shown += (shown.empty() ? "" : " ") + name + "=" + k->text;
        return true;
    };
    double sum = 0.0;
    for (size_t i = 2; i < eq; ++i) {
        double v = 0.0;
        if (!term(w[i], v)) {
            return;
        }
        sum += v;
    }
    shown += " vs";
    double total = 0.0;
    if (!term(w[eq + 1], total)) {
        return;
    }
    const double tolerance = w.size() > eq + 2 ? std::strtod(w[eq + 2].c_str(), nullptr) : 0.0;
    check(c, std::fabs(sum - total) <= tolerance, fmt::format("the sum is {} ({})", sum, shown));
}

void ScenarioRunner::expect_log_order(Game& game, const ScenarioCommand& c)
{
    const auto& w = c.words;
    const auto& lines = game.engine().log().lines();
    // The first line that is exactly FIRST, and the first that is exactly THEN.
    std::optional<size_t> first, then;
    size_t i = 0;
    for (const auto& line : lines) {
        if (!first && line == w[2]) {
            first = i;
        }
        if (!then && line == w[3]) {
            then = i;
        }
        ++i;
    }
    if (!first || !then) {
        fail(c, !first ? "no line of the log is the first" : "no line of the log is the second");
        return;
    }
    check(c, *first < *then,
          fmt::format("the first is line {} of the run's log, the second line {}", *first + 1,
                      *then + 1));
}

void ScenarioRunner::expect_ad_request_count(Game&, const ScenarioCommand& c)
{
    int n = 0;
    for (const auto& r : AdsScript::requests()) {
        n += r == c.words[2] ? 1 : 0;
    }
    check(c, n == std::stoi(c.words[3]), fmt::format("requested {} times", n));
}

bool ScenarioRunner::run_expect(Game& game, const ScenarioCommand& c)
{
    hm::Engine& engine = game.engine();
    const auto& w = c.words;
    const std::string& what = w[1];
    auto& prefs = engine.prefs();
    // Checks with handlers of their own.
    using Handler = void (ScenarioRunner::*)(Game&, const ScenarioCommand&);
    Handler handler = nullptr;
    if (what == "value") {
        handler = &ScenarioRunner::expect_value;
    } else if (what == "text" && w.size() == 5) {
        handler = &ScenarioRunner::expect_kept_text;
    } else if (what == "pref" && w.size() == 5 && (w[3] == "same" || w[3] == "differs") &&
               w[2] != "int" && w[2] != "float" && w[2] != "string") {
        handler = &ScenarioRunner::expect_kept_pref;
    } else if (what == "pref" && w.size() == 7) {
        handler = &ScenarioRunner::expect_pref_between;
    } else if (what == "sum") {
        handler = &ScenarioRunner::expect_sum;
    } else if (what == "log-order") {
        handler = &ScenarioRunner::expect_log_order;
    } else if (what == "ad-request-count") {
        handler = &ScenarioRunner::expect_ad_request_count;
    }
    if (handler) {
        (this->*handler)(game, c);
        return true;
    }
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
        const Landing landing = landing_of(engine, find_path(engine, w[2]));
        const bool clickable = landing.lands;
        const std::string& why = landing.why;
        check(c, clickable == (what == "clickable"), why);
    } else if (what == "interactable" || what == "not-interactable") {
        hm::GameObject* o = find_path(engine, w[2]);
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
            const bool set = got != INT32_MIN || prefs.get_int(key, INT32_MAX) != INT32_MAX;
            check(c, set && got == std::stoi(w[4]),
                  set ? fmt::format("it holds {}", got) : "the key is not set as an int");
        } else if (w[2] == "float") {
            // Exact unless the scenario names a tolerance: 3e-8 is not 0.
            const float want = to_float(w[4]);
            const float tolerance = w.size() > 5 ? std::strtof(w[5].c_str(), nullptr) : 0.0f;
            const bool set = is_float_set(prefs, key);
            const float got = prefs.get_float(key, NAN);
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
            const std::string got = prefs.get_string(w[2], "\x01");
            check(c, got != "\x01" && ScenarioPattern(w[3]).search(got),
                  got == "\x01" ? "the key does not hold text" : "it holds " + quoted(got));
        }
    } else if (what == "timescale") {
        const float got = engine.time().time_scale();
        check(c, std::fabs(got - std::strtof(w[2].c_str(), nullptr)) < 1e-5f,
              fmt::format("the time scale is {}", got));
    } else if (what == "event" || what == "no-event" || what == "event-count") {
        std::string param, value;
        const size_t param_at = what == "event-count" ? 4 : 3;
        if (w.size() > param_at) {
            const size_t eq = w[param_at].find('=');
            param = w[param_at].substr(0, eq);
            value = w[param_at].substr(eq + 1);
        }
        int count = 0;
        for (const auto& e : engine.analytics().events()) {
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
        const ScenarioPattern pattern(w[2]);
        for (const auto& line : engine.log().lines()) {
            if (pattern.search(line)) {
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
                        playing = playing || (a->is_live() && a->is_playing());
                    }
                }
            }
        }
        if (!known) {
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
        fail(c, "the game has not quit");
    }
    return true;
}

int ScenarioRunner::finish() const
{
    std::printf("%d passed, %d failed\n", progress_.passed, progress_.failed);
    std::fflush(stdout);
    return progress_.failed > 0 ? 1 : 0;
}

} // namespace app
