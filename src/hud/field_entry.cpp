/*
 * Picks the entry point on the field side facing the origin, and shows the beacon while the active
 * tractor has its implement on and has not yet been on the field. Each late update recomputes that
 * state, and target() reads it back from the beacon's own active flag.
 */
#include "hud/field_entry.hpp"

#include <cmath>

#include <glm/geometric.hpp>

#include "platform/core/game_object.hpp"

namespace hud {

glm::vec2 field_entry_of(glm::vec2 center, glm::vec2 size, float out)
{
    // The side whose outward direction points most toward the farm's middle, as the fence
    // leaves it open.
    const glm::vec2 to_yard =
        glm::length(center) > 1e-3f ? -glm::normalize(center) : glm::vec2(0, -1);
    const glm::vec2 half = size * 0.5f;
    const glm::vec2 sides[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    glm::vec2 best = sides[0];
    for (const glm::vec2 s : sides) {
        if (glm::dot(s, to_yard) > glm::dot(best, to_yard)) {
            best = s;
        }
    }
    // The zero component of best cancels the other axis: center (40, 10), size (20, 30) and out 2
    // give side (-1, 0) and the point (28, 10).
    return center + best * (glm::abs(best) * half + out);
}

std::optional<glm::vec3> FieldEntry::target() const
{
    if (beacon && beacon->active_self()) {
        return beacon->position();
    }
    return std::nullopt;
}

void FieldEntry::on_late_update()
{
    const hm::GameObject* tractor = nullptr;
    size_t which = 0;
    for (size_t i = 0; i < tractors.size(); ++i) {
        if (tractors[i] && tractors[i]->active_in_hierarchy()) {
            tractor = tractors[i];
            which = i;
            break;
        }
    }
    if (!tractor || !beacon) {
        return;
    }
    const glm::vec3 at = tractor->position();
    const glm::vec2 rel = glm::abs(glm::vec2(at.x, at.z) - field_center);
    if (rel.x <= field_size.x * 0.5f && rel.y <= field_size.y * 0.5f) {
        // Latched: leaving the field again does not bring the beacon back.
        reached_ = true;
    }
    const bool attached =
        which < implements.size() && implements[which] && implements[which]->active_self();
    const bool shown = attached && !reached_;
    if (beacon->active_self() != shown) {
        beacon->set_active(shown);
    }
}

} // namespace hud
