/*
 * Turns what a scenario names into live game data: it finds objects by path, tells whether and as
 * which type a key is saved, and foretells which widget a click would press. A path with an index
 * goes through split_path and find_indexed, other paths go to the scene's own search, and both try
 * the active scene before the persistent one. The preference readers ask twice with different
 * defaults, since one default alone could be the saved value itself. Nothing is kept between
 * calls.
 */
#include "app/scenario_reading.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "platform/core/engine.hpp"
#include "platform/core/game_object.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/ui/selectable.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui_system.hpp"

namespace app {

namespace {

/// One part of a path: a name and which of several same-named objects (1-based; 0: any).
struct PathPart {
    std::string name;
    size_t index = 0;
};

/// Splits "A/B[2]/C" into parts; false when an index is malformed.
bool split_path(const std::string& path, std::vector<PathPart>& parts)
{
    size_t start = 0;
    // The test is <= so that a path ending in "/" still gives a last, empty part, and an empty
    // path gives one empty part. On success there is thus at least one part, which find_indexed
    // needs for parts[0].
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
            // For "B[2]" the bracket is at 1 and the size is 4, so one character is taken: "2".
            const std::string digits = part.substr(open + 1, part.size() - open - 2);
            char* end = nullptr;
            const unsigned long k = std::strtoul(digits.c_str(), &end, 10);
            // Indexes count from 1, so 0 is refused, as are empty brackets and digits with
            // something after them, such as "2x".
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
    // Index 0 means that none was written and takes the first match. An index past the last match
    // gives nullptr.
    auto pick = [](const std::vector<hm::GameObject*>& from, size_t index) -> hm::GameObject* {
        if (index == 0) {
            return from.empty() ? nullptr : from.front();
        }
        return index <= from.size() ? from[index - 1] : nullptr;
    };
    hm::GameObject* o = pick(at, parts[0].index);
    // Each part narrows the search to one object before the next is read: "A/B[2]/C" looks for C
    // only below the second B of the chosen A and never goes back to try another. A failed pick
    // leaves o null, which ends the loop and is the result.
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
    // A malformed index looks the same to the caller as a missing object.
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
    // strtof stops at the first character it cannot use, so "1.5x" reads as 1.5 and text without a
    // number as 0.
    return std::strtof(s.c_str(), nullptr);
}

const hm::Text* text_of(const hm::GameObject& o)
{
    if (const auto* t = o.get<hm::Text>()) {
        return t;
    }
    return o.get_in_children<hm::Text>(true);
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

bool key_is_set(const hm::PrefStore& prefs, const std::string& key)
{
    // A saved INT32_MIN passes the first read as if absent, but the second read, with INT32_MAX as
    // default, still gives INT32_MIN and so shows that the key is there.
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
    // NaN needs isnan because it differs even from itself. A saved NaN fails the first test, but
    // then NaN != 1.0f is true and the key still counts as set.
    return !std::isnan(prefs.get_float(key, NAN)) || prefs.get_float(key, 1.0f) != 1.0f;
}

std::string quoted(const std::string& text)
{
    constexpr size_t kShown = 200;
    if (text.size() <= kShown) {
        return "\"" + text + "\"";
    }
    return fmt::format("\"{}...\" ({} characters)", text.substr(0, kShown), text.size());
}

// The tests run in order and the first that fails gives the reason.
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
        // Nothing took the press, so the object under the point decides the message: one outside
        // `o` is named as the cover.
        hm::GameObject* top = ui->raycast(*centre);
        return {false, top && !is_inside(top, o)
                           ? "covered by " + top->name()
                           : "nothing clickable at its centre (not interactable)"};
    }
    // Either may contain the other: the path can name a label inside a button, or a panel around
    // it.
    if (!is_inside(&s->go(), o) && !is_inside(o, &s->go())) {
        return {false, "covered by " + s->go().name()};
    }
    return {true, "a click lands on " + s->go().name()};
}

std::optional<KeptValue> read_pref(const hm::PrefStore& prefs, const std::string& key)
{
    // This value is right even when it equals the default, as the second read then proves the key
    // is set.
    const int32_t i = prefs.get_int(key, INT32_MIN);
    if (i != INT32_MIN || prefs.get_int(key, INT32_MAX) != INT32_MAX) {
        return KeptValue{'i', std::to_string(i), true};
    }
    if (is_float_set(prefs, key)) {
        const float f = prefs.get_float(key, NAN);
        // The last field marks a usable number, so nan and infinity are kept as text only.
        return KeptValue{'f', fmt::format("{}", f), std::isfinite(f)};
    }
    const std::string text = prefs.get_string(key, "\x01");
    if (text != "\x01" || prefs.get_string(key, "\x02") != "\x02") {
        return KeptValue{'s', text, false};
    }
    return std::nullopt;
}

std::optional<double> number_in(const std::string& text)
{
    // Without this test empty text would pass as 0, since strtod stops where the text ends.
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must be used: "12 m" stops after 2 of 4 characters and is refused. "1e999"
    // overflows to infinity and is refused too.
    if (end != text.c_str() + text.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}
} // namespace app
