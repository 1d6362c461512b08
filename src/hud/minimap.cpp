#include "hud/minimap.hpp"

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

glm::vec2 Minimap::to_map(const glm::vec3& world) const
{
    // North (+z) up, east (+x) right; the map's origin is its bottom-left corner.
    const glm::vec2 rel = (glm::vec2(world.x, world.z) - world_center) / world_size + 0.5f;
    return glm::clamp(rel, 0.0f, 1.0f) * map_size;
}

void Minimap::on_update()
{
    if (hm::GameObject* t = active_of(tractors); t && tractor_dot) {
        tractor_dot->anchored_position = to_map(t->position()) - tractor_dot->size_delta * 0.5f;
    }
    if (target_dot && destination_of) {
        if (auto* arrow = destination_of->get<DirectionArrow>(); arrow && arrow->target) {
            target_dot->anchored_position =
                to_map(arrow->target->position()) - target_dot->size_delta * 0.5f;
        }
    }
    // Patches to do are hollow squares, worked ones filled and dim: shape as well as colour.
    // Bales still on the field are hollow squares, loaded ones vanish.
    const size_t n = std::min(patch_dots.size(), patches.size() + bales.size());
    for (size_t i = 0; i < n; ++i) {
        const bool is_patch = i < patches.size();
        hm::GameObject* o = is_patch ? patches[i] : bales[i - patches.size()];
        const bool todo = is_patch ? !worked(*o) : o->active_self();
        hm::Image& dot = *patch_dots[i];
        const bool shown = is_patch || todo;
        if (dot.go().active_self() != shown) {
            dot.go().set_active(shown);
        }
        if (!shown) {
            continue;
        }
        dot.sprite = todo ? art::hollow_square() : art::filled_square();
        dot.color = todo ? todo_color : done_color;
        if (auto* rt = dot.go().get<hm::RectTransform>()) {
            rt->size_delta = glm::vec2(todo ? dot_size : dot_size * 0.7f);
            rt->anchored_position = to_map(o->position()) - rt->size_delta * 0.5f;
        }
    }
}

} // namespace hud
