// The 25 level objects: a field of patches or a ring of bales each, with its triggers.
#include "scenes/gameplay_parts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <tuple>

#include "art/art.hpp"
#include "frontend/Sensitivity.hpp"
#include "hud/hover_above.hpp"
#include "hud/hud_keys.hpp"
#include "hud/hud_layout.hpp"
#include "hud/minimap.hpp"
#include "hud/run_record.hpp"
#include "hud/touch_drive.hpp"
#include "missions/BtnsController.hpp"
#include "missions/DirectionArrow.hpp"
#include "missions/EnableRespectiveMachine.hpp"
#include "missions/FieldAreaProgress.hpp"
#include "missions/Manager.hpp"
#include "missions/PatchTrigger.hpp"
#include "missions/TransportManager.hpp"
#include "missions/UIScript.hpp"
#include "missions/Water.hpp"
#include "platform/anim/particle_system.hpp"
#include "platform/anim/tween.hpp"
#include "platform/audio/audio_clip.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/chase_camera.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/vehicle.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "progress/General.hpp"
#include "progress/campaign.hpp"
#include "rewards/AdsScript.hpp"
#include "scenes/campaign_data.hpp"
#include "scenes/scene_parts.hpp"

namespace scenes::gameplay {

namespace ui = hm::ui;

namespace {

/// Metres from the camera beyond which crops and bales are drawn in their far look, and beyond
/// which crops are not drawn (the far side of the farm, under the fog).
constexpr float kPlantDetailDistance = 30.0f;
constexpr float kPlantDrawDistance = 130.0f;

/// The patches of a field level under its manager, and over each a hatched to-do mark (under
/// "ToDo", in patch order) that goes the moment the patch is worked.
void build_field_level(hm::Scene& scene, Parts& p, GameObject& level_obj, int n)
{
    const CampaignData& d = *p.data;
    const LevelSpec& spec = d.levels[static_cast<size_t>(n)];
    const FieldLayout& f = d.fields[static_cast<size_t>(campaign::mode_of(n))];
    const int slot = campaign::slot_of(n);
    const float ps = d.patch_size;
    GameObject& manager_obj = scene.create("Manager", &level_obj);
    manager_obj.set_position(xz(f.center));
    auto& manager = manager_obj.add<Manager>();
    p.manager = &manager;
    manager.SeederMat = art::seeded(campaign::mode_of(n));
    manager.pBar = p.pbar;

    GameObject& marks = scene.create("ToDo", &level_obj);
    marks.set_position(xz(f.center));
    auto tile = hm::Mesh::plane(ps * 0.94f, ps * 0.94f);
    const auto worked_mesh = hm::Mesh::plane(ps, ps);
    const auto worked_mat = art::worked(slot, campaign::mode_of(n));
    const auto crop_mesh = art::crop(campaign::mode_of(n));
    const auto crop_far = art::crop_far(campaign::mode_of(n));
    const float x0 = -0.5f * ps * static_cast<float>(spec.cols - 1);
    const float z0 = -0.5f * ps * static_cast<float>(spec.rows - 1);
    for (int r = 0; r < spec.rows; ++r) {
        for (int c = 0; c < spec.cols; ++c) {
            const vec3 local{x0 + ps * static_cast<float>(c), 0.0f,
                             z0 + ps * static_cast<float>(r)};
            GameObject& patch = scene.create("Patch", &manager_obj);
            // The worked look lies just over the soil (0.01) and under the to-do mark.
            patch.set_local_position(local + vec3(0.0f, 0.03f, 0.0f));
            trigger_box(patch, {ps, 0.5f, ps}, {0.0f, 0.25f, 0.0f});
            patch.add<PatchTrigger>();
            auto& look = patch.add<hm::MeshRenderer>(worked_mesh, worked_mat, true);
            look.set_enabled(false);
            if (slot == 2 || slot == 3) {
                // Plants that grow when sprayed, or are cut when harvested.
                for (int k = 0; k < 4; ++k) {
                    const vec3 at{(k % 2 ? 0.25f : -0.25f) * ps, 0.0f,
                                  (k / 2 ? 0.25f : -0.25f) * ps};
                    GameObject& plant =
                        prop(scene, "Plant" + std::to_string(k), crop_mesh, art::painted(), at,
                             static_cast<float>(k * 47), &patch);
                    if (auto* look_of_plant = plant.get<hm::MeshRenderer>()) {
                        // A field holds up to 1,600 plants: far ones are a box or two, and
                        // those past the far side of a field are not drawn.
                        look_of_plant->lod_mesh = crop_far;
                        look_of_plant->lod_distance = kPlantDetailDistance;
                        look_of_plant->cull_distance = kPlantDrawDistance;
                    }
                    auto& tween = plant.add<hm::TweenScale>();
                    tween.duration = 0.8f;
                    tween.ease = hm::TweenEase::EaseOut;
                    if (slot == 2) {
                        tween.from = {1.0f, 0.3f, 1.0f};
                        tween.to = {1.0f, 1.0f, 1.0f};
                    } else {
                        tween.from = {1.0f, 1.0f, 1.0f};
                        tween.to = {1.2f, 0.12f, 1.2f};
                    }
                    plant.set_local_scale(tween.from);
                    tween.set_enabled(false);
                }
            }
            GameObject& mark = scene.create("Mark", &marks);
            mark.set_local_position(local + vec3(0.0f, 0.05f, 0.0f));
            mark.add<hm::MeshRenderer>(tile, art::todo(), true);
            p.patches.push_back(&patch);
        }
    }
    p.todo_marks = marks.children();
}

/// The bales of a transport level under its counter.
void build_bale_level(hm::Scene& scene, Parts& p, GameObject& level_obj, int n)
{
    const CampaignData& d = *p.data;
    const LevelSpec& spec = d.levels[static_cast<size_t>(n)];
    const FieldLayout& f = d.fields[static_cast<size_t>(campaign::mode_of(n))];
    auto& counter = level_obj.add<TransportManager>();
    p.counter = &counter;
    counter.trailers.assign(p.trailers.begin(), p.trailers.end());
    int i = 0;
    for (const glm::vec2 at : spec.bales) {
        GameObject& bale =
            prop(scene, "Bale" + std::to_string(i), art::bale(), art::painted(),
                 xz(f.center + at, 0.7f), static_cast<float>((i * 67) % 180), &level_obj, false);
        bale.set_tag("Bundles");
        if (auto* look = bale.get<hm::MeshRenderer>()) {
            look->lod_mesh = art::bale_far();
            look->lod_distance = kPlantDetailDistance;
        }
        trigger_box(bale, {1.4f, 1.4f, 1.4f});
        p.bales.push_back(&bale);
        ++i;
    }
}

/// A parked field implement's solid body.
void solid_parked(GameObject& implement)
{
    solid_box(implement.scene().create("Solid", &implement), {3.6f, 1.2f, 1.6f});
}

} // namespace

void build_levels(hm::Scene& scene, Parts& p)
{
    const CampaignData& d = *p.data;
    GameObject& levels = scene.create("LevelsParent");
    GameObject& areas = scene.create("machineAreaParent");
    GameObject& pos = scene.create("POS");
    for (int n = 0; n < kLevels; ++n) {
        const LevelSpec& spec = d.levels[static_cast<size_t>(n)];
        GameObject& level_obj = scene.create("Level" + std::to_string(n + 1), &levels);
        level_obj.set_active(false);
        // Only the level being played is filled: the others stay empty stand-ins, so entering
        // a level builds hundreds of objects, not thousands.
        if (n == p.level) {
            if (campaign::is_bale_level(n)) {
                build_bale_level(scene, p, level_obj, n);
            } else {
                build_field_level(scene, p, level_obj, n);
            }
        }
        GameObject& area = scene.create("MachineArea" + std::to_string(n + 1), &areas);
        area.set_tag("Machine");
        area.set_position(xz(spec.implement_area));
        const float yaw = glm::degrees(std::atan2(-spec.implement_area.x, -spec.implement_area.y));
        area.set_euler_angles({0.0f, yaw, 0.0f});
        trigger_box(area, {9.0f, 4.0f, 9.0f}, {0.0f, 2.0f, 0.0f});
        GameObject& parked = prop(scene, kImplementTags[static_cast<size_t>(campaign::slot_of(n))],
                                  art::implement(campaign::slot_of(n)), art::painted(),
                                  {0.0f, 0.0f, 0.0f}, 180.0f, &area, false);
        // Solid like everything standing on the farm; the area's volume reaches well beyond
        // it, so the tractor is inside long before it touches the implement.
        // A bale level's parked trailer is no goal and stays out of the bales' way.
        if (!campaign::is_bale_level(n)) {
            solid_parked(parked);
        }
        if (n == p.level && !campaign::is_bale_level(n)) {
            // Marked from afar until it is attached (attaching hides it, and its marker); a
            // bale level's trailer is on the tractor from the start, so nothing waits there.
            prop(scene, "Beacon", art::beacon(), art::painted(), {0.0f, 0.0f, 0.0f}, 0, &parked,
                 false);
            p.waiting_implement = &parked;
        }
        prop(scene, "Pad", hm::Mesh::plane(9.0f, 9.0f), art::road(), {0.0f, 0.04f, 0.0f}, 0, &area);
        area.set_active(false);

        GameObject& start = scene.create("Pos" + std::to_string(n + 1), &pos);
        start.set_local_position(xz(spec.start));
        start.set_local_euler_angles({0.0f, spec.start_yaw, 0.0f});
    }
}

} // namespace scenes::gameplay
