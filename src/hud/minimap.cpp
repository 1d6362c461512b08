#include "hud/minimap.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "art/art.hpp"
#include "art/palette.hpp"
#include "hud/tractor_list.hpp"
#include "missions/BtnsController.hpp"
#include "missions/DirectionArrow.hpp"
#include "missions/TransportManager.hpp"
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
    return rel * map_size;
}

void Minimap::show_patch(size_t i)
{
    if (i >= patches.size() || i >= patch_dots.size()) {
        return;
    }
    // Patches to do are hollow squares, worked ones filled and smaller: shape as well as colour.
    const bool todo = !worked(*patches[i]);
    hm::Image& dot = *patch_dots[i];
    dot.sprite = todo ? art::hollow_square() : art::filled_square();
    dot.color = todo ? todo_color : done_color;
    if (auto* rt = dot.go().get<hm::RectTransform>()) {
        rt->size_delta = glm::vec2(todo ? dot_size : dot_size * 0.7f);
        rt->anchored_position = to_map(patches[i]->position()) - rt->size_delta * 0.5f;
    }
}

void Minimap::show_bales()
{
    // Bales still on the field are hollow squares; loaded ones vanish.
    for (size_t b = 0; b < bales.size(); ++b) {
        const size_t i = patches.size() + b;
        if (i >= patch_dots.size()) {
            break;
        }
        hm::Image& dot = *patch_dots[i];
        const bool waiting = bales[b]->active_self();
        if (dot.go().active_self() != waiting) {
            dot.go().set_active(waiting);
        }
        if (auto* rt = dot.go().get<hm::RectTransform>(); rt && waiting) {
            rt->size_delta = glm::vec2(dot_size);
            rt->anchored_position = to_map(bales[b]->position()) - rt->size_delta * 0.5f;
        }
    }
}

void Minimap::patch_worked(size_t index)
{
    show_patch(index);
}

void Minimap::on_start()
{
    for (size_t i = 0; i < patches.size(); ++i) {
        show_patch(i);
    }
    show_bales();
    bales_seen_ = counter ? counter->bundlesCollected : -1;
}

void Minimap::on_update()
{
    // Slide the layer just enough that the tractor stays inside the frame.
    if (hm::GameObject* t = active_of(tractors); t && tractor_dot) {
        const glm::vec2 at = to_map(t->position());
        const glm::vec2 lo = glm::vec2(margin) - at;            // slide that puts it at the
        const glm::vec2 hi = glm::vec2(map_size - margin) - at; // near and far edge
        slide_ = glm::clamp(glm::vec2(0.0f), lo, hi);
        tractor_dot->anchored_position = at - tractor_dot->size_delta * 0.5f;
    }
    if (content && content->anchored_position != slide_) {
        content->anchored_position = slide_;
    }
    if (target_dot && destination_of) {
        if (auto* arrow = destination_of->get<DirectionArrow>(); arrow && arrow->target) {
            // Beyond the frame it waits at the edge, in the direction to go.
            const glm::vec2 in_frame = glm::clamp(to_map(arrow->target->position()) + slide_,
                                                  glm::vec2(6.0f), glm::vec2(map_size - 6.0f));
            target_dot->anchored_position = in_frame - slide_ - target_dot->size_delta * 0.5f;
        }
    }
    if (implement_dot) {
        const bool waiting = implement && implement->active_in_hierarchy();
        if (implement_dot->go().active_self() != waiting) {
            implement_dot->go().set_active(waiting);
        }
        if (waiting) {
            const glm::vec2 in_frame = glm::clamp(to_map(implement->position()) + slide_,
                                                  glm::vec2(8.0f), glm::vec2(map_size - 8.0f));
            implement_dot->anchored_position = in_frame - slide_ - implement_dot->size_delta * 0.5f;
        }
    }
    if (counter && counter->bundlesCollected != bales_seen_) {
        bales_seen_ = counter->bundlesCollected;
        show_bales();
    }
}

} // namespace hud
