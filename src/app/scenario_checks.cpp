// The scenario runner's checks: one small handler per `expect` form, found through the table
// in run_expect.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "app/game.hpp"
#include "app/scenario_components.hpp"
#include "app/scenario_pattern.hpp"
#include "app/scenario_reading.hpp"
#include "app/scenario_runner.hpp"
#include "platform/anim/animator.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/services/java_bridge.hpp"
#include "platform/ui/selectable.hpp"
#include "platform/ui/text.hpp"
#include "rewards/AdsScript.hpp"

namespace app {

// Looks up a value stored under a name and reports the failure itself, so a caller that gets null
// must only return; a second fail would count one command twice. The pointer leads into
// progress_.kept and holds as long as that entry stays in the map.
const KeptValue* ScenarioRunner::kept(const ScenarioCommand& c, const std::string& name)
{
    const auto it = progress_.kept.find(name);
    if (it == progress_.kept.end()) {
        fail(c, "nothing was kept as " + name + " (its keep failed)");
        return nullptr;
    }
    return &it->second;
}

// Reads one property through read_property and compares it in one of three ways: between two
// bounds, against a kept value, or against the value written in the command. A third word of "@"
// asks the game itself instead of an object.
void ScenarioRunner::expect_value(Game& game, const ScenarioCommand& c)
{
    hm::Engine& engine = game.engine();
    const auto& w = c.words;
    const bool on_game = w[2] == "@";
    hm::GameObject* o = on_game ? nullptr : find_path(engine, w[2]);
    const bool enabled = w[3] == "enabled";
    // Index of the first word of the expectation. "enabled" needs a component name in w[4], so its
    // expectation starts at 5; for `expect value @ time-scale 1` it starts at 4.
    const size_t at = enabled ? 5 : 4;
    std::string why;
    // This has to come before read_property, which takes a null object to mean the game. Without
    // it a mistyped path with "volume" would read the global volume and might pass.
    if (!on_game && !o) {
        fail(c, "no object at that path");
        return;
    }
    const auto got = read_property(engine, o, w[3], enabled ? w[4] : "", why);
    if (!got) {
        fail(c, why);
        return;
    }
    // Both bounds belong to the range. The kind test comes first because flags and names keep
    // their value in text and leave numbers empty, so numbers[0] would not exist.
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
        // same_value returns false both for a different value and for kept text it can't read as
        // this kind; only a filled `why` tells them apart. Without this test an unreadable text
        // would pass as "differs".
        if (!why.empty()) {
            fail(c, why + " (kept as " + w[at + 1] + ")");
            return;
        }
        // Comparing the two booleans serves both words: for "differs" the right side is false, so
        // the check passes exactly when the values are not the same.
        check(c, same == (w[at] == "same"), "it is " + got->to_text() + ", kept " + k->text);
        return;
    }
    const float tolerance = w.size() > at + 1 ? std::strtof(w[at + 1].c_str(), nullptr) : 0.0f;
    // Here w[at] is the wanted value itself. There is no negated form, so a value of the wrong
    // shape can simply count as not same, with `why` as the message.
    const bool same = same_value(*got, w[at], tolerance, why);
    check(c, same, why.empty() ? "it is " + got->to_text() : why);
}

// Handles `expect text PATH same|differs NAME`. The texts are compared exactly, with no tolerance,
// and an object without text fails both forms.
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
    // Nothing to do on null: kept() has already failed the command.
    if (k) {
        check(c, (t->text == k->text) == (w[3] == "same"),
              "it shows \"" + t->text + "\", kept \"" + k->text + "\"");
    }
}

// Compares a saved value with one kept earlier, by type as well as by text. A key that is not set
// now counts as not the same, so "differs" passes for it.
void ScenarioRunner::expect_kept_pref(Game& game, const ScenarioCommand& c)
{
    const auto& w = c.words;
    const KeptValue* k = kept(c, w[4]);
    if (!k) {
        return;
    }
    const auto now = read_pref(game.engine().prefs(), w[2]);
    // The source test keeps types apart: an int 1 and a float 1 both print as "1" but are not the
    // same saved value.
    const bool same = now && now->source == k->source && now->text == k->text;
    check(c, same == (w[3] == "same"),
          (now ? "it holds " + now->text : std::string("the key is not set")) + ", kept " +
              k->text);
}

