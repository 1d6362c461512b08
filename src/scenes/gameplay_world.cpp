// The farm: ground, fields, fences, water, the implement areas and the storage points.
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
#include "rewards/AdsScript.hpp"
#include "scenes/campaign_data.hpp"
#include "scenes/scene_parts.hpp"

namespace scenes::gameplay {

namespace ui = hm::ui;

namespace {

} // namespace

void build_world(hm::Scene& scene, Parts& p)
{
    const CampaignData& d = *p.data;
    farm_lighting(scene);

    GameObject& ground =
        prop(scene, "Ground", hm::Mesh::plane(900.0f, 900.0f, 1), art::grass(), {0.0f, 0.0f, 0.0f});
    auto& floor = ground.add<hm::BoxCollider>();
    floor.size = {900.0f, 2.0f, 900.0f};
    floor.center = {0.0f, -1.0f, 0.0f};

    GameObject& world = scene.create("Farm");
    // Roads from the yard to every field, and a yard of packed earth.
    prop(scene, "Yard", hm::Mesh::plane(110.0f, 84.0f), art::road(), {0.0f, 0.02f, 0.0f}, 0,
         &world);
    for (size_t m = 0; m < d.fields.size(); ++m) {
        const glm::vec2 c = d.fields[m].center;
        const float len = glm::length(c) - 40.0f;
        const float yaw = glm::degrees(std::atan2(c.x, c.y));
        const glm::vec2 mid = glm::normalize(c) * (len * 0.5f + 10.0f);
        prop(scene, "Road" + std::to_string(m), hm::Mesh::plane(7.0f, len), art::road(),
             xz(mid, 0.03f), yaw, &world);
    }
    // Buildings around the yard, clear of the tracks from the start points to the fields.
    solid_box(prop(scene, "Barn", art::barn(), art::painted(), {0.0f, 0.0f, -33.0f}, 90.0f, &world),
              {12.0f, 8.0f, 16.0f});
    solid_box(
        prop(scene, "Barn2", art::barn(), art::painted(), {46.0f, 0.0f, 2.0f}, -90.0f, &world),
        {12.0f, 8.0f, 16.0f});
    for (const auto& [name, at] :
         {std::pair{"Silo", glm::vec2(-46.0f, 6.0f)}, std::pair{"Silo2", glm::vec2(-45.0f, -2.0f)},
          std::pair{"Silo3", glm::vec2(44.0f, -12.0f)}}) {
        solid_box(prop(scene, name, art::silo(), art::painted(), xz(at), 0, &world),
                  {5.2f, 12.0f, 5.2f});
    }

    // Fields: soil, a fence around (open toward the yard), trees beyond the fence.
    hm::Random& rng = hm::engine().random();
    int tree = 0;
    for (size_t m = 0; m < d.fields.size(); ++m) {
        const FieldLayout& f = d.fields[m];
        GameObject& field = scene.create(std::string(kModeNames[m]) + "Field", &world);
        prop(scene, "Soil", hm::Mesh::plane(f.size.x, f.size.y), art::soil(), xz(f.center, 0.01f),
             0, &field);
        // Passes run along z: the ends leave room for the implement and the turn.
        const float hx = f.size.x * 0.5f + kFenceSide, hz = f.size.y * 0.5f + kFenceEnd;
        auto fence_side = [&](glm::vec2 offset, float length, float yaw) {
            const glm::vec2 dir = glm::normalize(offset);
            if (fence_side_open(f.center, dir)) {
                return;
            }
            GameObject& fence = prop(scene, "Fence", art::fence(length), art::painted(),
                                     xz(f.center + offset), yaw, &field);
            // A barrier: it stops the hitched implement as well as the tractor.
            solid_box(fence, {0.4f, 1.4f, length}).layer = hm::kLayerBarrier;
            // Trees stand a few metres beyond a fenced side.
            const glm::vec2 along = yaw == 0.0f ? glm::vec2(0.0f, 1.0f) : glm::vec2(1.0f, 0.0f);
            for (int t = 0; t < 5; ++t) {
                const glm::vec2 at = f.center + offset + dir * rng.range(3.5f, 7.0f) +
                                     along * rng.range(-0.45f, 0.45f) * length;
                GameObject& tree_obj = prop(scene, "Tree", art::tree(tree++ % 4), art::painted(),
                                            xz(at), rng.range(0.0f, 360.0f), &field);
                solid_box(tree_obj, {0.9f, 4.0f, 0.9f});
            }
        };
        fence_side({hx, 0.0f}, 2.0f * hz, 0.0f);
        fence_side({-hx, 0.0f}, 2.0f * hz, 0.0f);
        fence_side({0.0f, hz}, 2.0f * hx, 90.0f);
        fence_side({0.0f, -hz}, 2.0f * hx, 90.0f);
    }

    // Field areas: the crop field's trigger volume and, as child 0, its marker.
    for (size_t m = 0; m < d.fields.size(); ++m) {
        const FieldLayout& f = d.fields[m];
        GameObject& area = scene.create(f.area);
        area.set_tag("FieldArea");
        area.set_position(xz(f.center, 0.0f));
        trigger_box(area, {f.size.x, 6.0f, f.size.y}, {0.0f, 3.0f, 0.0f});
        area.add<FieldAreaProgress>();
        GameObject& marker = prop(scene, "Marker", art::marker(), art::painted(),
                                  {-f.size.x * 0.5f * 0.0f, 0.0f, 0.0f}, 0, &area, false);
        // The marker stands at the field's edge that faces the yard, where the tractor arrives.
        const glm::vec2 edge =
            -glm::normalize(f.center) * (std::min(f.size.x, f.size.y) * 0.5f - 2.0f);
        marker.set_local_position(xz(edge));
        marker.set_active(false);
        p.areas[m] = &area;

        GameObject& storage = scene.create(std::string(kModeNames[m]) + "Storage");
        storage.set_tag("StoragePoint");
        storage.set_position(xz(f.storage));
        storage.set_euler_angles({0.0f, glm::degrees(std::atan2(f.storage.x, f.storage.y)), 0.0f});
        trigger_box(storage, {9.0f, 4.0f, 7.0f}, {0.0f, 2.0f, 0.0f});
        GameObject& shed = prop(scene, "Shed", art::storage_shed(), art::painted(),
                                {0.0f, 0.0f, 0.0f}, 0, &storage);
        // A solid back wall; the front and sides stay open so the trailer can come in from
        // whichever side the bales leave it (the corner posts are too thin to stop for).
        GameObject& back = scene.create("BackWall", &shed);
        back.set_local_position({0.0f, 0.0f, -3.2f});
        solid_box(back, {8.4f, 4.0f, 0.3f});
        p.storages[m] = &storage;
    }

    // Water: the river along the south edge and the pond behind the yard.
    for (const WaterLayout& w : d.water) {
        GameObject& water = scene.create(w.name);
        water.set_tag("Water");
        water.set_position(xz(w.center, 0.05f));
        water.add<hm::MeshRenderer>(hm::Mesh::plane(w.size.x, w.size.y, 4), art::water());
        trigger_box(water, {w.size.x, 3.0f, w.size.y}, {0.0f, 0.5f, 0.0f});
        water.add<Water>().scrollSpeed = 0.05f;
        prop(scene, "Bank", hm::Mesh::plane(w.size.x + 4.0f, w.size.y + 4.0f), art::soil(),
             {0.0f, -0.03f, 0.0f}, 0, &water);
    }
}

} // namespace scenes::gameplay
