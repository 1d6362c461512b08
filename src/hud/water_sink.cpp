/*
 * Entering a trigger tagged "Water" starts the sinking once; each update then lowers the direct
 * children until sunk_ reaches depth.
 */
#include "hud/water_sink.hpp"

#include <algorithm>

#include "platform/core/engine.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/vehicle.hpp"

namespace hud {

void WaterSink::on_trigger_enter(hm::Collider& other)
{
    if (sinking_ || !other.go().compare_tag("Water")) {
        return;
    }
    sinking_ = true;
    if (auto* v = get<hm::VehicleController>()) {
        v->player_control = false;
        v->set_input(0.0f, 0.0f, 1.0f);
    }
    if (splash) {
        splash->set_active(true);
    }
}

void WaterSink::on_update()
{
    if (!sinking_ || sunk_ >= depth) {
        return;
    }
    // The last step is cut to what remains: at 2.15 of 2.2 it is at most 0.05.
    const float step = std::min(depth - sunk_, sink_speed * hm::time().delta_time());
    if (step <= 0.0f) {
        return; // paused
    }
    sunk_ += step;
    for (hm::GameObject* part : go().children()) {
        // The splash keeps its height, so it stays where the tractor went in.
        if (part != splash) {
            glm::vec3 at = part->local_position();
            at.y -= step;
            part->set_local_position(at);
        }
    }
}

} // namespace hud
