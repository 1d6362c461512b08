/*
 * Drains the SDL event queue in pump and writes the results into the engine's Input, or calls the
 * callbacks in events for fullscreen, resize and focus. Keys and controller buttons become Key
 * presses, while the mouse and fingers become pointer events in drawable pixels. Sticks, triggers
 * and the brake button are polled once after the queue is empty and set as a drive override.
 * controller_override_ remembers that the override came from the controller, so one set by another
 * source is not cleared here. let_go relies on that flag and close resets it, so let_go has to run
 * before close.
 */
#include "platform/input/sdl_input.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include <SDL.h>

#include "platform/core/engine.hpp"
#include "platform/input/input.hpp"

namespace hm {

namespace {

std::optional<Key> map_key(SDL_Keycode k)
{
    switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Enter;
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return Key::Shift;
    case SDLK_F1:
        return Key::F1;
    case SDLK_F3:
        return Key::F3;
    case SDLK_F11:
        return Key::F11;
    case SDLK_F12:
        return Key::F12;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
        return Key::Plus;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
        return Key::Minus;
    default:
        break;
    }
    // SDL letter keycodes are the contiguous lowercase ASCII codes, so the letter itself serves as
    // the name to look up. Letters missing from the name table, such as "i", give nullopt.
    if (k >= SDLK_a && k <= SDLK_z) {
        const char name[2] = {static_cast<char>('a' + (k - SDLK_a)), 0};
        return key_from_name(name);
    }
    return std::nullopt;
}

// Maps the buttons that act as keys. B is left out because read_controller polls it as the brake.
std::optional<Key> map_button(Uint8 b)
{
    switch (b) {
    case SDL_CONTROLLER_BUTTON_BACK:
        return Key::Escape;
    case SDL_CONTROLLER_BUTTON_A:
        return Key::Enter;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return Key::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return Key::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return Key::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return Key::Right;
    default:
        return std::nullopt;
    }
}

float axis(SDL_GameController* c, SDL_GameControllerAxis a)
{
    // SDL axes run from -32768 to 32767, so the far negative end lands just below -1 and the clamp
    // at the end brings it back.
    const float v = static_cast<float>(SDL_GameControllerGetAxis(c, a)) / 32767.0f;
    constexpr float kDead = 0.2f;
    if (std::abs(v) < kDead) {
        return 0.0f;
    }
    // Rescales what lies beyond the dead zone so the value grows from 0 at its edge without a
    // jump: 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and -0.6 gives -0.5.
    return std::clamp((v - std::copysign(kDead, v)) / (1.0f - kDead), -1.0f, 1.0f);
}

} // namespace

void SdlInput::open_controllers()
{
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        // Takes the first controller that opens; when an open fails, controller_ stays null and
        // the next device is tried.
        if (SDL_IsGameController(i) && !controller_) {
            controller_ = SDL_GameControllerOpen(i);
        }
    }
}

void SdlInput::close()
{
    if (controller_) {
        SDL_GameControllerClose(controller_);
        controller_ = nullptr;
    }
    controller_override_ = false;
    fingers_.clear();
}

// Ends whatever is held in Input as if the player had let go, so keys and pointers get their
// normal up edges. A key pressed in this same frame is released one frame later, as Input::release
// arranges.
void SdlInput::let_go(Input& input)
{
    for (size_t k = 1; k < static_cast<size_t>(Key::Count); ++k) {
        if (input.key(static_cast<Key>(k))) {
            input.release(static_cast<Key>(k));
        }
    }
    // Walks a copy, since pointer_event writes to the list that pointers() refers to.
    for (const Pointer& p : std::vector<Pointer>(input.pointers())) {
        if (p.held) {
            input.pointer_event({PointerEvent::Kind::Up, p.position, p.id});
        }
    }
    fingers_.clear();
    // Clears the override only if the controller set it; one from another source stays.
    if (controller_override_) {
        input.clear_drive_override();
        controller_override_ = false;
    }
}

