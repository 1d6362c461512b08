#include "scenes/level_hud.hpp"

#include <cmath>

#include <fmt/format.h>

#include "missions/DirectionArrow.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/chase_camera.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/vehicle.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/text.hpp"

namespace scenes {

namespace {

hm::GameObject* active_of(const std::vector<hm::GameObject*>& list)
{
    for (hm::GameObject* o : list) {
        if (o && o->active_in_hierarchy()) {
            return o;
        }
    }
    return nullptr;
}

} // namespace

void HoverAbove::on_late_update()
{
    if (hm::GameObject* t = active_of(tractors)) {
        go().set_position(t->position() + glm::vec3(0.0f, height, 0.0f));
    }
}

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
        for (hm::GameObject* o : b.buttons) {
            if (o && o->active_in_hierarchy()) {
                if (auto* button = o->get<hm::Button>(); button && button->click()) {
                    break;
                }
            }
        }
    }
}

void RunRecord::on_update()
{
    hm::GameObject* t = active_of(tractors);
    if (!t) {
        return;
    }
    if (speed_text) {
        if (auto* v = t->get<hm::VehicleController>()) {
            speed_text->text = fmt::format("{:.0f} km/h", std::fabs(v->speed_kmh()));
        }
    }
    const glm::vec3 at = t->position();
    if (hm::time().time_scale() > 0.0f) {
        seconds += hm::time().delta_time();
        if (has_last_) {
            const glm::vec2 step{at.x - last_.x, at.z - last_.z};
            distance += glm::length(step);
        }
    }
    last_ = at;
    has_last_ = true;
    if (success_dialog && summary_text) {
        if (success_dialog->active_in_hierarchy() && !reported_) {
            reported_ = true;
            const int minutes = static_cast<int>(seconds) / 60;
            const int secs = static_cast<int>(seconds) % 60;
            summary_text->text =
                fmt::format("Time {}:{:02d}   Distance {:.0f} m", minutes, secs, distance);
        } else if (!success_dialog->active_in_hierarchy()) {
            reported_ = false;
        }
    }
}

glm::vec2 Minimap::to_map(const glm::vec3& world) const
{
    // North (+z) up, east (+x) right; the map's origin is its bottom-left corner.
    const glm::vec2 rel = (glm::vec2(world.x, world.z) - world_center) / world_size + 0.5f;
    return glm::clamp(rel, 0.0f, 1.0f) * map_size;
}

void Minimap::on_update()
{
    if (hm::GameObject* t = active_of(tractors); t && tractor_dot) {
        tractor_dot->anchored_position = to_map(t->position()) - glm::vec2(10.0f);
    }
    if (target_dot && destination_of) {
        if (auto* arrow = destination_of->get<DirectionArrow>(); arrow && arrow->target) {
            target_dot->anchored_position = to_map(arrow->target->position()) - glm::vec2(9.0f);
        }
    }
    // Still-to-do patches as dots (worked ones vanish); bales the same way.
    const size_t n = std::min(patch_dots.size(), patches.size() + bales.size());
    for (size_t i = 0; i < n; ++i) {
        hm::GameObject* o = i < patches.size() ? patches[i] : bales[i - patches.size()];
        bool todo = false;
        if (i < patches.size()) {
            auto* c = o->get<hm::Collider>();
            todo = c && c->enabled();
        } else {
            todo = o->active_self();
        }
        hm::GameObject& dot = patch_dots[i]->go();
        if (dot.active_self() != todo) {
            dot.set_active(todo);
        }
        if (todo) {
            if (auto* rt = dot.get<hm::RectTransform>()) {
                rt->anchored_position = to_map(o->position()) - glm::vec2(3.0f);
            }
        }
    }
}

} // namespace scenes
