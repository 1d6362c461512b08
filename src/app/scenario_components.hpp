#pragma once
// What a scenario can name inside the game: the components (for `enabled COMPONENT` and
// `call`), the operations of theirs that `call` may run, the readable properties of
// `expect value`, the advert kinds and the autopilot's stopping events. docs/scenarios.md
// lists the same tables; scenario_test keeps the two in step.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hm {
class Component;
class Engine;
class GameObject;
} // namespace hm

namespace app {

/// A component class a scenario may name.
bool is_component_name(std::string_view name);
/// The first component of that class on the object, or nullptr.
hm::Component* find_component(const hm::GameObject& object, std::string_view name);

/// One operation `call` may run.
struct CallableOperation {
    std::string component;
    std::string method;
    /// "" (none), "int", "bool", "float" or "text".
    std::string argument;
};
const std::vector<CallableOperation>& callable_operations();
/// "" when "COMPONENT.METHOD" is callable with the argument given (nullptr: none).
std::string check_call(const std::string& target, const std::string* argument);
/// Runs "COMPONENT.METHOD" on the object's component; "" when it ran, else why it did not.
std::string perform_call(hm::GameObject& object, const std::string& target,
                         const std::string* argument);

/// The properties `expect value` reads.
const std::vector<std::string>& readable_properties();
bool is_readable_property(std::string_view name);

/// A value read from the game, as `expect value` compares it.
struct PropertyValue {
    enum class Kind { Number, Vector, Angles, Colour, Rect, Flag, Name };
    Kind kind = Kind::Number;
    std::vector<float>
        numbers;      ///< Number: 1; Vector and Angles: 3; Colour: r, g, b, a; Rect: x, y, w, h
    std::string text; ///< Name: the text; Flag: "true" or "false"
    /// As a scenario writes it.
    std::string to_text() const;
};

/// Reads `property` of `object` (nullptr: the game itself, written "@"); `component` names the
/// class for "enabled". nullopt with `why` when the object has nothing to read.
std::optional<PropertyValue> read_property(hm::Engine& engine, hm::GameObject* object,
                                           const std::string& property,
                                           const std::string& component, std::string& why);
/// Compares a read value with the scenario's text; exact unless a tolerance is given.
bool same_value(const PropertyValue& got, const std::string& want, float tolerance,
                std::string& why);

/// The advert requests `expect ad-request` knows: the facade's operation names.
bool is_ad_kind(std::string_view kind);

/// Events `autopilot until` stops at (besides "seconds N").
const std::vector<std::string>& autopilot_events();
bool is_autopilot_event(std::string_view name);
/// Whether the event has happened in the running level.
bool autopilot_event_reached(hm::Engine& engine, const std::string& event);

} // namespace app
