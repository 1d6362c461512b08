#include "missions/implement_view.hpp"

#include <algorithm>
#include <limits>

#include <glm/vec2.hpp>

#include "platform/core/game_object.hpp"
#include "platform/render/mesh_renderer.hpp"

namespace missions {

namespace {
constexpr ImplementView kSmallest{};
// Metres the camera moves back, and up, per metre more reach than the smallest implement's:
// a metre more of boom or head swings three metres wider through a turn at the back of the view.
constexpr float kBackPerMetre = 3.0f;
constexpr float kUpPerMetre = 1.2f;
// And per metre more of half width than the smallest's: a wide boom or head sweeps out to the
// sides in a turn, past the edges of a narrow (phone upright) view, and sits low in the picture
// under the on-screen controls unless the camera stands higher and looks down on it.
constexpr float kBackPerWiderMetre = 6.0f;
constexpr float kUpPerWiderMetre = 2.0f;
} // namespace

namespace {

/// The implement's half width and its length, from the meshes it is drawn with.
glm::vec2 footprint_of(const hm::GameObject& implement)
{
    hm::Bounds box;
    for (const hm::MeshRenderer* r : implement.get_all_in_children<hm::MeshRenderer>(true)) {
        if (r->mesh && !r->mesh->bounds.empty) {
            box.encapsulate(r->mesh->bounds);
        }
    }
    if (box.empty) {
        return glm::vec2(0.0f);
    }
    const glm::vec3 size = box.size() * implement.local_scale();
    return {size.x * 0.5f, size.z};
}

} // namespace

float reach_of(const hm::GameObject& implement)
{
    const glm::vec2 f = footprint_of(implement);
    return std::max(f.x, f.y);
}

ImplementView view_for(const std::array<hm::GameObject*, 4>& machines, int slot)
{
    const hm::GameObject* smallest = nullptr;
    float smallest_reach = std::numeric_limits<float>::max();
    for (const hm::GameObject* m : machines) {
        if (m && reach_of(*m) < smallest_reach) {
            smallest_reach = reach_of(*m);
            smallest = m;
        }
    }
    const hm::GameObject* hitched =
        slot >= 0 && slot < 4 ? machines[static_cast<size_t>(slot)] : nullptr;
    if (!hitched || !smallest) {
        return kSmallest;
    }
    const float extra = std::max(0.0f, reach_of(*hitched) - smallest_reach);
    const float wider = std::max(0.0f, footprint_of(*hitched).x - footprint_of(*smallest).x);
    return {kSmallest.distance + kBackPerMetre * extra + kBackPerWiderMetre * wider,
            kSmallest.height + kUpPerMetre * extra + kUpPerWiderMetre * wider};
}

} // namespace missions