// Takes the type from w[2], the key from w[3] and the bounds from w[5] and w[6]. A key saved as
// another type fails rather than being converted.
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
    // The number flag comes first because strtod gives 0 for text it can't read, and 0 could lie
    // inside the range. Both bounds belong to the range.
    const bool in = now->number && v >= std::strtod(w[5].c_str(), nullptr) &&
                    v <= std::strtod(w[6].c_str(), nullptr);
    check(c, in, "it holds " + now->text);
}

// Adds the terms before "equals" and compares the sum with the single term after it, within an
// optional tolerance. With before kept as 500 and after as 300, `expect sum before -200 equals
// after` gives 300 against 300 and passes.
void ScenarioRunner::expect_sum(Game&, const ScenarioCommand& c)
{
    const auto& w = c.words;
    size_t eq = 2;
    // The scan has no end test, so the words must contain "equals" with a term behind it.
    while (w[eq] != "equals") {
        ++eq;
    }
    // Each term is a number or a kept number; "-NAME" takes it away.
    std::string shown;
    // Turns one word into a number and adds it to `shown` for the message. On false the failure is
    // already reported, so the callers below return without a word.
    auto term = [&](const std::string& t, double& out) {
        // A literal number is tried before a name, so "-200" is a negative number and not the kept
        // value "200" taken away.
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
    // Separates the terms from the total in the message, for example "before=500 -200 vs
    // after=300".
    shown += " vs";
    double total = 0.0;
    if (!term(w[eq + 1], total)) {
        return;
    }
    const double tolerance = w.size() > eq + 2 ? std::strtod(w[eq + 2].c_str(), nullptr) : 0.0;
    // The tolerance itself still passes. With none given the doubles must be equal, and 0.1 + 0.2
    // is not exactly 0.3, so sums of fractions need one.
    check(c, std::fabs(sum - total) <= tolerance, fmt::format("the sum is {} ({})", sum, shown));
}

// Finds the first occurrence of both lines in one pass and compares their positions. Later repeats
// don't count: in a log A, B, A the order "B then A" fails, since the first A stands before B.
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
    // Strictly less, so naming the same line twice fails. The indexes count from 0 and are shown
    // from 1.
    check(c, *first < *then,
          fmt::format("the first is line {} of the run's log, the second line {}", *first + 1,
                      *then + 1));
}

// Counts the requests whose text is exactly the named kind and wants that very number; 0 is a
// valid count and asks for none.
void ScenarioRunner::expect_ad_request_count(Game&, const ScenarioCommand& c)
{
    int n = 0;
    for (const auto& r : AdsScript::requests()) {
        n += r == c.words[2] ? 1 : 0;
    }
    check(c, n == std::stoi(c.words[3]), fmt::format("requested {} times", n));
}

