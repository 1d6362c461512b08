#pragma once
// Player input as the game sees it, whatever feeds it: the window's keyboard, mouse, touch and
// game controller, or a scripted source in headless runs. Backends write, game code reads.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace hm {

enum class Key : uint8_t {
    None,
    Escape, // the back key (Android back, controller back)
    Enter,
    Space,
    Tab,
    Backspace,
    Up,
    Down,
    Left,
    Right,
    W,
    A,
    S,
    D,
    E,
    Q,
    R,
    F,
    C,
    M,
    P,
    X,
    Z,
    H,
    T,
    G,
    B,
    Shift,
    F1,
    F3,
    F11,
    F12,
    Plus,  // "+" and "=" on the main keys, "+" on the keypad
    Minus, // "-" on both
    Count
};

/// "escape", "space", "w", "up", "f11"... (case-insensitive); nullopt when unknown.
std::optional<Key> key_from_name(std::string_view name);
std::string_view key_name(Key key);

/// Named driving and menu actions, mapped from keys, controller and touch.
struct DriveInput {
    float throttle = 0.0f; ///< -1 (reverse) .. 1
    float steer = 0.0f;    ///< -1 (left) .. 1 (right)
    bool brake = false;
};

/// Pointer 0 is the mouse (and a scripted pointer); each finger on the screen has an id of its
/// own from 1 up for as long as it touches, so two fingers act at once (steer and brake).
using PointerId = uint32_t;

/// A pointer event in window pixels, top-left origin.
struct PointerEvent {
    enum class Kind : uint8_t { Down, Up, Move } kind = Kind::Down;
    glm::vec2 position{0.0f};
    PointerId id = 0;
};

/// One pointer as the frames see it: where it is, whether it is held, and the frames its
/// last press and release show in (see Input::went_down and Input::went_up).
struct Pointer {
    PointerId id = 0;
    glm::vec2 position{0.0f};
    bool held = false;
    bool claimed = false; ///< a control took it for this press (see Input::claim)
    uint64_t down_at = ~uint64_t{0};
    uint64_t up_at = ~uint64_t{0};
};

class Input {
  public:
    /// Held this frame.
    bool key(Key k) const { return held_[index(k)]; }
    /// Went down this frame (true in exactly one frame per press).
    bool key_down(Key k) const { return down_at_[index(k)] == frame_; }
    /// Went up this frame.
    bool key_up(Key k) const { return up_at_[index(k)] == frame_; }
    /// Pressed the back key this frame (Escape or the controller's back button).
    bool back_pressed() const { return key_down(Key::Escape); }
    /// The back key for a screen that acts on it: true for the first caller in the frame of a
    /// press, false for every later one, so a screen that the first caller switches on in this
    /// frame waits for the next press instead of moving on again.
    bool take_back() { return take_key(Key::Escape); }
    /// A press for whoever acts on it: true for the first caller in the frame of the press,
    /// false for every later one, so a key that a screen's binding used (Enter pressing a
    /// dialog's OK) does not also move the menu's keyboard selection.
    bool take_key(Key k)
    {
        if (!key_down(k) || taken_at_[index(k)] == frame_) {
            return false;
        }
        taken_at_[index(k)] = frame_;
        return true;
    }

