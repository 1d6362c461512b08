#pragma once
// The parts of the level scene's builder, one file each: the farm (gameplay_world.cpp), the
// level objects (gameplay_levels.cpp), the tractors (gameplay_tractors.cpp), the HUD and the
// dialogs (gameplay_dialogs.cpp) and the level HUD's wiring (gameplay_hud.cpp). Only the level
// scene's sources include this.

#include <array>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/engine.hpp"
#include "platform/physics/chase_camera.hpp"
#include "platform/physics/collider.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/narrow_place.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui_builder.hpp"
#include "progress/campaign.hpp"
#include "scenes/campaign_data.hpp"

class BtnsController;
class EnableRespectiveMachine;
class Manager;
class TransportManager;
class UIScript;

namespace hud {
class Minimap;
class RunRecord;
} // namespace hud

namespace scenes {

namespace gameplay {

using glm::vec3;
using hm::Color;
using hm::GameObject;

constexpr int kTractors = campaign::kTractors;
constexpr int kLevels = campaign::kLevels;
inline const std::array<const char*, 5> kImplementTags = {"Plougher", "Seeder", "Sprayer",
                                                          "Harvester", "Trailer"};
inline const std::array<const char*, 5> kModeNames = {"Wheat", "Sunflower", "Corn", "Rice",
                                                      "Cotton"};
/// The fence ring beyond a field's soil: a little on the sides, room for the turns at the ends.
constexpr float kFenceSide = 3.0f;
constexpr float kFenceEnd = 16.0f;
/// Whether the side of a field's fence facing `outward` (a unit direction from the field's
/// centre) is the open one, toward the yard (the farm's middle).
inline bool fence_side_open(glm::vec2 field_center, glm::vec2 outward)
{
    return glm::dot(outward, -glm::normalize(field_center)) > 0.7f;
}
/// The tractor's mark on the minimap and in its legend.
constexpr Color kYouColor = Color(0.3f, 0.85f, 1.0f, 1.0f);
/// Worked patches on the minimap: filled green squares (to do: hollow white ones), the same in
/// every crop mode so a white crop colour never looks like work to do.
constexpr Color kDoneColor = Color(0.35f, 0.75f, 0.3f, 1.0f);
/// A HUD fewer canvas units across than this (a phone upright) lays its top out in two rows:
/// the minimap and the buttons, then the field bar and the step list.
constexpr float kNarrowHud = 1400.0f;
/// The field bar's place on a narrow HUD: under the buttons, from the minimap's right edge to
/// the HUD's (348 and 24 units in), so it keeps clear of the minimap at every HUD size.
inline const hm::ui::Place kNarrowBar = {
    {0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 1.0f}, {162.0f, -198.0f}, {-372.0f, 60.0f}};

/// The HUD's small print: 36 units, so at its smallest touch size on a narrow phone (three
/// canvas units to a CSS pixel) it still reads at 12 CSS pixels.
inline hm::Text& hud_caption(hm::Text& t)
{
    t.font_size = 36.0f;
    return t;
}

inline vec3 xz(glm::vec2 p, float y = 0.0f)
{
    return {p.x, y, p.y};
}

inline hm::BoxCollider& trigger_box(GameObject& o, vec3 size, vec3 center = vec3(0.0f))
{
    auto& c = o.add<hm::BoxCollider>();
    c.size = size;
    c.center = center;
    c.is_trigger = true;
    return c;
}

/// A solid, static volume the tractor cannot drive through (no rigidbody: it never moves),
/// standing on the object's ground.
inline hm::BoxCollider& solid_box(GameObject& o, vec3 size)
{
    auto& c = o.add<hm::BoxCollider>();
    c.size = size;
    c.center = {0.0f, size.y * 0.5f, 0.0f};
    c.is_trigger = false;
    return c;
}

/// Everything the builder hands from one part of the scene to the next.
struct Parts {
    const CampaignData* data = nullptr;
    int level = 0;
    int mode = 0;
    int slot = 0;
    std::array<GameObject*, 5> areas{};
    std::array<GameObject*, 5> storages{};
    std::array<GameObject*, kTractors> tractors{};
    std::array<std::array<GameObject*, 5>, kTractors> machines{};
    std::array<GameObject*, kTractors> trailers{};
    std::vector<GameObject*> patches;
    std::vector<GameObject*> todo_marks;     ///< one per patch, same order
    Manager* manager = nullptr;              ///< field levels
    TransportManager* counter = nullptr;     ///< bale levels
    GameObject* waiting_implement = nullptr; ///< the implement parked in this level's area
    std::vector<GameObject*> bales;
    GameObject* canvas = nullptr;
    GameObject* hud = nullptr;
    hm::Image* pbar = nullptr;
    GameObject* btn_attach = nullptr;
    GameObject* btn_detach = nullptr;
    std::array<GameObject*, 4> btns_panels{};
    std::array<BtnsController*, 4> btns_controllers{};
    GameObject* arrow = nullptr;
    hm::ChaseCamera* chase = nullptr;
    GameObject* picture = nullptr; ///< the success dialog's field picture
    hud::RunRecord* record = nullptr;
    hud::Minimap* minimap = nullptr;
    GameObject* guidance_switch = nullptr; ///< the pause dialog's guidance button
};

void build_world(hm::Scene& scene, Parts& p);
void build_levels(hm::Scene& scene, Parts& p);
void build_tractors(hm::Scene& scene, Parts& p);
/// The tractor of this run: the one of the saved vehicle, as the controller places it.
EnableRespectiveMachine* active_machine(const std::array<GameObject*, kTractors>& tractors);
void build_ui(hm::Scene& scene, Parts& p, UIScript& ctl);
void wire_level_hud(Parts& p);
/// A field level's route plan, guidance lines and route score (nothing in bale levels).
void build_guidance(hm::Scene& scene, Parts& p);

} // namespace gameplay

} // namespace scenes
