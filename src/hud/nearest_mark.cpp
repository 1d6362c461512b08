/*
 * Late each frame, picks the active target closest to the active tractor and shows the pointer
 * over it, through the pointer's HoverAbove if it has one and directly otherwise. With no active
 * tractor or no active target, the pointer is switched off.
 */
#include "hud/nearest_mark.hpp"

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "hud/hover_above.hpp"
#include "hud/tractor_list.hpp"
#include "platform/core/engine.hpp"

namespace hud {

hm::GameObject* NearestMark::nearest() const
{
    const hm::GameObject* t = active_of(tractors);
    if (!t) {
        return nullptr;
    }
    const glm::vec3 at = t->position();
    hm::GameObject* best = nullptr;
    float best_d = std::numeric_limits<float>::max();
    for (hm::GameObject* o : targets) {
        if (!o || !o->active_self()) {
            continue;
        }
        const glm::vec3 d = o->position() - at;
        // Squared ground distance: height is ignored, and squares sort as the distances would. On
        // a tie the earlier target stays.
        const float dist = d.x * d.x + d.z * d.z;
        if (dist < best_d) {
            best_d = dist;
            best = o;
        }
    }
    return best;
}

void NearestMark::on_late_update()
{
    if (!pointer) {
        return;
    }
    hm::GameObject* target = nearest();
    auto* hover = pointer->get<HoverAbove>();
    // Tested before the switch below, while active_self() still tells that the pointer was
    // showing.
    if (!target && hover && pointer->active_self()) {
        hover->restore_panels(); // the last one is gone: no panel stays see-through for it
    }
    if (pointer->active_self() != (target != nullptr)) {
        pointer->set_active(target != nullptr);
    }
    if (!target) {
        return;
    }
    const float bob = 0.3f * std::sin(static_cast<float>(hm::time().time()) * 3.0f);
    // A pointer that keeps clear of the HUD's panels hovers over the target itself.
    if (hover) {
        hover->tractors.assign(1, target);
        hover->height = height + bob;
        return;
    }
    pointer->set_position(target->position() + glm::vec3(0.0f, height + bob, 0.0f));
}

} // namespace hud