// Finds the handler from the check's name and, where needed, the shape of its words. To add a
// check, add a row to the table; nothing else here changes.
void ScenarioRunner::run_expect(Game& game, const ScenarioCommand& c)
{
    // One handler per check, the first whose name (and, where one name has several forms, whose
    // shape) fits; the parser has checked the words.
    using Words = std::vector<std::string>;
    struct Entry {
        std::string_view what;
        // Null accepts any shape. Captureless lambdas convert to this plain pointer, which lets
        // the whole table be constexpr.
        bool (*fits)(const Words&);
        Check run;
    };
    // Row order matters where a name repeats: the forms with a `fits` test stand before the row
    // without one, which takes whatever is left. Put first, that row would hide the others.
    static constexpr Entry kChecks[] = {
        {"value", nullptr, &ScenarioRunner::expect_value},
        {"text", [](const Words& w) { return w.size() == 5; }, &ScenarioRunner::expect_kept_text},
        {"text", nullptr, &ScenarioRunner::expect_text},
        {"pref",
         [](const Words& w) {
             // Keeps a typed check on a key called "same" out of this form: `expect pref int same
             // 5` also has five words with "same" in w[3], but its w[2] is a type, so it goes on
             // to expect_pref.
             return w.size() == 5 && (w[3] == "same" || w[3] == "differs") && w[2] != "int" &&
                    w[2] != "float" && w[2] != "string";
         },
         &ScenarioRunner::expect_kept_pref},
        {"pref", [](const Words& w) { return w.size() == 7; },
         &ScenarioRunner::expect_pref_between},
        {"pref", nullptr, &ScenarioRunner::expect_pref},
        {"sum", nullptr, &ScenarioRunner::expect_sum},
        {"log-order", nullptr, &ScenarioRunner::expect_log_order},
        {"ad-request-count", nullptr, &ScenarioRunner::expect_ad_request_count},
        {"scene", nullptr, &ScenarioRunner::expect_scene},
        {"active", nullptr, &ScenarioRunner::expect_active},
        {"inactive", nullptr, &ScenarioRunner::expect_active},
        {"clickable", nullptr, &ScenarioRunner::expect_clickable},
        {"not-clickable", nullptr, &ScenarioRunner::expect_clickable},
        {"interactable", nullptr, &ScenarioRunner::expect_interactable},
        {"not-interactable", nullptr, &ScenarioRunner::expect_interactable},
        {"no-pref", nullptr, &ScenarioRunner::expect_no_pref},
        {"pref-match", nullptr, &ScenarioRunner::expect_pref_match},
        {"timescale", nullptr, &ScenarioRunner::expect_timescale},
        {"event", nullptr, &ScenarioRunner::expect_event},
        {"no-event", nullptr, &ScenarioRunner::expect_event},
        {"event-count", nullptr, &ScenarioRunner::expect_event},
        {"log", nullptr, &ScenarioRunner::expect_log},
        {"no-log", nullptr, &ScenarioRunner::expect_log},
        {"log-match", nullptr, &ScenarioRunner::expect_log_match},
        {"log-count", nullptr, &ScenarioRunner::expect_log_match},
        {"url", nullptr, &ScenarioRunner::expect_url},
        {"no-url", nullptr, &ScenarioRunner::expect_url},
        {"sound", nullptr, &ScenarioRunner::expect_sound},
        {"trigger", nullptr, &ScenarioRunner::expect_trigger},
        {"no-trigger", nullptr, &ScenarioRunner::expect_trigger},
        {"intent", nullptr, &ScenarioRunner::expect_intent},
        {"ad-request", nullptr, &ScenarioRunner::expect_ad_request},
        {"no-ad-request", nullptr, &ScenarioRunner::expect_ad_request},
        {"quit", nullptr, &ScenarioRunner::expect_quit},
    };
    for (const Entry& e : kChecks) {
        if (c.words[1] == e.what && (!e.fits || e.fits(c.words))) {
            (this->*e.run)(game, c);
            return;
        }
    }
    fail(c, "unknown check"); // the parser refuses it first
}

void ScenarioRunner::expect_scene(Game& game, const ScenarioCommand& c)
{
    const std::string& name = game.engine().scenes().active_name();
    check(c, name == c.words[2], "the scene is \"" + name + "\"");
}

// Serves "active" and "inactive". An object that can't be found counts as inactive, so "inactive"
// passes for a path that leads nowhere.
void ScenarioRunner::expect_active(Game& game, const ScenarioCommand& c)
{
    const bool want = c.words[1] == "active";
    hm::GameObject* o = find_path(game.engine(), c.words[2]);
    if (!o) {
        check(c, !want, "no object at that path");
        return;
    }
    const bool active = o->active_in_hierarchy();
    check(c, active == want, active ? "it is active" : "it is inactive");
}

void ScenarioRunner::expect_clickable(Game& game, const ScenarioCommand& c)
{
    // What a click at the object's centre would press: the object's own widget (or one inside
    // it), not one covering it.
    const Landing landing = landing_of(game.engine(), find_path(game.engine(), c.words[2]));
    check(c, landing.lands == (c.words[1] == "clickable"), landing.why);
}

// Unlike "inactive", the negative form here does not pass on a missing object: without a widget to
// ask, both forms fail.
void ScenarioRunner::expect_interactable(Game& game, const ScenarioCommand& c)
{
    hm::GameObject* o = find_path(game.engine(), c.words[2]);
    const hm::Selectable* s = o ? o->get<hm::Selectable>() : nullptr;
    if (!s) {
        fail(c, o ? "the object has no widget" : "no object at that path");
        return;
    }
    const bool on = s->is_interactable();
    check(c, on == (c.words[1] == "interactable"),
          on ? "it is interactable" : "it is not interactable");
}

