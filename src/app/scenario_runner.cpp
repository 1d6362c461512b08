#include "app/scenario_runner.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "autopilot/autopilot.hpp"
#include "app/game.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui_system.hpp"

namespace app {

namespace {

int frames_for(float seconds, float frame_time)
{
    return static_cast<int>(std::ceil(seconds / frame_time - 1e-4f));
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

} // namespace

hm::GameObject* find_path(hm::Engine& engine, const std::string& path)
{
    if (hm::Scene* s = engine.scenes().active()) {
        if (hm::GameObject* o = s->find_any(path)) {
            return o;
        }
    }
    return engine.scenes().persistent().find_any(path);
}

ScenarioRunner::ScenarioRunner(Scenario scenario, std::string file, ScenarioProgress progress)
    : scenario_(std::move(scenario)), file_(std::move(file)), progress_(progress)
{
    for (const std::string& e : scenario_.errors) {
        std::printf("%s: %s\n", file_.c_str(), e.c_str());
        ++progress_.failed;
    }
    scenario_.errors.clear(); // counted once, even across restarts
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

ScenarioRunner::Next ScenarioRunner::step(Game& game)
{
    hm::Engine& engine = game.engine();
    if (busy_) {
        if (driving_) {
            engine.input().set_drive_override({throttle_, steer_, false});
        }
        if (autopilot_running_) {
            if (game.autopilot().level_over()) {
                busy_ = autopilot_running_ = false;
                game.autopilot().set_enabled(false);
            } else if (frames_left_-- <= 0) {
                fail(*current_, "the autopilot did not finish the level in time");
                busy_ = autopilot_running_ = false;
                game.autopilot().set_enabled(false);
            } else {
                return Next::Frame;
            }
        } else if (frames_left_-- > 0) {
            return Next::Frame;
        } else {
            if (driving_) {
                engine.input().clear_drive_override();
                driving_ = false;
            }
            if (held_key_ >= 0) {
                engine.input().release(static_cast<hm::Key>(held_key_));
                held_key_ = -1;
            }
            busy_ = false;
        }
    }
    while (progress_.next < scenario_.commands.size()) {
        const ScenarioCommand& c = scenario_.commands[progress_.next++];
        current_ = &c;
        const std::string& verb = c.words[0];
        const float dt = game.frame_time();
        if (verb == "restart") {
            return Next::Restart;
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
            const float limit =
                c.words.size() > 1 ? std::strtof(c.words[1].c_str(), nullptr) : 900.0f;
            frames_left_ = frames_for(limit, dt);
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
        auto centre = ui->center_of(*o);
        if (!o->active_in_hierarchy() || !centre) {
            fail(c, "the object is not shown");
            return true;
        }
        if (!ui->click_at(*centre)) {
            fail(c, "nothing clickable at its centre (covered, or not interactable)");
        }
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
    if (verb == "log") {
        std::printf("%s:%d: %s\n", file_.c_str(), c.line, w[1].c_str());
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
        return true;
    }
    // expect ...
    const std::string& what = w[1];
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
    } else if (what == "text") {
        hm::GameObject* o = find_path(engine, w[2]);
        const hm::Text* t = o ? text_of(*o) : nullptr;
        if (!t) {
            fail(c, o ? "the object shows no text" : "no object at that path");
        } else {
            check(c, t->text == w[3], "it shows \"" + t->text + "\"");
        }
    } else if (what == "pref") {
        auto& prefs = engine.prefs();
        const std::string& key = w[3];
        if (w[2] == "int") {
            const int32_t got = prefs.get_int(key, INT32_MIN);
            const bool set = got != INT32_MIN || prefs.get_int(key, INT32_MAX) != INT32_MAX;
            check(c, set && got == std::stoi(w[4]),
                  set ? fmt::format("it holds {}", got) : "the key is not set as an int");
        } else if (w[2] == "float") {
            const float want = to_float(w[4]);
            const float got = prefs.get_float(key, NAN);
            const bool same = (std::isnan(want) && std::isnan(got)) ||
                              std::fabs(got - want) <= 1e-4f * std::max(1.0f, std::fabs(want));
            check(c, same, fmt::format("it holds {}", got));
        } else {
            const std::string got = prefs.get_string(key, "\x01");
            check(c, got == w[4],
                  got == "\x01" ? "the key is not set" : "it holds \"" + got + "\"");
        }
    } else if (what == "timescale") {
        const float got = engine.time().time_scale();
        check(c, std::fabs(got - std::strtof(w[2].c_str(), nullptr)) < 1e-5f,
              fmt::format("the time scale is {}", got));
    } else if (what == "event" || what == "no-event") {
        std::string param, value;
        if (w.size() > 3) {
            const size_t eq = w[3].find('=');
            param = w[3].substr(0, eq);
            value = w[3].substr(eq + 1);
        }
        bool found = false;
        for (const auto& e : engine.analytics().events()) {
            if (e.name == w[2] && (param.empty() || e.param_text(param) == value)) {
                found = true;
                break;
            }
        }
        check(c, found == (what == "event"), found ? "it was sent" : "no such event was sent");
    } else if (what == "log") {
        check(c, engine.log().contains(w[2]), "no such line in the log");
    } else if (what == "url") {
        bool found = false;
        for (const auto& u : engine.platform().opened_urls()) {
            found = found || u == w[2];
        }
        check(c, found, "that address was not opened");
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
