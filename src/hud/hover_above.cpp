#include "hud/hover_above.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "art/art.hpp"
#include "art/palette.hpp"
#include "hud/tractor_list.hpp"
#include "missions/BtnsController.hpp"
#include "missions/DirectionArrow.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/chase_camera.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/vehicle.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui_system.hpp"

namespace hud {

void HoverAbove::on_late_update()
{
    if (hm::GameObject* t = active_of(tractors)) {
        go().set_position(t->position() + glm::vec3(0.0f, height, 0.0f));
    }
}

} // namespace hud
