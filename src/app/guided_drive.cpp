#include "app/guided_drive.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "autopilot/steering.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/game_object.hpp"
#include "platform/core/scene.hpp"

namespace app {

namespace {

/// The tractor the player drives: the active one tagged "Player".
const hm::GameObject* driven_tractor()
{
    for (const hm::GameObject* t : hm::GameObject::find_with_tag("Player")) {
        if (t && t->active_in_hierarchy()) {
            return t;
        }
    }
    return nullptr;
}

/// The active scene's active objects of this name.
std::vector<const hm::GameObject*> shown_named(std::string_view name)
{
    std::vector<const hm::GameObject*> out;
    hm::Engine* e = hm::Engine::current_or_null();
    hm::Scene* scene = e ? e->scenes().active() : nullptr;
    if (!scene) {
        return out;
    }
    for (const auto& o : scene->objects()) {
        if (o && o->name() == name && o->active_in_hierarchy()) {
            out.push_back(o.get());
        }
    }
    return out;
}

/// What a player sees to go to, cheapest first: near and ahead (a turn costs as much as a few
/// metres of straight driving).
struct Pick {
    std::optional<glm::vec3> at;
    float cost = std::numeric_limits<float>::max();
    void consider(const hm::GameObject& tractor, const glm::vec3& p, float turn_cost)
    {
        const autopilot::Bearing b = autopilot::bearing_to(tractor, p);
        const float c = b.distance + turn_cost * std::abs(b.angle);
        if (c < cost) {
            cost = c;
            at = p;
        }
    }
};

} // namespace

std::optional<glm::vec3> guidance_target(const hm::GameObject& tractor)
{
    // A beacon that is up: the implement waiting, or the field's entry once it is hitched.
    Pick beacon;
    for (const hm::GameObject* b : shown_named("Beacon")) {
        beacon.consider(tractor, b->position(), 0.0f);
    }
    if (beacon.at) {
        return beacon.at;
    }
    // At the field: the lit patches' pointers, else the nearest mark still to do.
    Pick lit;
    for (const hm::GameObject* p : shown_named("LastPatchPointer")) {
        lit.consider(tractor, p->position(), 6.0f);
    }
    if (lit.at) {
        return lit.at;
    }
    Pick mark;
    for (const hm::GameObject* todo : shown_named("ToDo")) {
        for (size_t i = 0; i < todo->child_count(); ++i) {
            const hm::GameObject* m = todo->child(i);
            if (m && m->active_self()) {
                mark.consider(tractor, m->position(), 6.0f);
            }
        }
    }
    return mark.at;
}

hm::DriveInput guided_drive(hm::Engine&)
{
    const hm::GameObject* tractor = driven_tractor();
    if (!tractor) {
        return {};
    }
    const std::optional<glm::vec3> target = guidance_target(*tractor);
    if (!target) {
        return {0.0f, 0.0f, true};
    }
    const autopilot::Bearing b = autopilot::bearing_to(*tractor, *target);
    // Full lock beyond about 35 degrees; slower through a sharp turn, as a player brakes into it.
    const float steer = std::clamp(b.angle / 0.6f, -1.0f, 1.0f);
    const float throttle = std::abs(b.angle) > 1.2f ? 0.55f : 1.0f;
    return {throttle, steer, false};
}

} // namespace app
