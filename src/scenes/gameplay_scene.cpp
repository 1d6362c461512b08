#include "scenes/gameplay_scene.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <tuple>

#include "frontend/Sensitivity.hpp"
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
#include "scenes/art.hpp"
#include "scenes/campaign_data.hpp"
#include "scenes/level_hud.hpp"
#include "scenes/scene_parts.hpp"

namespace scenes {

namespace {

using glm::vec3;
using hm::Color;
using hm::GameObject;
namespace ui = hm::ui;

constexpr int kTractors = 4;
constexpr int kLevels = 25;
const std::array<const char*, 5> kImplementTags = {"Plougher", "Seeder", "Sprayer", "Harvester",
                                                   "Trailer"};
const std::array<const char*, 5> kModeNames = {"Wheat", "Sunflower", "Corn", "Rice", "Cotton"};
/// Where the implement hangs behind the tractor's centre, per slot (the trailer further back).
constexpr float kImplementZ = -3.6f;
constexpr float kTrailerZ = -5.8f;
/// The fence ring beyond the soil: a little on the sides, room for the turns at the ends.
constexpr float kFenceSide = 3.0f;
constexpr float kFenceEnd = 16.0f;
/// The tractor's mark on the minimap and in its legend.
constexpr Color kYouColor = Color(0.3f, 0.85f, 1.0f, 1.0f);
/// Worked patches on the minimap: filled green squares (to do: hollow white ones), the same in
/// every crop mode so a white crop colour never looks like work to do.
constexpr Color kDoneColor = Color(0.35f, 0.75f, 0.3f, 1.0f);

vec3 xz(glm::vec2 p, float y = 0.0f)
{
    return {p.x, y, p.y};
}

/// A solid, static volume the tractor cannot drive through (no rigidbody: it never moves).
void solid_box(GameObject& o, vec3 size)
{
    auto& c = o.add<hm::BoxCollider>();
    c.size = size;
    c.center = {0.0f, size.y * 0.5f, 0.0f};
    c.is_trigger = false;
}

hm::BoxCollider& trigger_box(GameObject& o, vec3 size, vec3 center = vec3(0.0f))
{
    auto& c = o.add<hm::BoxCollider>();
    c.size = size;
    c.center = center;
    c.is_trigger = true;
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
    RunRecord* record = nullptr;
    Minimap* minimap = nullptr;
};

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
        const glm::vec2 to_yard = -glm::normalize(f.center);
        auto fence_side = [&](glm::vec2 offset, float length, float yaw) {
            const glm::vec2 dir = glm::normalize(offset);
            if (glm::dot(dir, to_yard) > 0.7f) {
                return;
            }
            GameObject& fence = prop(scene, "Fence", art::fence(length), art::painted(),
                                     xz(f.center + offset), yaw, &field);
            solid_box(fence, {0.4f, 1.4f, length});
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
        prop(scene, "Shed", art::storage_shed(), art::painted(), {0.0f, 0.0f, 0.0f}, 0, &storage);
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

/// The patches of a field level under its manager, and the hatched overlay of work to do.
void build_field_level(hm::Scene& scene, Parts& p, GameObject& level_obj, int n)
{
    const CampaignData& d = *p.data;
    const LevelSpec& spec = d.levels[static_cast<size_t>(n)];
    const FieldLayout& f = d.fields[static_cast<size_t>(n / 5)];
    const int slot = n % 5;
    const float ps = d.patch_size;
    GameObject& manager_obj = scene.create("Manager", &level_obj);
    manager_obj.set_position(xz(f.center));
    auto& manager = manager_obj.add<Manager>();
    manager.SeederMat = art::seeded(n / 5);
    manager.pBar = p.pbar;

    auto todo = std::make_shared<hm::Mesh>();
    auto tile = hm::Mesh::plane(ps * 0.94f, ps * 0.94f);
    const auto worked_mesh = hm::Mesh::plane(ps, ps);
    const auto worked_mat = art::worked(slot, n / 5);
    const auto crop_mesh = art::crop(n / 5);
    const float x0 = -0.5f * ps * static_cast<float>(spec.cols - 1);
    const float z0 = -0.5f * ps * static_cast<float>(spec.rows - 1);
    for (int r = 0; r < spec.rows; ++r) {
        for (int c = 0; c < spec.cols; ++c) {
            const vec3 local{x0 + ps * static_cast<float>(c), 0.0f,
                             z0 + ps * static_cast<float>(r)};
            GameObject& patch = scene.create("Patch", &manager_obj);
            patch.set_local_position(local);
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
            todo->append(*tile, glm::translate(glm::mat4(1.0f), local + vec3(0.0f, 0.02f, 0.0f)));
            p.patches.push_back(&patch);
        }
    }
    GameObject& overlay = scene.create("ToDo", &level_obj);
    overlay.set_position(xz(f.center));
    overlay.add<hm::MeshRenderer>(todo, art::todo(), true);
}

/// The bales of a transport level under its counter.
void build_bale_level(hm::Scene& scene, Parts& p, GameObject& level_obj, int n)
{
    const CampaignData& d = *p.data;
    const LevelSpec& spec = d.levels[static_cast<size_t>(n)];
    const FieldLayout& f = d.fields[static_cast<size_t>(n / 5)];
    auto& counter = level_obj.add<TransportManager>();
    counter.trailers.assign(p.trailers.begin(), p.trailers.end());
    int i = 0;
    for (const glm::vec2 at : spec.bales) {
        GameObject& bale =
            prop(scene, "Bale" + std::to_string(i), art::bale(), art::painted(),
                 xz(f.center + at, 0.7f), static_cast<float>((i * 67) % 180), &level_obj, false);
        bale.set_tag("Bundles");
        trigger_box(bale, {1.4f, 1.4f, 1.4f});
        p.bales.push_back(&bale);
        ++i;
    }
}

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
            if (n % 5 == 4) {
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
        prop(scene, kImplementTags[static_cast<size_t>(n % 5)], art::implement(n % 5),
             art::painted(), {0.0f, 0.0f, 0.0f}, 180.0f, &area, false);
        prop(scene, "Pad", hm::Mesh::plane(9.0f, 9.0f), art::road(), {0.0f, 0.04f, 0.0f}, 0, &area);
        area.set_active(false);

        GameObject& start = scene.create("Pos" + std::to_string(n + 1), &pos);
        start.set_local_position(xz(spec.start));
        start.set_local_euler_angles({0.0f, spec.start_yaw, 0.0f});
    }
}

GameObject& effect(hm::Scene& scene, GameObject& parent, const char* name, vec3 at,
                   hm::ParticlePreset preset)
{
    GameObject& o = scene.create(name, &parent);
    o.set_local_position(at);
    o.add<hm::ParticleSystem>(preset);
    o.set_active(false);
    return o;
}

void build_tractors(hm::Scene& scene, Parts& p)
{
    for (int v = 0; v < kTractors; ++v) {
        const auto spec = hm::VehicleSpec::campaign(v);
        const float s = 1.0f + 0.12f * static_cast<float>(v);
        GameObject& t = scene.create("Tractor" + std::to_string(v + 1));
        t.set_tag("Player");
        t.set_position({static_cast<float>(v) * 6.0f - 9.0f, 1.4f, -4.0f});
        auto& body = t.add<hm::Rigidbody>();
        body.mass = spec.mass;
        auto& hull = t.add<hm::BoxCollider>();
        hull.size = spec.body_size;
        hull.center = {0.0f, 0.2f, 0.0f};
        t.add<hm::CameraConfig>();
        auto& drive = t.add<hm::VehicleController>(spec);
        auto& engine = t.add<hm::AudioSource>();
        engine.clip = hm::clips::get("engine");
        engine.loop = true;
        engine.volume = 0.35f;
        engine.play_on_awake = true;
        drive.engine_sound = &engine;

        prop(scene, "Body", art::tractor_body(v), art::painted(), {0.0f, -0.75f * s, 0.0f}, 0, &t,
             false);
        const float rear = spec.wheel_radius, front = spec.front_wheel_radius;
        const float half_track = spec.track_width * 0.5f + 0.15f;
        const float half_base = spec.wheel_base * 0.5f;
        for (int w = 0; w < 4; ++w) {
            const bool is_front = w < 2;
            const float r = is_front ? front : rear;
            const vec3 at{(w % 2 ? 1.0f : -1.0f) * half_track, -0.75f * s + r - 0.05f,
                          is_front ? half_base + 0.4f : -half_base + 0.4f};
            prop(scene, "Wheel" + std::to_string(w), art::wheel(r, is_front ? 0.3f : 0.5f * s),
                 art::painted(), at, 0, &t, false);
        }

        auto& erm = t.add<EnableRespectiveMachine>();
        GameObject& hitch = prop(scene, "TrollyConnector", art::hitch(), art::painted(),
                                 {0.0f, -0.5f, -spec.body_size.z * 0.5f - 0.4f}, 0, &t, false);
        hitch.set_active(false);
        erm.trolly_connector = &hitch;
        for (int slot = 0; slot < 5; ++slot) {
            const bool trailer = slot == 4;
            GameObject& m =
                prop(scene, kImplementTags[static_cast<size_t>(slot)], art::implement(slot),
                     art::painted(), {0.0f, -0.75f * s, trailer ? kTrailerZ * s : kImplementZ * s},
                     0, &t, false);
            m.set_tag(kImplementTags[static_cast<size_t>(slot)]);
            if (!trailer) {
                // The working volume: what touches the patches.
                trigger_box(m, {3.6f, 1.6f, 1.4f}, {0.0f, 0.1f, 0.0f});
            }
            switch (slot) {
            case 0:
            case 3:
                for (int k = 0; k < 3; ++k) {
                    effect(scene, m, "Dust", {-1.2f + 1.2f * static_cast<float>(k), 0.2f, -0.6f},
                           hm::ParticlePreset::Dust);
                }
                break;
            case 2:
                for (int k = 0; k < 8; ++k) {
                    effect(scene, m, "Spray", {-1.9f + 0.54f * static_cast<float>(k), 0.5f, -0.8f},
                           hm::ParticlePreset::Spray);
                }
                break;
            case 4:
                // One group of bale slots per crop mode, two rows of bales on the bed.
                for (int mode = 0; mode < 5; ++mode) {
                    GameObject& group =
                        scene.create(std::string(kModeNames[static_cast<size_t>(mode)]), &m);
                    for (int k = 0; k < 24; ++k) {
                        const int layer = k / 8, in_layer = k % 8;
                        const vec3 at{in_layer % 2 ? 0.6f : -0.6f,
                                      1.75f + 1.3f * static_cast<float>(layer),
                                      -1.7f + 1.15f * static_cast<float>(in_layer / 2)};
                        GameObject& slot_bale = prop(scene, "Slot" + std::to_string(k), art::bale(),
                                                     art::painted(), at, 90.0f, &group, false);
                        slot_bale.set_local_scale(vec3(0.8f));
                        slot_bale.set_active(false);
                    }
                }
                p.trailers[static_cast<size_t>(v)] = &m;
                break;
            default:
                break;
            }
            m.set_active(false);
            erm.Machines.push_back(&m);
            p.machines[static_cast<size_t>(v)][static_cast<size_t>(slot)] = &m;
        }
        t.set_active(false);
        p.tractors[static_cast<size_t>(v)] = &t;
    }
}

/// The tractor of this run: the one of the saved vehicle, as the controller places it.
EnableRespectiveMachine* active_machine(const std::array<GameObject*, kTractors>& tractors)
{
    for (GameObject* t : tractors) {
        if (t && t->active_in_hierarchy()) {
            return t->get<EnableRespectiveMachine>();
        }
    }
    return nullptr;
}

void build_ui(hm::Scene& scene, Parts& p, UIScript& ctl)
{
    GameObject& canvas = ui::canvas(scene, "Canvas");
    p.canvas = &canvas;
    GameObject& hud = ui::panel(canvas, "HUD");
    p.hud = &hud;

    // Field progress, shown by the field area volumes.
    GameObject& bar = ui::panel(hud, "ProgressBar", ui::top(0, -24, 720, 60), palette::kPanel);
    ui::text(bar, "Label", "FIELD", 30, ui::left(16, 0, 120, 50), hm::TextAnchor::MiddleLeft);
    ui::panel(bar, "Track", ui::right(-14, 0, 560, 30), Color(0.2f, 0.2f, 0.2f, 1.0f));
    p.pbar = &ui::fill_bar(bar, "Fill", ui::right(-14, 0, 560, 30), art::mode_color(p.mode), 0.0f);
    bar.set_active(false);

    // Pause and camera.
    ctl.btn_pause = &game_button(
        hud, "BtnPause", "II", ui::top_right(-24, -24, 110, 110), [&ctl] { ctl.Btn_Paused(); },
        palette::kGrey, 52);
    GameObject& cam_btn = game_button(
        hud, "BtnCamera", "CAM", ui::top_right(-150, -24, 130, 110),
        [chase = p.chase] { chase->cycle_mode(); }, palette::kGrey, 34);

    // Attach and detach, shown inside the implement area.
    p.btn_attach = &game_button(
        hud, "BtnAttach", "ATTACH", ui::bottom_right(-40, 300, 280, 110),
        [tractors = p.tractors] {
            if (auto* m = active_machine(tractors)) {
                m->EnableMachineWithPanel();
            }
        },
        palette::kOrange);
    p.btn_detach = &game_button(
        hud, "BtnDetach", "DETACH", ui::bottom_right(-40, 430, 280, 110),
        [tractors = p.tractors] {
            if (auto* m = active_machine(tractors)) {
                m->DisableMachineWithPanel();
            }
        },
        palette::kRed);
    p.btn_attach->set_active(false);
    p.btn_detach->set_active(false);

    // Raise and lower panels, one per field implement.
    for (int slot = 0; slot < 4; ++slot) {
        GameObject& panel =
            ui::panel(hud, std::string(kImplementTags[static_cast<size_t>(slot)]) + "Panel",
                      ui::bottom_right(-40, 170, 280, 110));
        auto& ctl_updown = panel.add<BtnsController>();
        GameObject& up = game_button(
            panel, "BtnUp", "RAISE", ui::fill(), [&ctl_updown] { ctl_updown.MachineUpDown(); },
            palette::kGrey);
        GameObject& down = game_button(
            panel, "BtnDown", "LOWER", ui::fill(), [&ctl_updown] { ctl_updown.MachineUpDown(); },
            palette::kGreen);
        ctl_updown.btnUp = &up;
        ctl_updown.btnDown = &down;
        ctl_updown.machineDownStatus = false; // raised: the lower button is shown
        up.set_active(false);
        for (int v = 0; v < kTractors; ++v) {
            ctl_updown.machines.push_back(
                p.machines[static_cast<size_t>(v)][static_cast<size_t>(slot)]);
        }
        panel.set_active(false);
        p.btns_panels[static_cast<size_t>(slot)] = &panel;
        p.btns_controllers[static_cast<size_t>(slot)] = &ctl_updown;
    }

    // Speed and the minimap.
    // The number and its unit side by side, so neither wraps.
    GameObject& gauge =
        ui::panel(hud, "Speedometer", ui::bottom_left(30, 30, 280, 110), palette::kPanel);
    hm::Text& speed =
        ui::text(gauge, "Speed", "0", 60, ui::left(10, 0, 150, 100), hm::TextAnchor::MiddleRight);
    speed.style = hm::FontStyle::Bold;
    ui::text(gauge, "Unit", "km/h", 34, ui::right(-10, -6, 100, 60), hm::TextAnchor::MiddleLeft);
    GameObject& map =
        ui::panel(hud, "Minimap", ui::top_left(24, -24, 300, 300), Color(0.2f, 0.35f, 0.2f, 0.85f));
    // The legend: the same marks as the map, shape as well as colour.
    GameObject& legend = ui::panel(hud, "MinimapLegend", ui::top_left(24, -330, 300, 74),
                                   Color(0.1f, 0.15f, 0.1f, 0.85f));
    auto legend_entry = [&legend](float x, float y, const std::shared_ptr<hm::Texture>& mark,
                                  Color color, float mark_size, const char* label) {
        hm::Image& icon =
            ui::image(legend, std::string("Mark") + label,
                      ui::top_left(x + (18.0f - mark_size) * 0.5f, y - (18.0f - mark_size) * 0.5f,
                                   mark_size, mark_size),
                      color);
        icon.sprite = mark;
        ui::text(legend, label, label, 22, ui::top_left(x + 24.0f, y + 6.0f, 110, 30),
                 hm::TextAnchor::MiddleLeft);
    };
    legend_entry(10, -10, art::hollow_square(), Color::white(), 18, "TO DO");
    legend_entry(160, -10, art::filled_square(), kDoneColor, 13, "DONE");
    legend_entry(10, -44, art::filled_square(), kYouColor, 18, "YOU");
    legend_entry(160, -44, art::filled_square(), palette::kRed, 18, "GOAL");

    // The objective, typed letter by letter.
    GameObject& objective = dialog(canvas, "Objective", "YOUR JOB", 1100, 560);
    GameObject& card = *objective.child(0);
    ctl.objText =
        &ui::text(card, "ObjText", "", 42, ui::center(0, 20, 980, 280), hm::TextAnchor::UpperLeft);
    ctl.btn_okay =
        &game_button(card, "BtnOk", "OK", ui::bottom(0, 40, 300, 110), [&ctl] { ctl.BtnOk(); });
    ctl.objective = &objective;
    objective.set_active(false);

    // Pause dialog: the ways on, the level's sound and music bars, the HUD's size and the
    // placing of the driving controls.
    GameObject& pause = dialog(canvas, "DiaPause", "PAUSED", 1000, 940);
    GameObject& pc = *pause.child(0);
    game_button(pc, "BtnResume", "RESUME", ui::top(-220, -140, 420, 100),
                [&ctl] { ctl.Btn_Resume(); });
    game_button(
        pc, "BtnRestart", "RESTART", ui::top(220, -140, 420, 100), [&ctl] { ctl.Btn_Restart(); },
        palette::kOrange);
    game_button(
        pc, "BtnLevels", "LEVELS", ui::top(-220, -255, 420, 100), [&ctl] { ctl.BtnLevels(); },
        palette::kGrey);
    game_button(
        pc, "BtnMainMenu", "MAIN MENU", ui::top(220, -255, 420, 100),
        [&ctl] { ctl.Btn_MainMenu(); }, palette::kGrey);
    auto& levels_ctl = pc.add<Sensitivity>();
    for (int row = 0; row < 2; ++row) {
        const float y = -385.0f - 100.0f * static_cast<float>(row);
        const char* name = row == 0 ? "Sound" : "Music";
        GameObject& line = ui::panel(pc, name, ui::top(0, y, 860, 80));
        ui::text(line, "Label", row == 0 ? "SOUND" : "MUSIC", 34, ui::left(0, 0, 240, 80),
                 hm::TextAnchor::MiddleLeft);
        game_button(line, "Dec", "-", ui::left(250, 0, 80, 80),
                    row == 0 ? std::function<void()>([&levels_ctl] { levels_ctl.DecSound(); })
                             : std::function<void()>([&levels_ctl] { levels_ctl.DecMusic(); }),
                    palette::kGrey);
        ui::panel(line, "Track", ui::left(350, 0, 410, 36), Color(0.2f, 0.2f, 0.2f, 1.0f));
        hm::Image& fill =
            ui::fill_bar(line, "Bar", ui::left(350, 0, 410, 36), palette::kGold, 1.0f);
        game_button(line, "Inc", "+", ui::right(0, 0, 80, 80),
                    row == 0 ? std::function<void()>([&levels_ctl] { levels_ctl.IncSound(); })
                             : std::function<void()>([&levels_ctl] { levels_ctl.IncMusic(); }),
                    palette::kGrey);
        (row == 0 ? levels_ctl.soundB : levels_ctl.musicB) = &fill;
    }
    auto& layout = hud.add<HudLayout>();
    GameObject& size_line = ui::panel(pc, "HudSize", ui::top(0, -595, 860, 80));
    ui::text(size_line, "Label", "HUD SIZE", 34, ui::left(0, 0, 240, 80),
             hm::TextAnchor::MiddleLeft);
    const std::array<const char*, 3> size_names = {"SMALL", "NORMAL", "LARGE"};
    for (int k = 0; k < 3; ++k) {
        GameObject& b = game_button(
            size_line, std::string("Btn") + size_names[static_cast<size_t>(k)],
            size_names[static_cast<size_t>(k)],
            ui::left(250.0f + 205.0f * static_cast<float>(k), 0, 195, 80),
            [&layout, k] { layout.set_scale(k); }, palette::kGrey, 30);
        layout.scale_buttons.push_back(b.get<hm::Button>());
    }
    game_button(
        pc, "BtnMoveControls", "MOVE CONTROLS", ui::top(0, -715, 860, 100),
        [&layout] { layout.begin_move(); }, palette::kGrey);
    layout.pause_dialog = &pause;

    ctl.dia_pause = &pause;
    pause.set_active(false);

    // Success: coins, the record of the run with a picture of the field, and the ways on.
    GameObject& success = dialog(canvas, "DiaSuccess", "FIELD DONE!", 1500, 900);
    GameObject& sc = *success.child(0);
    ui::text(sc, "CoinsLabel", "COINS EARNED", 36, ui::top(-250, -120, 600, 60));
    ctl.scoreText = &ui::text(sc, "ScoreText", "0", 80, ui::top(-250, -190, 600, 100),
                              hm::TextAnchor::MiddleCenter, palette::kGold);
    ctl.scoreText->style = hm::FontStyle::Bold;
    hm::Text& summary = ui::text(sc, "Summary", "", 30, ui::top(-250, -310, 860, 120));
    for (int s = 1; s <= 5; ++s) {
        game_button(
            sc, "Star" + std::to_string(s), "*",
            ui::top(-490.0f + 120.0f * static_cast<float>(s - 1), -450, 100, 90),
            [&ctl, s] { ctl.Stars(s); }, palette::kGold, 48);
    }
    p.picture = &ui::panel(sc, "FieldPicture", ui::top_right(-50, -130, 440, 440),
                           Color(0.12f, 0.18f, 0.12f, 1.0f));
    ui::text(sc, "PictureKey", "filled: worked   hatched: missed", 24,
             ui::top_right(-50, -575, 440, 40));
    game_button(sc, "BtnNext", "NEXT", ui::bottom(-530, 50, 260, 110), [&ctl] { ctl.Btn_Next(); });
    game_button(
        sc, "BtnRestart", "REPLAY", ui::bottom(-250, 50, 260, 110), [&ctl] { ctl.Btn_Restart(); },
        palette::kOrange);
    game_button(
        sc, "BtnGarage", "GARAGE", ui::bottom(30, 50, 260, 110), [&ctl] { ctl.VehicleSelection(); },
        palette::kGrey);
    game_button(
        sc, "BtnMainMenu", "MENU", ui::top_right(-20, -20, 160, 80), [&ctl] { ctl.Btn_MainMenu(); },
        palette::kGrey, 30);
    ctl.dia_success = &success;
    success.set_active(false);

    GameObject& failed = dialog(canvas, "DiaFailed", "YOU DROVE INTO THE WATER", 1100, 560,
                                Color(0.25f, 0.08f, 0.06f, 0.92f));
    GameObject& fc = *failed.child(0);
    ui::text(fc, "Hint", "Tractors do not swim. Try again!", 40, ui::center(0, 40, 900, 100));
    game_button(
        fc, "BtnRestart", "TRY AGAIN", ui::bottom(-300, 50, 280, 110),
        [&ctl] { ctl.Btn_Restart(); }, palette::kOrange);
    game_button(
        fc, "BtnLevels", "LEVELS", ui::bottom(0, 50, 280, 110), [&ctl] { ctl.BtnLevels(); },
        palette::kGrey);
    game_button(
        fc, "BtnMainMenu", "MENU", ui::bottom(300, 50, 280, 110), [&ctl] { ctl.Btn_MainMenu(); },
        palette::kGrey);
    ctl.dia_failed = &failed;
    failed.set_active(false);

    GameObject& note = dialog(canvas, "DiaNote", "NOTE", 900, 420);
    ui::text(*note.child(0), "Text", "Lower the implement to work the field.", 38,
             ui::center(0, 20, 800, 120));
    game_button(*note.child(0), "BtnOk", "OK", ui::bottom(0, 40, 240, 100),
                [&ctl] { ctl.Note_OK(); });
    ctl.dia_note = &note;
    note.set_active(false);

    GameObject& loading =
        ui::panel(canvas, "LoadingScreen", ui::fill(), Color(0.1f, 0.16f, 0.1f, 1.0f));
    ui::text(loading, "Title", "LOADING", 72, ui::center(0, 80, 900, 120)).style =
        hm::FontStyle::Bold;
    ctl.loadingBar = &ui::slider(loading, "LoadingBar", ui::center(0, -60, 1000, 40));
    ctl.loadingScreenBG = &loading;

    // The record of the run, the speedometer and the minimap (the level's patches and bales
    // are added once they exist).
    auto& record = hud.add<RunRecord>();
    record.tractors.assign(p.tractors.begin(), p.tractors.end());
    record.speed_text = &speed;
    record.summary_text = &summary;
    record.success_dialog = &success;
    record.worked_color = art::mode_color(p.mode);
    record.patch_size = p.data->patch_size;
    p.record = &record;
    auto& minimap = map.add<Minimap>();
    minimap.tractors.assign(p.tractors.begin(), p.tractors.end());
    minimap.destination_of = p.arrow;
    p.minimap = &minimap;

    // Driving by mouse or touch: a pad (steer sideways, gas up, reverse down) and a brake.
    GameObject& pad = ui::panel(hud, "DrivePad", ui::bottom_left(30, 170, 300, 300),
                                Color(0.1f, 0.1f, 0.1f, 0.35f));
    ui::panel(pad, "Across", ui::center(0, 0, 280, 6), Color(1.0f, 1.0f, 1.0f, 0.35f))
        .get<hm::Image>()
        ->raycast_target = false;
    ui::panel(pad, "Along", ui::center(0, 0, 6, 280), Color(1.0f, 1.0f, 1.0f, 0.35f))
        .get<hm::Image>()
        ->raycast_target = false;
    for (const auto& [label, x, y] :
         {std::tuple{"GAS", 0.0f, 115.0f}, std::tuple{"REV", 0.0f, -115.0f},
          std::tuple{"<", -115.0f, 0.0f}, std::tuple{">", 115.0f, 0.0f}}) {
        ui::text(pad, std::string("Hint") + label, label, 30, ui::center(x, y, 80, 50))
            .raycast_target = false;
    }
    GameObject& brake = ui::panel(hud, "BtnBrake", ui::bottom_left(350, 30, 170, 110),
                                  Color(0.6f, 0.15f, 0.1f, 0.6f));
    ui::text(brake, "Label", "BRAKE", 34, ui::fill()).raycast_target = false;
    auto& touch = hud.add<TouchDrive>();
    touch.pad = &pad;
    touch.brake = &brake;

    // Placing the controls: the game stays paused under a banner until DONE.
    GameObject& banner = ui::panel(canvas, "MoveControls", ui::top(0, -140, 1000, 120),
                                   Color(0.1f, 0.1f, 0.1f, 0.85f));
    ui::text(banner, "Text", "DRAG THE CONTROLS WHERE YOU WANT THEM", 32, ui::left(30, 0, 700, 100),
             hm::TextAnchor::MiddleLeft);
    auto* layout_ptr = hud.get<HudLayout>();
    game_button(banner, "BtnDone", "DONE", ui::right(-20, 0, 220, 90),
                [layout_ptr] { layout_ptr->end_move(); });
    banner.set_active(false);
    layout_ptr->touch = &touch;
    layout_ptr->move_banner = &banner;
    layout_ptr->hud = &hud;

    // Keys for the on-screen buttons.
    auto& keys = hud.add<HudKeys>();
    keys.camera = p.chase;
    keys.bindings.push_back({hm::Key::E, {p.btn_attach}});
    keys.bindings.push_back({hm::Key::Q, {p.btn_detach}});
    KeyBinding updown{hm::Key::F, {}};
    for (auto* c : p.btns_controllers) {
        updown.buttons.push_back(c->btnDown);
        updown.buttons.push_back(c->btnUp);
    }
    keys.bindings.push_back(updown);
    keys.bindings.push_back({hm::Key::P, {ctl.btn_pause}});
    keys.bindings.push_back({hm::Key::Escape, {ctl.btn_pause}});
    keys.bindings.push_back({hm::Key::Enter, {ctl.btn_okay}});
    (void)cam_btn;
}

/// The minimap's marks, the success picture and the overlap count learn the level's patches
/// and bales once they exist.
void wire_level_hud(Parts& p)
{
    const LevelSpec& spec = p.data->levels[static_cast<size_t>(p.level)];
    const FieldLayout& field = p.data->fields[static_cast<size_t>(p.mode)];
    Minimap& map = *p.minimap;
    map.patches = p.patches;
    map.bales = p.bales;
    // Zoomed to the level: its patches or bales, the implement area and (bale levels) the
    // storage point.
    glm::vec2 lo{1e9f}, hi{-1e9f};
    auto take = [&lo, &hi](glm::vec2 q) {
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    };
    for (const GameObject* o : p.patches) {
        take({o->position().x, o->position().z});
    }
    for (const GameObject* o : p.bales) {
        take({o->position().x, o->position().z});
    }
    take(spec.implement_area);
    if (p.slot == 4) {
        take(field.storage);
    }
    map.world_center = (lo + hi) * 0.5f;
    map.world_size = std::max(hi.x - lo.x, hi.y - lo.y) + 24.0f;
    map.dot_size = std::clamp(map.map_size / map.world_size * p.data->patch_size, 4.0f, 16.0f);
    GameObject& map_obj = map.go();
    // The field's soil under the marks.
    {
        const glm::vec2 a = map.to_map(xz(field.center - field.size * 0.5f));
        const glm::vec2 b = map.to_map(xz(field.center + field.size * 0.5f));
        ui::image(map_obj, "Soil", ui::bottom_left(a.x, a.y, b.x - a.x, b.y - a.y),
                  Color(0.36f, 0.26f, 0.18f, 1.0f))
            .raycast_target = false;
    }
    for (size_t i = 0; i < p.patches.size() + p.bales.size(); ++i) {
        hm::Image& dot = ui::image(
            map_obj, "Todo", ui::bottom_left(0, 0, map.dot_size, map.dot_size), map.todo_color);
        dot.sprite = art::hollow_square();
        dot.raycast_target = false;
        map.patch_dots.push_back(&dot);
    }
    // The tractor and the target come last: drawn over the patch marks.
    map.done_color = kDoneColor;
    map.target_dot = ui::image(map_obj, "Target", ui::bottom_left(0, 0, 18, 18), palette::kRed)
                         .go()
                         .get<hm::RectTransform>();
    map.tractor_dot = ui::image(map_obj, "Tractor", ui::bottom_left(0, 0, 20, 20), kYouColor)
                          .go()
                          .get<hm::RectTransform>();

    RunRecord& record = *p.record;
    record.patches = p.patches;
    if (p.slot < 4) {
        for (int v = 0; v < kTractors; ++v) {
            record.implements.push_back(
                p.machines[static_cast<size_t>(v)][static_cast<size_t>(p.slot)]);
        }
        record.updown = p.btns_controllers[static_cast<size_t>(p.slot)];
    }
    // The picture: one cell per patch, rows from the near end at the bottom.
    if (p.picture && !p.patches.empty()) {
        const float cell = std::min(440.0f / static_cast<float>(spec.cols),
                                    440.0f / static_cast<float>(spec.rows));
        const float w = cell * static_cast<float>(spec.cols),
                    h = cell * static_cast<float>(spec.rows);
        for (size_t i = 0; i < p.patches.size(); ++i) {
            const int c = static_cast<int>(i) % spec.cols, r = static_cast<int>(i) / spec.cols;
            const float x = (440.0f - w) * 0.5f + cell * static_cast<float>(c);
            const float y = (440.0f - h) * 0.5f + cell * static_cast<float>(r);
            hm::Image& img =
                ui::image(*p.picture, "Cell", ui::bottom_left(x, y, cell * 0.9f, cell * 0.9f),
                          record.todo_color);
            img.sprite = art::todo_texture();
            img.raycast_target = false;
            record.picture.push_back(&img);
        }
    } else if (p.picture) {
        p.picture->set_active(false);
        if (GameObject* key = p.picture->parent()->find_child("PictureKey")) {
            key->set_active(false);
        }
    }
}

} // namespace

void build_gameplay(hm::Scene& scene)
{
    Parts p;
    p.data = &campaign();
    p.level = std::clamp(General::CurrentLevel, 0, kLevels - 1);
    p.mode = p.level / 5;
    p.slot = p.level % 5;

    build_world(scene, p);

    // Sounds the controller and the buttons find by name.
    sound(scene, "ClickSound", "click");
    sound(scene, "SuccessSOUND", "success");
    sound(scene, "FailSOUND", "failure");
    sound(scene, "MachineAttach", "clunk");
    auto& music = sound(scene, "AudioSource", "level_music", true, true, 0.5f);
    music.set_enabled(false); // the music starts when the player presses OK

    GameObject& ads = scene.create("AdsScript");
    ads.add<AdsScript>();

    // The camera follows the saved tractor.
    GameObject& cam = scene.create("Main Camera");
    cam.set_tag("MainCamera");
    cam.set_position({0.0f, 8.0f, -14.0f});
    auto& camera = cam.add<hm::Camera>();
    camera.field_of_view = 55.0f;
    camera.far_clip = 600.0f;
    auto& chase = cam.add<hm::ChaseCamera>();
    p.chase = &chase;

    build_tractors(scene, p);
    chase.tractorArr.assign(p.tractors.begin(), p.tractors.end());

    // The guidance arrow over the tractor, and its ten destinations.
    GameObject& arrow =
        prop(scene, "Arrow", art::arrow(), art::painted(), {0.0f, 5.0f, 0.0f}, 0, nullptr, false);
    arrow.set_local_scale(vec3(1.6f));
    auto& direction = arrow.add<DirectionArrow>();
    direction.targetsAreas.assign(p.areas.begin(), p.areas.end());
    direction.targetsAreas.insert(direction.targetsAreas.end(), p.storages.begin(),
                                  p.storages.end());
    auto& hover = arrow.add<HoverAbove>();
    hover.tractors.assign(p.tractors.begin(), p.tractors.end());
    hover.height = 3.2f; // inside the chase camera's view, just over the cab
    p.arrow = &arrow;

    // The controller comes before the levels so the HUD it drives exists when they are wired.
    GameObject& controller_obj = scene.create("UIScript");
    auto& tick = controller_obj.add<hm::AudioSource>();
    tick.clip = hm::clips::get("type");
    tick.play_on_awake = false;
    tick.volume = 0.5f;
    auto& ctl = controller_obj.add<UIScript>();
    ctl.letterPause = p.data->letter_pause;

    build_ui(scene, p, ctl);
    build_levels(scene, p);
    wire_level_hud(p);

    ctl.machineAreaParent = scene.find_any("machineAreaParent");
    ctl.LevelsParent = scene.find_any("LevelsParent");
    for (GameObject* pos : scene.find_any("POS")->children()) {
        ctl.POS.push_back(pos);
    }
    ctl.tractorArr.assign(p.tractors.begin(), p.tractors.end());
    for (const LevelSpec& l : p.data->levels) {
        ctl.objTextArray.push_back(l.objective);
        ctl.scoreArray.push_back(l.score);
    }
    for (int v = 0; v < kTractors; ++v) {
        auto* erm = p.tractors[static_cast<size_t>(v)]->get<EnableRespectiveMachine>();
        erm->btnAttach = p.btn_attach;
        erm->btnDetach = p.btn_detach;
        erm->BtnsPanel.assign(p.btns_panels.begin(), p.btns_panels.end());
    }
}

} // namespace scenes
