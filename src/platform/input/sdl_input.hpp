#pragma once
// The SDL input backend: drains the window system's event queue into the engine's Input (keys,
// mouse, touch, game controllers) and passes window events (resize, focus, fullscreen key) to
// the window that owns it. The render system's window holds one.

#include <functional>
#include <utility>
#include <vector>

#include <SDL_gamecontroller.h>
#include <SDL_touch.h>
#include <glm/vec2.hpp>

#include "platform/input/input.hpp"

namespace hm {

class Engine;

class SdlInput {
  public:
    /// What the owning window does when the window system tells it something.
    struct WindowEvents {
        std::function<void(Engine&)> resized;
        std::function<void()> toggle_fullscreen; ///< the fullscreen key was pressed
        std::function<void(bool focused)> focus_changed;
    };

    SdlInput() = default;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;
    ~SdlInput() { close(); }

    WindowEvents events;

    /// Opens the first game controller already plugged in; later ones are opened as they come.
    void open_controllers();
    /// Lets go of the game controller (before the subsystem is shut down).
    void close();
    /// The window is going away: what it holds down in `input` is let go (keys, the mouse
    /// button, fingers, the controller's driving), since no release comes from a window that is
    /// gone and a held key would drive the tractor on in the next one.
    void let_go(Input& input);
    /// Reads every pending event; `drawable` is the window's size in pixels, for touch points.
    void pump(Engine& engine, glm::ivec2 drawable);

  private:
    void read_controller(Input& input);
    /// The pointer id of a finger: given at its press, freed at its release.
    PointerId finger_pointer(SDL_FingerID finger, PointerEvent::Kind kind);

    std::vector<std::pair<SDL_FingerID, PointerId>> fingers_;

    SDL_GameController* controller_ = nullptr;
    bool controller_override_ = false; ///< the stick or triggers are driving the tractor
};

} // namespace hm
