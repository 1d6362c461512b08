#include "scenes/gameplay_scene.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <tuple>

#include "art/art.hpp"
#include "art/sounds.hpp"
#include "frontend/Sensitivity.hpp"
#include "hud/camera_zoom.hpp"
#include "hud/drive_hold.hpp"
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
#include "progress/keys.hpp"
#include "rewards/AdsScript.hpp"
#include "scenes/campaign_data.hpp"
#include "scenes/gameplay_parts.hpp"
#include "scenes/scene_parts.hpp"

namespace scenes {

using namespace gameplay;

void build_gameplay(hm::Scene& scene)
{
    Parts p;
    p.data = &campaign();
    p.level = std::clamp(General::CurrentLevel, 0, kLevels - 1);
    p.mode = campaign::mode_of(p.level);
    p.slot = campaign::slot_of(p.level);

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

    // The camera follows the saved tractor, from behind it from the first frame, at the job's
    // distance and the zoom the player last chose for this job.
    GameObject& cam = scene.create("Camera");
    cam.set_tag("Camera");
    cam.set_position({0.0f, 8.0f, -14.0f});
    auto& camera = cam.add<hm::Camera>();
    camera.field_of_view = 55.0f;
    camera.far_clip = 600.0f;
    auto& chase = cam.add<hm::ChaseCamera>();
    chase.selected_vehicle = [] { return kSelectedVehicle.get(); };
    p.chase = &chase;
    auto& zoom = cam.add<hud::CameraZoom>();
    zoom.camera = &chase;
    zoom.job = p.slot;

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
    auto& hover = arrow.add<hud::HoverAbove>();
    hover.tractors.assign(p.tractors.begin(), p.tractors.end());
    hover.height = 3.2f; // inside the chase camera's view, just over the cab
    p.arrow = &arrow;

    // The controller comes before the levels so the HUD it drives exists when they are wired.
    GameObject& controller_obj = scene.create("UIScript");
    auto& tick = controller_obj.add<hm::AudioSource>();
    tick.clip = art::sound("type");
    tick.play_on_enable = false;
    tick.volume = 0.5f;
    auto& ctl = controller_obj.add<UIScript>();
    ctl.letterPause = p.data->letter_pause;

    build_ui(scene, p, ctl);
    hover.hud = p.hud; // the arrow the player follows is never left behind a panel
    build_levels(scene, p);
    wire_level_hud(p);
    build_guidance(scene, p);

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
    // No driving behind a modal dialog.
    auto& hold = controller_obj.add<hud::DriveHold>();
    hold.tractors.assign(p.tractors.begin(), p.tractors.end());
    hold.dialogs = {ctl.objective, ctl.dia_pause, ctl.dia_success, ctl.dia_failed, ctl.dia_note};
    for (int v = 0; v < kTractors; ++v) {
        auto* erm = p.tractors[static_cast<size_t>(v)]->get<EnableRespectiveMachine>();
        erm->btnAttach = p.btn_attach;
        erm->btnDetach = p.btn_detach;
        erm->BtnsPanel.assign(p.btns_panels.begin(), p.btns_panels.end());
    }
}

} // namespace scenes
