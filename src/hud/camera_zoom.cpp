#include "hud/camera_zoom.hpp"

#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/input/input.hpp"
#include "platform/physics/chase_camera.hpp"
#include "platform/prefs/pref_store.hpp"

namespace hud {

std::string CameraZoom::key_of(int job)
{
    return "hm.camera.zoom." + std::to_string(job);
}

void CameraZoom::on_start()
{
    if (!camera) {
        return;
    }
    const float saved = hm::prefs().get_float(key_of(job), 1.0f);
    camera->zoom = 1.0f;
    // A damaged value (not a number, out of range) is clamped like any zoom.
    camera->zoom_by(std::isfinite(saved) ? saved : 1.0f);
}

void CameraZoom::on_update()
{
    if (!camera) {
        return;
    }
    const hm::Input& in = hm::input();
    // Unscaled time: the view can be set while the game is paused too.
    const float dt = hm::time().unscaled_delta_time();
    float factor = std::pow(step_factor, in.zoom_steps());
    if (in.key(hm::Key::Plus)) {
        factor *= std::pow(hold_factor_per_second, dt);
    }
    if (in.key(hm::Key::Minus)) {
        factor /= std::pow(hold_factor_per_second, dt);
    }
    if (factor == 1.0f) {
        return;
    }
    const float before = camera->zoom;
    camera->zoom_by(factor);
    if (camera->zoom != before) {
        hm::prefs().set_float(key_of(job), camera->zoom);
    }
}

} // namespace hud