void ScenarioRunner::expect_text(Game& game, const ScenarioCommand& c)
{
    hm::GameObject* o = find_path(game.engine(), c.words[2]);
    const hm::Text* t = o ? text_of(*o) : nullptr;
    if (!t) {
        fail(c, o ? "the object shows no text" : "no object at that path");
        return;
    }
    check(c, t->text == c.words[3], "it shows \"" + t->text + "\"");
}

// Checks one saved value by its declared type. The store only offers reads with a fallback, so
// each branch must first find out whether the key is set at all.
void ScenarioRunner::expect_pref(Game& game, const ScenarioCommand& c)
{
    const auto& w = c.words;
    const auto& prefs = game.engine().prefs();
    const std::string& key = w[3];
    if (w[2] == "int") {
        // One read can't tell a missing key from one that holds the fallback, so a second fallback
        // is tried. A saved INT32_MIN returns INT32_MIN both times and counts as set; a missing
        // key returns INT32_MIN and then INT32_MAX.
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
        // Two NaNs count as equal, which == never grants. The == test also covers equal
        // infinities, whose difference is NaN and would fail the tolerance test.
        const bool same = (std::isnan(want) && std::isnan(got)) || got == want ||
                          std::fabs(got - want) <= tolerance;
        check(c, set && same,
              set ? fmt::format("it holds {}", got) : "the key is not set as a float");
    } else {
        // The control character is the fallback that marks a key without text, which keeps a saved
        // empty text apart from a missing one.
        const std::string got = prefs.get_string(key, "\x01");
        check(c, got == w[4], got == "\x01" ? "the key is not set" : "it holds \"" + got + "\"");
    }
}

void ScenarioRunner::expect_no_pref(Game& game, const ScenarioCommand& c)
{
    check(c, !key_is_set(game.engine().prefs(), c.words[2]), "the key is set");
}

void ScenarioRunner::expect_pref_match(Game& game, const ScenarioCommand& c)
{
    const auto& prefs = game.engine().prefs();
    if (!key_is_set(prefs, c.words[2])) {
        fail(c, "the key is not set");
        return;
    }
    // The key is known to be set here, so getting the fallback back means it is saved as something
    // other than text.
    const std::string got = prefs.get_string(c.words[2], "\x01");
    check(c, got != "\x01" && ScenarioPattern(c.words[3]).search(got),
          got == "\x01" ? "the key does not hold text" : "it holds " + quoted(got));
}

void ScenarioRunner::expect_timescale(Game& game, const ScenarioCommand& c)
{
    const float got = game.engine().time().time_scale();
    // The tolerance is fixed, so a scale written in decimal matches the float the engine holds.
    check(c, std::fabs(got - std::strtof(c.words[2].c_str(), nullptr)) < 1e-5f,
          fmt::format("the time scale is {}", got));
}

// Counts the sent events with the given name and, if a PARAM=VALUE word is present, that parameter
// value. "event" wants at least one, "no-event" none and "event-count" an exact number.
void ScenarioRunner::expect_event(Game& game, const ScenarioCommand& c)
{
    const auto& w = c.words;
    const std::string& what = w[1];
    std::string param, value;
    // "event-count" has its number in w[3], which moves the optional parameter one word on.
    const size_t param_at = what == "event-count" ? 4 : 3;
    if (w.size() > param_at) {
        // Only the first '=' splits, so the value may contain more of them: "link=a=b" is the
        // parameter link with the value "a=b".
        const size_t eq = w[param_at].find('=');
        param = w[param_at].substr(0, eq);
        value = w[param_at].substr(eq + 1);
    }
    int count = 0;
    for (const auto& e : game.engine().analytics().events()) {
        if (e.name == w[2] && (param.empty() || e.param_text(param) == value)) {
            ++count;
        }
    }
    if (what == "event-count") {
        check(c, count == std::stoi(w[3]), fmt::format("it was sent {} times", count));
    } else {
        check(c, (count > 0) == (what == "event"),
              count > 0 ? fmt::format("it was sent {} times", count) : "no such event was sent");
    }
}

void ScenarioRunner::expect_log(Game& game, const ScenarioCommand& c)
{
    const bool found = game.engine().log().contains(c.words[2]);
    check(c, found == (c.words[1] == "log"),
          found ? "the log has that line" : "no such line in the log");
}

