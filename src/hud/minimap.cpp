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
#include "platform/render/texture.hpp"
#include "platform/render/ui_draw_list.hpp"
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

void MapMarks::resize(size_t n, const Mark& fill)
{
    marks_.assign(n, fill);
    ++version_;
}

void MapMarks::set(size_t i, const Mark& mark)
{
    if (i < marks_.size()) {
        marks_[i] = mark;
        ++version_;
    }
}

void MapMarks::emit(hm::UiDrawList& list, const glm::vec4& rect, float alpha) const
{
    // Map units to window pixels as a child image placed at its lower-left corner would be.
    const float k = scale > 0.0f ? scale : 1.0f;
    const hm::Color base = drawn_color();
    const float bottom = rect.y + rect.w;
    for (const Mark& m : marks_) {
        if (!m.shown) {
            continue;
        }
        hm::UiQuad q;
        q.rect = {rect.x + m.at.x * k, bottom - (m.at.y + m.size) * k, m.size * k, m.size * k};
        const hm::Color c(m.color.r * base.r, m.color.g * base.g, m.color.b * base.b,
                          m.color.a * base.a);
        q.color = c.with_alpha(c.a * alpha);
        q.texture = m.sprite.get();
        q.clip = clip;
        list.quad(q);
    }
}

bool MapMarks::take_look_change()
{
    if (seen_once_ && seen_version_ == version_ && seen_base_ == base_look()) {
        return false;
    }
    seen_once_ = true;
    seen_version_ = version_;
    seen_base_ = base_look();
    return true;
}

void Minimap::show_patch(size_t i)
{
    if (!marks || i >= patches.size() || i >= marks->size()) {
        return;
    }
    // Patches to do are hollow squares, worked ones filled and smaller: shape as well as colour.
    const bool todo = !worked(*patches[i]);
    MapMarks::Mark m;
    m.sprite = todo ? art::hollow_square() : art::filled_square();
    m.color = todo ? todo_color : done_color;
    m.size = todo ? dot_size : dot_size * 0.7f;
    m.at = to_map(patches[i]->position()) - glm::vec2(m.size * 0.5f);
    marks->set(i, m);
}

void Minimap::show_bales()
{
    // Bales still on the field are hollow squares; loaded ones vanish.
    for (size_t b = 0; b < bales.size(); ++b) {
        const size_t i = patches.size() + b;
        if (!marks || i >= marks->size()) {
            break;
        }
        MapMarks::Mark m = marks->mark(i);
        m.shown = bales[b]->active_self();
        if (m.shown) {
            m.size = dot_size;
            m.at = to_map(bales[b]->position()) - glm::vec2(m.size * 0.5f);
        }
        marks->set(i, m);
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
