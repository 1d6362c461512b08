#pragma once
// How the scenario runner reads the game: numbers as scenarios write them, the text an object
// shows, whether a key is saved, where a click would land. Shared by its commands and checks.

#include <optional>
#include <string>

#include "app/scenario.hpp"

namespace hm {
class Engine;
class GameObject;
class PrefStore;
class Text;
} // namespace hm

namespace app {

/// The object at a path ("Canvas/Panel/Button") in the active or the persistent scene,
/// inactive ones included. "Name[k]" is the k-th (from 1) of several same-named objects.
hm::GameObject* find_path(hm::Engine& engine, const std::string& path);

/// A float as a scenario writes it: a number, or "nan", "inf", "-inf".
float to_float(const std::string& s);
/// The text a UI object shows: its own Text, else the first Text below it.
const hm::Text* text_of(const hm::GameObject& o);
/// Whether `inner` is `outer` or below it.
bool is_inside(const hm::GameObject* inner, const hm::GameObject* outer);
/// Whether the store holds the key, of any type (a read names two defaults: a key that
/// answers both is absent).
bool key_is_set(const hm::PrefStore& prefs, const std::string& key);
/// Whether the store holds the key as a float.
bool is_float_set(const hm::PrefStore& prefs, const std::string& key);
/// A text as a failure shows it: quoted, and cut to its start when it is long.
std::string quoted(const std::string& text);

/// Where a click at the object's centre would land: the widget it presses, or why none of its
/// own. `lands` is true only when the press reaches the object's widget (or one inside it).
struct Landing {
    bool lands = false;
    std::string why;
};
Landing landing_of(hm::Engine& engine, hm::GameObject* o);

/// A saved value as `keep NAME pref KEY` keeps it: its type letter and its text, or nothing.
std::optional<KeptValue> read_pref(const hm::PrefStore& prefs, const std::string& key);
/// The number in a kept text, when all of it is one.
std::optional<double> number_in(const std::string& text);

} // namespace app
