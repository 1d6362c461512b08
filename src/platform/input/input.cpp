/*
 * Turns key, pointer and zoom writes from backends into state that game code reads frame by frame.
 * Presses and releases are stored as the number of the frame they show in, so an edge ends by
 * itself when begin_frame moves the counter on. Writes made between end_frame and begin_frame are
 * stamped with the next frame's number. drive() then combines the held keys with an optional
 * analog override.
 */
#include "platform/input/input.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace hm {

namespace {
// Indexed by the value of Key, so the order must match the enum. The assert below checks the count
// only and does not notice two swapped names.
constexpr std::string_view kNames[] = {
    "none",  "escape", "enter", "space", "tab", "backspace", "up",   "down", "left",
    "right", "w",      "a",     "s",     "d",   "e",         "q",    "r",    "f",
    "c",     "m",      "p",     "x",     "z",   "h",         "t",    "g",    "b",
    "shift", "f1",     "f3",    "f11",   "f12", "plus",      "minus"};
static_assert(std::size(kNames) == static_cast<size_t>(Key::Count));
} // namespace

std::optional<Key> key_from_name(std::string_view name)
{
    std::string lower(name);
    // Takes unsigned char because std::tolower is undefined for negative char values.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "back" || lower == "esc") {
        return Key::Escape;
    }
    if (lower == "return") {
        return Key::Enter;
    }
    // Starts at 1, so the text "none" gives nullopt and not Key::None.
    for (size_t i = 1; i < std::size(kNames); ++i) {
        if (kNames[i] == lower) {
            return static_cast<Key>(i);
        }
    }
    return std::nullopt;
}

std::string_view key_name(Key key)
{
    const auto i = static_cast<size_t>(key);
    return i < std::size(kNames) ? kNames[i] : "none";
}

void Input::begin_frame()
{
    // Must come first: edges written since the last frame carry this new number, and the checks
    // below compare against it.
    ++frame_;
    in_frame_ = true;
    zoom_steps_ = pending_zoom_;
    pending_zoom_ = 0.0f;
    // A lifted finger stays for the frame its release shows in, then goes; the mouse stays.
    std::erase_if(pointers_, [this](const Pointer& p) {
        // A finger with up_at 10 stays through frame 10 and goes when frame 11 begins. One that
        // touched again is held and stays, whatever its old up_at.
        return p.id != 0 && !p.held && p.up_at != kNever && p.up_at < frame_;
    });
    for (size_t i = 0; i < kKeys; ++i) {
        // kNever is the largest uint64_t, so a key with no release planned does not pass this
        // test.
        if (release_at_[i] <= frame_) {
            release_at_[i] = kNever;
            if (held_[i]) {
                held_[i] = false;
                up_at_[i] = frame_;
            }
        }
    }
}

void Input::zoom(float steps)
{
    (in_frame_ ? zoom_steps_ : pending_zoom_) += steps;
}

void Input::press(Key k)
{
    const size_t i = index(k);
    // A new press cancels the release planned by a tap or a quick release, so the key stays down.
    release_at_[i] = kNever;
    // Pressing a held key makes no second down edge.
    if (!held_[i]) {
        down_at_[i] = edge_frame();
    }
    held_[i] = true;
}

void Input::release(Key k)
{
    const size_t i = index(k);
    release_at_[i] = kNever;
    if (held_[i] && down_at_[i] == edge_frame()) {
        // Pressed and released before the frame saw it: down in that frame, up in the next.
        release_at_[i] = edge_frame() + 1;
        return;
    }
    if (held_[i]) {
        up_at_[i] = edge_frame();
    }
    held_[i] = false;
}

void Input::tap(Key k)
{
    press(k);
    // Tapped between frames 10 and 11, the key shows down in 11, and begin_frame releases it in
    // 12.
    release_at_[index(k)] = edge_frame() + 1;
}

void Input::pointer_event(const PointerEvent& e)
{
    auto it = std::find_if(pointers_.begin(), pointers_.end(),
                           [&](const Pointer& p) { return p.id == e.id; });
    if (it == pointers_.end()) {
        if (e.kind != PointerEvent::Kind::Down) {
            return; // a finger's move or release without its press (it touched before we ran)
        }
        pointers_.push_back(Pointer{e.id});
        it = pointers_.end() - 1;
    }
    pointer_ = e.position;
    it->position = e.position;
    if (e.kind == PointerEvent::Kind::Down) {
        finger_seen_ = finger_seen_ || e.id != 0;
        it->held = true;
        // A claim lasts for one press. Lifting leaves the flag set, but claimed_held also asks for
        // held, and the next press clears it here.
        it->claimed = false;
        it->down_at = edge_frame();
    } else if (e.kind == PointerEvent::Kind::Up) {
        it->held = false;
        it->up_at = edge_frame();
    }
}

void Input::claim(PointerId id)
{
    for (Pointer& p : pointers_) {
        if (p.id == id && p.held) {
            p.claimed = true;
        }
    }
}

bool Input::claimed_held() const
{
    return std::any_of(pointers_.begin(), pointers_.end(),
                       [](const Pointer& p) { return p.held && p.claimed; });
}

bool Input::pointer_held() const
{
    return std::any_of(pointers_.begin(), pointers_.end(), [](const Pointer& p) { return p.held; });
}

bool Input::pointer_down() const
{
    return std::any_of(pointers_.begin(), pointers_.end(),
                       [this](const Pointer& p) { return went_down(p); });
}

bool Input::pointer_up() const
{
    return std::any_of(pointers_.begin(), pointers_.end(),
                       [this](const Pointer& p) { return went_up(p); });
}

DriveInput Input::drive() const
{
    auto any = [&](const Key(&keys)[2]) { return key(keys[0]) || key(keys[1]); };
    DriveInput d;
    // Opposite keys held together cancel to 0.
    d.throttle = (any(bindings_.forward) ? 1.0f : 0.0f) - (any(bindings_.back) ? 1.0f : 0.0f);
    d.steer = (any(bindings_.right) ? 1.0f : 0.0f) - (any(bindings_.left) ? 1.0f : 0.0f);
    d.brake = any(bindings_.brake);
    if (has_override_) {
        // Keys and the analog source add up: forward with 0.5 is clamped to 1, back with 0.5 gives
        // -0.5.
        d.throttle = std::clamp(d.throttle + override_.throttle, -1.0f, 1.0f);
        d.steer = std::clamp(d.steer + override_.steer, -1.0f, 1.0f);
        d.brake = d.brake || override_.brake;
    }
    return d;
}

} // namespace hm