void SdlInput::read_controller(Input& input)
{
    if (!controller_) {
        return;
    }
    DriveInput d;
    d.steer = axis(controller_, SDL_CONTROLLER_AXIS_LEFTX);
    // SDL counts the stick's Y axis positive downward, so it is negated to make pushing up mean
    // forward.
    const float stick = -axis(controller_, SDL_CONTROLLER_AXIS_LEFTY);
    const float forward = axis(controller_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    const float reverse = axis(controller_, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    // Stick and triggers add up before the clamp, so a full stick forward with the left trigger
    // fully pulled gives 0.
    d.throttle = std::clamp(stick + forward - reverse, -1.0f, 1.0f);
    d.brake = SDL_GameControllerGetButton(controller_, SDL_CONTROLLER_BUTTON_B) != 0;
    // Only a controller in use sets the override, replacing any other. On its return to rest the
    // override is cleared once, and an idle controller then leaves other sources alone.
    if (d.steer != 0.0f || d.throttle != 0.0f || d.brake) {
        input.set_drive_override(d);
        controller_override_ = true;
    } else if (controller_override_) {
        input.clear_drive_override();
        controller_override_ = false;
    }
}

// Gives the pointer id for an SDL finger, assigning one at its first event and freeing it at its
// release.
PointerId SdlInput::finger_pointer(SDL_FingerID finger, PointerEvent::Kind kind)
{
    auto it = std::find_if(fingers_.begin(), fingers_.end(),
                           [&](const auto& f) { return f.first == finger; });
    if (it == fingers_.end()) {
        // The smallest id no finger on the screen has, so ids stay small and 0 stays the mouse.
        PointerId id = 1;
        // With ids 1 and 3 in use, the next finger gets 2.
        while (std::any_of(fingers_.begin(), fingers_.end(),
                           [&](const auto& f) { return f.second == id; })) {
            ++id;
        }
        fingers_.emplace_back(finger, id);
        it = fingers_.end() - 1;
    }
    // Copied before the erase below, which invalidates the iterator.
    const PointerId id = it->second;
    if (kind == PointerEvent::Kind::Up) {
        fingers_.erase(it);
    }
    return id;
}

void SdlInput::pump(Engine& engine, glm::ivec2 drawable)
{
    Input& input = engine.input();
    // Mouse events come in window units and are multiplied by this to get pixels: x = 100 at scale
    // 2 becomes 200. A scale of 0 or less counts as 1.
    const float scale = engine.screen().dpi_scale > 0.0f ? engine.screen().dpi_scale : 1.0f;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            engine.platform().quit();
            break;
        case SDL_KEYDOWN:
            // Skips the system's key repeats, which would otherwise toggle fullscreen again and
            // again while F11 is held.
            if (e.key.repeat == 0) {
                if (auto k = map_key(e.key.keysym.sym)) {
                    input.press(*k);
                }
                if (e.key.keysym.sym == SDLK_F11 && events.toggle_fullscreen) {
                    events.toggle_fullscreen();
                }
            }
            break;
        case SDL_KEYUP:
            if (auto k = map_key(e.key.keysym.sym)) {
                input.release(*k);
            }
            break;
        case SDL_MOUSEMOTION:
            // SDL also reports touches as mouse events under this id. They are skipped here, as
            // the finger events below handle them, or one finger would move pointer 0 too.
            if (e.motion.which != SDL_TOUCH_MOUSEID) {
                input.pointer_event({PointerEvent::Kind::Move,
                                     {static_cast<float>(e.motion.x) * scale,
                                      static_cast<float>(e.motion.y) * scale}});
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                input.pointer_event({e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::Down
                                                                   : PointerEvent::Kind::Up,
                                     {static_cast<float>(e.button.x) * scale,
                                      static_cast<float>(e.button.y) * scale}});
            }
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which != SDL_TOUCH_MOUSEID) {
                const float notches = static_cast<float>(e.wheel.y);
                // A flipped wheel reports its values reversed, so the sign is turned back and a
                // notch zooms the same way under either setting.
                input.zoom(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches);
            }
            break;
        case SDL_MULTIGESTURE:
            // Fingers spreading apart (a growing distance) bring the view closer. Fingers on
            // the controls (one steering while another brakes) move apart too: no zoom then.
            if (e.mgesture.numFingers >= 2 && !input.claimed_held()) {
                // dDist is a change in normalized distance, so it needs scaling up to compare with
                // wheel notches: a spread of 0.25 gives 3 steps.
                input.zoom(e.mgesture.dDist * 12.0f);
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            const PointerEvent::Kind kind = e.type == SDL_FINGERDOWN ? PointerEvent::Kind::Down
                                            : e.type == SDL_FINGERUP ? PointerEvent::Kind::Up
                                                                     : PointerEvent::Kind::Move;
            // Finger positions run from 0 to 1 across the window, so they are multiplied by the
            // drawable size and not by the DPI scale: 0.5 of 1280 is 640. On a release
            // finger_pointer frees the id, but the event still carries it.
            input.pointer_event({kind,
                                 {e.tfinger.x * static_cast<float>(drawable.x),
                                  e.tfinger.y * static_cast<float>(drawable.y)},
                                 finger_pointer(e.tfinger.fingerId, kind)});
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (!controller_) {
                // For an added device, which is a device index, as SDL_GameControllerOpen expects;
                // in the removed event it is an instance id.
                controller_ = SDL_GameControllerOpen(e.cdevice.which);
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // Another device may be the one unplugged, so the instance ids are compared before
            // closing.
            if (controller_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_)) ==
                                   e.cdevice.which) {
                SDL_GameControllerClose(controller_);
                controller_ = nullptr;
                // Has to happen here: read_controller returns early without a controller, so the
                // last stick position would otherwise stay in force.
                if (controller_override_) {
                    input.clear_drive_override();
                    controller_override_ = false;
                }
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (auto k = map_button(e.cbutton.button)) {
                input.press(*k);
            }
            break;
        case SDL_CONTROLLERBUTTONUP:
            if (auto k = map_button(e.cbutton.button)) {
                input.release(*k);
            }
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            // SDL can send both events for one resize, so the callback must cope with running
            // twice for the same size.
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED:
                if (events.resized) {
                    events.resized(engine);
                }
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                if (events.focus_changed) {
                    events.focus_changed(e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
                }
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    // Runs after the queue is drained, because polling events is what updates the axis and button
    // state read here.
    read_controller(input);
}

} // namespace hm
