// The four tractors with their implements, trailers and effects.
#include "scenes/gameplay_parts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <tuple>

#include "art/art.hpp"
#include "art/sounds.hpp"
#include "frontend/Sensitivity.hpp"
#include "hud/hover_above.hpp"
#include "hud/hud_keys.hpp"
#include "hud/hud_layout.hpp"
#include "hud/minimap.hpp"
#include "hud/run_record.hpp"
#include "hud/touch_drive.hpp"
#include "hud/water_sink.hpp"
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

/// Where the implement hangs behind the tractor's centre, per slot (the trailer further back).
constexpr float kImplementZ = -3.6f;
constexpr float kTrailerZ = -5.8f;

// The effect is created switched off, so nothing is emitted until other code activates the
// returned object. The position is local to the parent, so the effect travels with it.
GameObject& effect(hm::Scene& scene, GameObject& parent, const char* name, vec3 at,
                   hm::ParticlePreset preset)
{
    GameObject& o = scene.create(name, &parent);
    o.set_local_position(at);
    o.add<hm::ParticleSystem>(preset);
    o.set_active(false);
    return o;
}

} // namespace

// Fills p.tractors, p.machines and p.trailers, and leaves each tractor inactive. It has to run
// before build_levels, because a bale level copies p.trailers into its counter and would otherwise
// get null pointers.
void build_tractors(hm::Scene& scene, Parts& p)
{
    for (int v = 0; v < kTractors; ++v) {
        const hm::VehicleSpec& spec = tractor_physics(v);
        // The size factor grows with the tractor's index: 1.0, 1.12, 1.24, 1.36. It scales the
        // drawn parts and the hitch distances, so the last tractor's trailer hangs at -5.8 * 1.36
        // = -7.888. The hull, mass and wheel radii come from the spec instead and must fit this
        // factor.
        const float s = 1.0f + 0.12f * static_cast<float>(v);
        GameObject& t = scene.create("Tractor" + std::to_string(v + 1));
        t.set_tag("Player");
        // The tractors stand in a row 6 units apart, at x = -9, -3, 3 and 9, so their hulls start
        // out separate.
        t.set_position({static_cast<float>(v) * 6.0f - 9.0f, 1.4f, -4.0f});
        auto& body = t.add<hm::Rigidbody>();
        body.mass = spec.mass;
        auto& hull = t.add<hm::BoxCollider>();
        hull.size = spec.body_size;
        hull.center = {0.0f, 0.2f, 0.0f};
        t.add<hm::CameraConfig>();
        auto& drive = t.add<hm::VehicleController>(spec);
        auto& engine = t.add<hm::AudioSource>();
        engine.clip = art::sound("engine");
        engine.loop = true;
        engine.volume = 0.35f;
        engine.play_on_enable = true;
        drive.engine_sound = &engine;

        prop(scene, "Body", art::tractor_body(v, tractor_wheels(v)), art::painted(),
             {0.0f, -0.75f * s, 0.0f}, 0, &t, false);
        const float rear = spec.wheel_radius, front = spec.front_wheel_radius;
        const float half_track = spec.track_width * 0.5f + 0.15f;
        const float half_base = spec.wheel_base * 0.5f;
        // Wheels 0 and 1 are the front pair, 2 and 3 the rear pair; even numbers sit on the -x
        // side. Both axles are shifted 0.4 forward of the wheel base's middle.
        for (int w = 0; w < 4; ++w) {
            const bool is_front = w < 2;
            // The radius is added to the height below, so large and small wheels reach the same
            // ground level: with s = 1 a wheel's lowest point is -0.75 + r - 0.05 - r = -0.8 for
            // any r.
            const float r = is_front ? front : rear;
            const vec3 at{(w % 2 ? 1.0f : -1.0f) * half_track, -0.75f * s + r - 0.05f,
                          is_front ? half_base + 0.4f : -half_base + 0.4f};
            prop(scene, "Wheel" + std::to_string(w), art::wheel(r, is_front ? 0.3f : 0.5f * s),
                 art::painted(), at, 0, &t, false);
        }

        auto& erm = t.add<EnableRespectiveMachine>();
        // In the water: a splash, and the tractor goes under before the failure dialog.
        GameObject& splash =
            effect(scene, t, "Splash", {0.0f, -0.4f, 0.0f}, hm::ParticlePreset::Spray);
        t.add<hud::WaterSink>().splash = &splash;
        // Heard as it is seen: the splash's sound plays when the effect starts.
        splash.add<hm::AudioSource>().clip = art::sound("splash");
        // Placed 0.4 behind the hull's rear face, which lies half the body length back because the
        // hull is centred on z = 0.
        GameObject& hitch = prop(scene, "TrollyConnector", art::hitch(), art::painted(),
                                 {0.0f, -0.5f, -spec.body_size.z * 0.5f - 0.4f}, 0, &t, false);
        hitch.set_active(false);
        erm.trolly_connector = &hitch;
        // The slot number indexes kImplementTags, erm.Machines and p.machines alike, so the order
        // of this loop must match the order of the tags.
        for (int slot = 0; slot < 5; ++slot) {
            const bool trailer = slot == campaign::kBaleSlot;
            GameObject& m =
                prop(scene, kImplementTags[static_cast<size_t>(slot)], art::implement(slot),
                     art::painted(), {0.0f, -0.75f * s, trailer ? kTrailerZ * s : kImplementZ * s},
                     0, &t, false);
            m.set_tag(kImplementTags[static_cast<size_t>(slot)]);
            if (!trailer) {
                // The working volume: what touches the patches.
                trigger_box(m, {3.6f, 1.6f, 1.4f}, {0.0f, 0.1f, 0.0f});
            }
            // Slot 1 has no effects and falls through to the default case.
            switch (slot) {
            case 0:
            case 3:
                for (int k = 0; k < 3; ++k) {
                    effect(scene, m, "Dust", {-1.2f + 1.2f * static_cast<float>(k), 0.2f, -0.6f},
                           hm::ParticlePreset::Dust);
                }
                break;
            case 2:
                // Eight nozzles spread across the boom from x = -1.9 to -1.9 + 0.54 * 7 = 1.88.
                for (int k = 0; k < 8; ++k) {
                    effect(scene, m, "Spray", {-1.9f + 0.54f * static_cast<float>(k), 0.5f, -0.8f},
                           hm::ParticlePreset::Spray);
                }
                break;
            case 4:
                // One group of bale slots per crop mode, two rows of bales on the bed.
                for (int mode = 0; mode < 5; ++mode) {
                    // The group itself stays active while its bales are switched off one by one,
                    // so a single bale can be shown without touching the rest.
                    GameObject& group =
                        scene.create(std::string(kModeNames[static_cast<size_t>(mode)]), &m);
                    for (int k = 0; k < 24; ++k) {
                        // Each layer holds eight bales, four rows of two, and there are three
                        // layers. For k = 13 the layer is 1 and in_layer is 5, which gives x =
                        // 0.6, y = 3.05 and z = -1.7 + 1.15 * 2 = 0.6.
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
            // The guard, after the effects (they are found by their place among the children):
            // the implement's footprint, solid against fences and walls only, so
            // the tractor cannot drag its implement through a fence it could not pass itself.
            if (const auto& mesh = art::implement(slot); !mesh->bounds.empty) {
                // A child object of its own keeps this solid box apart from the trigger box on the
                // implement. A mesh with empty bounds gets no guard, since there is no footprint
                // to measure.
                GameObject& guard = scene.create("Guard", &m);
                auto& box = guard.add<hm::BoxCollider>();
                box.size = mesh->bounds.size();
                box.center = mesh->bounds.center();
                box.layer = hm::kLayerGuard;
                // The fences in build_world carry this layer; a new obstacle needs it too if it is
                // to stop the implement.
                box.meets = hm::kLayerBarrier;
            }
            // Switched off only after its children are built; the guard and the working volume are
            // out of play along with it until the implement is activated.
            m.set_active(false);
            erm.Machines.push_back(&m);
            p.machines[static_cast<size_t>(v)][static_cast<size_t>(slot)] = &m;
        }
        t.set_active(false);
        p.tractors[static_cast<size_t>(v)] = &t;
    }
}

// Returns the first active tractor in array order, so it relies on one being active at a time.
// Null entries are skipped, and the result is null while every tractor is still inactive, as
// build_tractors leaves them; callers must allow for that.
EnableRespectiveMachine* active_machine(const std::array<GameObject*, kTractors>& tractors)
{
    for (GameObject* t : tractors) {
        if (t && t->active_in_hierarchy()) {
            return t->get<EnableRespectiveMachine>();
        }
    }
    return nullptr;
}

} // namespace scenes::gameplay