    /// Where the pointer that moved last is, in window pixels (the mouse, or the last finger).
    glm::vec2 pointer_position() const { return pointer_; }
    /// Some pointer is held.
    bool pointer_held() const;
    /// Some pointer went down this frame.
    bool pointer_down() const;
    /// Some pointer went up this frame.
    bool pointer_up() const;
    /// Every pointer: the mouse first (always there), then each finger that touches or was
    /// lifted this frame, in the order they came down.
    const std::vector<Pointer>& pointers() const { return pointers_; }
    /// The pointer went down this frame / went up this frame.
    bool went_down(const Pointer& p) const { return p.down_at == frame_; }
    bool went_up(const Pointer& p) const { return p.up_at == frame_; }
    /// A control took this pointer until it is lifted (a finger on the driving pad, one
    /// pressing a button): fingers moving while one of them is claimed are no pinch zoom.
    void claim(PointerId id);
    /// Some held pointer is claimed.
    bool claimed_held() const;
    /// Zoom steps this frame: mouse-wheel notches and pinches (positive toward the view,
    /// negative away from it).
    float zoom_steps() const { return zoom_steps_; }
    /// The player plays by touch: the platform says its main pointer is a finger (a phone's
    /// browser), or a finger has touched the screen in this run. Hints then name the on-screen
    /// controls, since a phone has no keys to press.
    bool plays_by_touch() const { return touch_screen_ || finger_seen_; }
    /// The platform's word on whether its main pointer is a finger.
    void set_touch_screen(bool on) { touch_screen_ = on; }

    /// Driving input from keys (WASD / arrows) plus whatever analog source set an override.
    DriveInput drive() const;
    /// An analog source (controller stick, touch pad, autopilot) for this frame.
    void set_drive_override(const DriveInput& value)
    {
        override_ = value;
        has_override_ = true;
    }
    void clear_drive_override() { has_override_ = false; }

    // --- written by backends and the scripted source ---
    /// Starts a frame: the down/up edges of the previous frame end; edges written since the
    /// previous frame ended (a scripted press between frames) belong to this one.
    void begin_frame();
    /// Ends a frame: edges written from now on belong to the next frame.
    void end_frame() { in_frame_ = false; }
    /// Inside a frame the edge shows at once, for the rest of the frame; between frames it
    /// shows in the next frame.
    void press(Key k);
    void release(Key k);
    /// Press now and release after the frame the press shows in (a tap): key_down in one
    /// frame, key_up in the next.
    void tap(Key k);
    void pointer_event(const PointerEvent& e);
    /// A wheel notch or a pinch: shows in this frame when written inside one, else in the next.
    void zoom(float steps);
    /// Frames begun so far.
    uint64_t frame() const { return frame_; }

    /// Which key drives which action; loaded from the config file by the window build.
    struct Bindings {
        Key forward[2] = {Key::W, Key::Up};
        Key back[2] = {Key::S, Key::Down};
        Key left[2] = {Key::A, Key::Left};
        Key right[2] = {Key::D, Key::Right};
        Key brake[2] = {Key::Space, Key::None};
    };
    Bindings& bindings() { return bindings_; }

  private:
    static size_t index(Key k) { return static_cast<size_t>(k); }
    /// The frame an edge written now shows in.
    uint64_t edge_frame() const { return in_frame_ ? frame_ : frame_ + 1; }
    static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
    static constexpr uint64_t kNever = ~uint64_t{0};
    std::array<bool, kKeys> held_{};
    std::array<uint64_t, kKeys> down_at_ = filled(kNever);
    std::array<uint64_t, kKeys> up_at_ = filled(kNever);
    std::array<uint64_t, kKeys> release_at_ = filled(kNever); ///< tap: frame that releases it
    glm::vec2 pointer_{0.0f};
    std::vector<Pointer> pointers_{Pointer{}};
    float zoom_steps_ = 0.0f;
    float pending_zoom_ = 0.0f; ///< written between frames, shown by the next
    std::array<uint64_t, kKeys> taken_at_ = filled(kNever); ///< frame a press was taken in
    uint64_t frame_ = 0;
    bool in_frame_ = false;
    DriveInput override_{};
    bool has_override_ = false;
    bool touch_screen_ = false;
    bool finger_seen_ = false; ///< a pointer other than the mouse went down
    Bindings bindings_{};

    static constexpr std::array<uint64_t, kKeys> filled(uint64_t v)
    {
        std::array<uint64_t, kKeys> a{};
        a.fill(v);
        return a;
    }
};

} // namespace hm
