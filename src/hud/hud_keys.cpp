#include "hud/hud_keys.hpp"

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

void HudKeys::on_update()
{
    hm::Input& in = hm::input();
    if (camera && in.key_down(hm::Key::C)) {
        camera->cycle_mode();
    }
    for (const KeyBinding& b : bindings) {
        if (!in.key_down(b.key)) {
            continue;
        }
        // The back key answers an open question first (its NO), as on every other screen,
        // rather than pressing the pause button under it.
        if (b.key == hm::Key::Escape) {
            if (hm::UiSystem* ui = hm::UiSystem::current(); ui && ui->back_to_dialog()) {
                in.take_key(b.key);
                continue;
            }
        }
        for (hm::GameObject* o : b.buttons) {
            if (o && o->active_in_hierarchy()) {
                if (auto* button = o->get<hm::Button>(); button && button->click()) {
                    in.take_key(b.key); // used up: the menu's keyboard selection must not act too
                    break;
                }
            }
        }
    }
}

} // namespace hud