// Counts matching lines for both "log-match" (at least one) and "log-count" (exactly N). The
// pattern is built once, outside the loop.
void ScenarioRunner::expect_log_match(Game& game, const ScenarioCommand& c)
{
    int count = 0;
    std::string first;
    const ScenarioPattern pattern(c.words[2]);
    for (const auto& line : game.engine().log().lines()) {
        if (pattern.search(line)) {
            // The old count is compared, so only the first match is copied for the message.
            if (count++ == 0) {
                first = line;
            }
        }
    }
    if (c.words[1] == "log-match") {
        check(c, count > 0, "no line of the log matches");
    } else {
        check(c, count == std::stoi(c.words[3]),
              fmt::format("{} lines match{}", count, count ? ", first \"" + first + "\"" : ""));
    }
}

// Serves "url" and "no-url". Without an address, any opened address counts as found.
void ScenarioRunner::expect_url(Game& game, const ScenarioCommand& c)
{
    const auto& w = c.words;
    const auto& urls = game.engine().platform().opened_urls();
    bool found = false;
    for (const auto& u : urls) {
        found = found || w.size() == 2 || u == w[2];
    }
    if (w[1] == "url") {
        check(c, found, "that address was not opened");
        return;
    }
    // urls.back() needs a non-empty list. An empty one means nothing was found, so the check
    // passes and needs no message. After three openings the text is the last address "and 2 more".
    check(c, !found,
          urls.empty() ? ""
                       : "opened \"" + urls.back() + "\"" +
                             (urls.size() > 1 ? fmt::format(" and {} more", urls.size() - 1) : ""));
}

// Searches the persistent scene and the active one, if there is one, for audio sources whose clip
// has the given name.
void ScenarioRunner::expect_sound(Game& game, const ScenarioCommand& c)
{
    hm::Engine& engine = game.engine();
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
                if (a && a->clip && a->clip->name() == c.words[2]) {
                    // A source that is not live still proves the clip exists, but only a live one
                    // can make it count as playing.
                    known = true;
                    playing = playing || (a->is_live() && a->is_playing());
                }
            }
        }
    }
    // A clip no source holds can't be heard, so it passes as "stopped" and fails as "playing".
    if (!known) {
        check(c, c.words[3] == "stopped", "no source holds that clip");
    } else {
        check(c, playing == (c.words[3] == "playing"), playing ? "it is playing" : "it is stopped");
    }
}

void ScenarioRunner::expect_trigger(Game& game, const ScenarioCommand& c)
{
    const auto& w = c.words;
    hm::GameObject* o = find_path(game.engine(), w[2]);
    const hm::Animator* a = o ? o->get<hm::Animator>() : nullptr;
    if (!a) {
        fail(c, o ? "the object has no Animator" : "no object at that path");
        return;
    }
    const int n = a->trigger_count(w[3]);
    // "no-trigger" wants zero firings, a fifth word wants exactly that many, and otherwise one is
    // enough: `expect trigger PATH Open 2` fails after one or three firings.
    const bool ok = w[1] == "no-trigger" ? n == 0 : w.size() > 4 ? n == std::stoi(w[4]) : n > 0;
    check(c, ok, n > 0 ? fmt::format("fired {} times", n) : "never fired");
}

// Reads the words after the action as parts: "type T", "chooser TITLE", and anything else as a
// three-word extra with its key and value in the second and third.
void ScenarioRunner::expect_intent(Game&, const ScenarioCommand& c)
{
    const auto& w = c.words;
    // Every named part must match one intent the game started.
    const auto& sent = hm::JavaBridge::sent_intents();
    bool found = false;
    for (const auto& intent : sent) {
        // Each intent is tested against all parts by itself, so the action of one and an extra of
        // another can't add up to a match.
        bool ok = intent.action == w[2];
        // Stops at the first part that fails. The index moves inside the body because the parts
        // are two or three words long.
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
}

void ScenarioRunner::expect_ad_request(Game&, const ScenarioCommand& c)
{
    int n = 0;
    for (const auto& r : AdsScript::requests()) {
        n += r == c.words[2] ? 1 : 0;
    }
    check(c, (n > 0) == (c.words[1] == "ad-request"),
          n > 0 ? fmt::format("requested {} times", n) : "never requested");
}

// Can only fail: a command that gets this far is being run by a game that is still going. A quit
// that did happen must be recognised before this handler is called.
void ScenarioRunner::expect_quit(Game&, const ScenarioCommand& c)
{
    fail(c, "the game has not quit");
}

} // namespace app
