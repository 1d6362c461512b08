#include "missions/implement_view.hpp"

#include <algorithm>
#include <limits>

#include "platform/core/game_object.hpp"
#include "platform/render/mesh_renderer.hpp"

namespace missions {

namespace {
constexpr ImplementView kSmallest{};
// Metres the camera moves back, and up, per metre more reach than the smallest implement's:
// a metre more of boom or head swings three metres wider through a turn at the back of the view.
constexpr float kBackPerMetre = 3.0f;
constexpr float kUpPerMetre = 1.2f;
} // namespace

float reach_of(const hm::GameObject& implement)
{
    hm::Bounds box;
    for (const hm::MeshRenderer* r : implement.get_all_in_children<hm::MeshRenderer>(true)) {
        if (r->mesh && !r->mesh->bounds.empty) {
            box.encapsulate(r->mesh->bounds);
        }
    }
    if (box.empty) {
        return 0.0f;
    }
    const glm::vec3 size = box.size() * implement.local_scale();
    return std::max(size.x * 0.5f, size.z);
}

ImplementView view_for(const std::array<hm::GameObject*, 4>& machines, int slot)
{
    float smallest = std::numeric_limits<float>::max();
    for (const hm::GameObject* m : machines) {
        if (m) {
            smallest = std::min(smallest, reach_of(*m));
        }
    }
    const hm::GameObject* hitched =
        slot >= 0 && slot < 4 ? machines[static_cast<size_t>(slot)] : nullptr;
    if (!hitched || smallest == std::numeric_limits<float>::max()) {
        return kSmallest;
    }
    const float extra = std::max(0.0f, reach_of(*hitched) - smallest);
    return {kSmallest.distance + kBackPerMetre * extra, kSmallest.height + kUpPerMetre * extra};
}

} // namespace missions
