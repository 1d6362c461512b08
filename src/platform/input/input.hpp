#pragma once
// Player input as the game sees it, whatever feeds it: the window's keyboard, mouse, touch and
// game controller, or a scripted source in headless runs. Backends write, game code reads.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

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
    F11,
    F12,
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

/// A pointer event in window pixels, top-left origin.
struct PointerEvent {
    enum class Kind : uint8_t { Down, Up, Move } kind = Kind::Down;
    glm::vec2 position{0.0f};
};

class Input {
public:
    /// Held this frame.
    bool key(Key k) const { return held_[index(k)]; }
    /// Went down this frame.
    bool key_down(Key k) const { return down_[index(k)]; }
    /// Went up this frame.
    bool key_up(Key k) const { return up_[index(k)]; }
    /// Pressed the back key this frame (Escape or the controller's back button).
    bool back_pressed() const { return key_down(Key::Escape); }

    /// Where the pointer is, in window pixels.
    glm::vec2 pointer_position() const { return pointer_; }
    bool pointer_held() const { return pointer_held_; }
    bool pointer_down() const { return pointer_down_; }
    bool pointer_up() const { return pointer_up_; }

    /// Driving input from keys (WASD / arrows) plus whatever analog source set an override.
    DriveInput drive() const;
    /// An analog source (controller stick, touch pad, autopilot) for this frame.
    void set_drive_override(const DriveInput& value) { override_ = value; has_override_ = true; }
    void clear_drive_override() { has_override_ = false; }

    // --- written by backends and the scripted source ---
    /// Starts a frame: down/up edges of the previous frame are cleared.
    void begin_frame();
    void press(Key k);
    void release(Key k);
    /// Press and release within this frame (a tap).
    void tap(Key k);
    void pointer_event(const PointerEvent& e);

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
    static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
    std::array<bool, kKeys> held_{};
    std::array<bool, kKeys> down_{};
    std::array<bool, kKeys> up_{};
    std::array<bool, kKeys> release_after_frame_{};
    glm::vec2 pointer_{0.0f};
    bool pointer_held_ = false;
    bool pointer_down_ = false;
    bool pointer_up_ = false;
    DriveInput override_{};
    bool has_override_ = false;
    Bindings bindings_{};
};

} // namespace hm
