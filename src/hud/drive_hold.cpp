/*
 * Checks the dialogs each frame but writes to the tractors just when the answer flips.
 */
#include "hud/drive_hold.hpp"

#include <algorithm>

#include "platform/physics/vehicle.hpp"

namespace hud {

void DriveHold::on_update()
{
    const bool hold = std::any_of(dialogs.begin(), dialogs.end(), [](const hm::GameObject* d) {
        return d && d->active_in_hierarchy();
    });
    // Closing one of two open dialogs ends here: the other keeps hold true, so the brakes stay on.
    if (hold == holding_) {
        return;
    }
    holding_ = hold;
    for (hm::GameObject* t : tractors) {
        auto* v = t ? t->get<hm::VehicleController>() : nullptr;
        if (!v) {
            continue;
        }
        v->player_control = !hold;
        v->set_input(0.0f, 0.0f, hold ? 1.0f : 0.0f);
    }
}

} // namespace hud
