// The kit's level scene (build index 4): the farm, the chosen kit tractor, every kit level as
// an inactive object with its model, timer, markers and task, and the level screen (timer,
// pause, objective, cut-scene skip, extra-time offer, failed and complete dialogs).

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "art/art.hpp"
#include "art/icon_pictures.hpp"
#include "art/sounds.hpp"
#include "audio/SafeAera.hpp"
#include "frontend/StarRow.hpp"
#include "hud/heading_mark.hpp"
#include "hud/hover_above.hpp"
#include "kit/GameplayScript_Handler.hpp"
#include "kit/KitCutScene.hpp"
#include "kit/KitGuidance.hpp"
#include "kit/KitLevelTask.hpp"
#include "kit/KitResultStars.hpp"
#include "kit/LevelModel_Handler.hpp"
#include "kit/TimerScript.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/chase_camera.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/vehicle.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/narrow_place.hpp"
#include "progress/keys.hpp"
#include "scenes/kit_builders.hpp"
#include "scenes/kit_parts.hpp"
#include "scenes/scene_parts.hpp"
#include "scenes/themed_ui.hpp"

namespace scenes::kit {

namespace {

constexpr hm::Color kGuidePanel = hm::Color(0.05f, 0.1f, 0.05f, 0.8f);

/// An object showing one of the campaign's painted meshes.
hm::GameObject& painted(hm::Scene& scene, hm::GameObject& parent, std::string name,
                        std::shared_ptr<hm::Mesh> mesh, glm::vec3 at, float yaw = 0.0f)
{
    hm::GameObject& obj = scene.create(std::move(name), &parent);
    obj.set_local_position(at);
    obj.set_local_euler_angles({0.0f, yaw, 0.0f});
    obj.add<hm::MeshRenderer>(std::move(mesh), art::painted());
    return obj;
}

/// The heading, in degrees about Y, of the way from `from` to `to` (0: along +Z).
float heading_of(glm::vec3 from, glm::vec3 to)
{
    const glm::vec2 d{to.x - from.x, to.z - from.z};
    return glm::length(d) > 0.01f ? glm::degrees(std::atan2(d.x, d.y)) : 0.0f;
}

/// A farm gate across the way the tractor comes: two timber posts, a rail with the level's
/// board and pennants, and dashes on the ground round it. Only its place counts for the task.
hm::GameObject& gate(hm::Scene& scene, hm::GameObject& level, std::string name, glm::vec3 at,
                     float yaw, hm::Color color)
{
    hm::GameObject& g = scene.create(std::move(name), &level);
    g.set_position(at);
    g.set_euler_angles({0.0f, yaw, 0.0f});
    for (float side : {-3.5f, 3.5f}) {
        painted(scene, g, "Post", art::gate_post(), {side, 0.0f, 0.0f});
    }
    painted(scene, g, "Banner", art::gate_rail(color), {0.0f, 0.0f, 0.0f});
    painted(scene, g, "Ring", art::gate_ring(color), {0.0f, 0.0f, 0.0f});
    return g;
}

/// A parking bay: painted lines on a gravel pad, a bollard at each corner.
hm::GameObject& bay(hm::Scene& scene, hm::GameObject& level, glm::vec3 at)
{
    hm::GameObject& b = scene.create("Bay", &level);
    b.set_position(at);
    painted(scene, b, "Pad", art::bay_pad(), {0.0f, 0.0f, 0.0f});
    const struct {
        glm::vec3 pos;
        float length, yaw;
    } lines[] = {{{-1.8f, 0.0f, 0.0f}, 6.0f, 0.0f},
                 {{1.8f, 0.0f, 0.0f}, 6.0f, 0.0f},
                 {{0.0f, 0.0f, 3.0f}, 3.8f, 90.0f},
                 {{0.0f, 0.0f, -3.0f}, 3.8f, 90.0f}};
    for (const auto& l : lines) {
        painted(scene, b, "Line", art::bay_line(l.length), l.pos, l.yaw);
    }
    for (float x : {-2.4f, 2.4f}) {
        for (float z : {-3.5f, 3.5f}) {
            painted(scene, b, "Bollard", art::bollard(), {x, 0.0f, z});
        }
    }
    return b;
}

art::Cargo cargo_of(const std::string& name)
{
    return name == "hay"     ? art::Cargo::Hay
           : name == "grain" ? art::Cargo::Grain
                             : art::Cargo::Crates;
}

const art::Theme& kTheme = art::kKitTheme;

/// A dialog of the level screen; the back key never closes one (it pauses the level).
hm::GameObject& hud_dialog(hm::GameObject& canvas, const char* name, const char* title,
                           hm::ModalLayer layer)
{
    hm::GameObject& root =
        dialog(kTheme, canvas, {name, title, {1100, 640}, layer, {}, {{1000, 700}}});
    root.set_active(false);
    return root;
}

/// The two ways out of a dialog that ends or stops the run.
void retry_and_home(hm::GameObject& card, GameplayScript_Handler& gsh, const char* retry, float y)
{
    const ButtonRow rows[] = {
        {"Restart",
         retry,
         hm::ui::center(-230, y, 400, 110),
         call(gsh, &GameplayScript_Handler::restartGame),
         {.role = Role::Info}},
        {"Home",
         "HOME",
         hm::ui::center(230, y, 400, 110),
         call(gsh, &GameplayScript_Handler::home),
         {.role = Role::Secondary}},
    };
    buttons(kTheme, card, rows);
}

} // namespace

void build_game(hm::Scene& scene)
{
    const KitData& tables = data();
    farm(scene, kFarmHalfSize);

    // The chosen kit tractor: only it is placed in the level.
    const int saved = kCurrentSelectedPlayer.get();
    const int chosen = std::clamp(saved, 0, static_cast<int>(tables.players.size()) - 1);
    if (chosen != saved) {
        hm::log_line(fmt::format("kit: saved currentSelectedPlayer {} is outside the {} players; "
                                 "driving {}",
                                 saved, tables.players.size(), chosen));
    }
    const PlayerDef& player = tables.players[static_cast<size_t>(chosen)];
    hm::GameObject& tractor = tractor_model(scene, "Player", player);
    tractor.set_tag("Player");
    tractor.set_position({0.0f, 1.3f, -40.0f});
    hm::VehicleSpec spec;
    spec.name = player.name;
    spec.mass = player.mass;
    spec.engine_force = player.engine_force;
    spec.top_speed_kmh = player.top_speed_kmh;
    spec.max_steer_deg = player.max_steer_deg;
    spec.body_size = glm::vec3(1.7f, 1.2f, 3.4f) * player.scale;
    // Body and chassis first, so the controller finds them instead of adding its own.
    tractor.add<hm::Rigidbody>().mass = spec.mass;
    tractor.add<hm::BoxCollider>(spec.body_size);
    auto& vehicle = tractor.add<hm::VehicleController>(spec);
    tractor.add<hm::CameraConfig>();
    // What a delivery carries, on the tractor's back: the load of the level to be played.
    const int planned =
        std::clamp(kSelectedLevel.get(), 0, static_cast<int>(tables.levels.size()) - 1);
    hm::GameObject& load =
        painted(scene, tractor, "Load",
                art::cargo_load(cargo_of(tables.levels[static_cast<size_t>(planned)].cargo)),
                {0.0f, 1.1f, -2.0f});
    load.set_active(false);
    auto& engine_sound = scene.create("EngineSound", &tractor).add<hm::AudioSource>();
    engine_sound.clip = art::sound("engine");
    engine_sound.loop = true;
    engine_sound.volume = 0.35f;
    vehicle.engine_sound = &engine_sound;

    hm::GameObject& cam_obj = scene.create("Camera");
    cam_obj.set_tag("Camera");
    cam_obj.set_position({0.0f, 4.0f, -48.0f});
    auto& camera = cam_obj.add<hm::Camera>();
    camera.background = kSky;
    auto& chase = cam_obj.add<hm::ChaseCamera>();
    chase.tractorArr = {&tractor};

    // The level screen.
    hm::GameObject& canvas = screen_canvas(scene, "Canvas");
    hm::GameObject& hud = hm::ui::panel(canvas, "Hud", hm::ui::fill());
    hud.add<SafeAera>();
    hm::GameObject& handler_obj = scene.create("GameplayHandler");
    auto& gsh = handler_obj.add<GameplayScript_Handler>();
    gsh.loadingScreenDisplayTime = tables.loading_seconds;
    gsh.timeToBeAlotedAfterRewardedVideo = tables.extra_time;

    hm::GameObject& time_bar =
        hm::ui::panel(hud, "TimeBar", hm::ui::top(0, -30, 520, 90), hm::Color(0, 0, 0, 0.5f));
    gsh.timerText =
        &label(kTheme, time_bar, "TimerText", "Time Left: 00:00", Type::Body, hm::ui::fill());
    // A narrow HUD (a phone upright) has no room for it between the pause and restart
    // buttons and the right edge's middle: it takes the top right corner.
    hm::narrow_place(time_bar, hm::ui::top_right(-30, -45, 460, 90), 1400.0f);
    time_bar.set_active(false);
    gsh.timeBar = &time_bar;
    const ButtonRow hud_rows[] = {
        {"Pause",
         "II",
         hm::ui::top_left(30, -30, 150, 150),
         call(gsh, &GameplayScript_Handler::pauseGameDialoug),
         {.role = Role::Secondary,
          .type = Type::Heading,
          .icon = hm::Icon::Pause,
          .icon_only = true}},
        {"Restart",
         "RESTART",
         hm::ui::top_left(210, -30, 260, 150),
         call(gsh, &GameplayScript_Handler::restartGame),
         {.role = Role::Secondary}},
    };
    gsh.gpButtons = buttons(kTheme, hud, hud_rows);
    // The kit's HUD has nothing along its bottom but the cut scene's SKIP at the right, so the
    // pad stands on the bottom edge, as low as the brake.
    drive_controls(kTheme, hud, 30);

    // The way on: the task's progress, the farm's map with the tractor and the next gate, the
    // speed; and an arrow over the tractor toward the gate. Top right, clear of the pause and
    // restart buttons and the time bar; on a narrow HUD under the time bar, which takes the
    // corner there.
    auto& guide = hud.add<KitGuidance>();
    guide.player = &tractor;
    guide.farm_half_size = kFarmHalfSize + 5.0f;
    hm::GameObject& guide_box =
        hm::ui::panel(hud, "Guide", hm::ui::top_right(-30, -30, 300, 410), kGuidePanel);
    guide_box.get<hm::Image>()->corner_radius = kTheme.button_radius;
    guide_box.get<hm::Image>()->raycast_target = false;
    hm::narrow_place(guide_box, hm::ui::top_right(-30, -150, 300, 410), 1400.0f);
    guide.progress_text =
        &label(kTheme, guide_box, "Progress", "", Type::Caption, hm::ui::top(0, -10, 280, 50),
               hm::TextAnchor::MiddleCenter, kTheme.accent);
    // 36 units: 12 CSS pixels on a narrow phone, the least a touch player is asked to read.
    guide.progress_text->font_size = 36.0f;
    hm::GameObject& map = hm::ui::panel(guide_box, "Minimap", hm::ui::top(0, -65, 260, 260),
                                        hm::Color::rgb8(58, 92, 48));
    map.get<hm::Image>()->raycast_target = false;
    guide.map_size = 260.0f;
    hm::Image& target_dot = hm::ui::image(map, "Target", hm::ui::bottom_left(0, 0, 20, 20),
                                          hm::Color::rgb8(230, 60, 50));
    target_dot.raycast_target = false;
    guide.map_target = target_dot.go().get<hm::RectTransform>();
    hm::Image& you = hm::ui::image(map, "Tractor", hm::ui::bottom_left(0, 0, 30, 30),
                                   hm::Color(0.3f, 0.85f, 1.0f, 1.0f));
    you.raycast_target = false;
    you.sprite = hud::heading_picture(0.0f);
    auto& heading = map.add<hud::HeadingMark>();
    heading.tractors = {&tractor};
    heading.image = &you;
    guide.map_player = you.go().get<hm::RectTransform>();
    guide.speed_text = &label(kTheme, guide_box, "Speed", "0 km/h", Type::Body,
                              hm::ui::bottom(0, 10, 280, 60), hm::TextAnchor::MiddleCenter);
    hm::GameObject& arrow = scene.create("GuideArrow");
    arrow.add<hm::MeshRenderer>(art::arrow(), art::painted());
    arrow.set_local_scale(glm::vec3(0.8f));
    auto& hover = arrow.add<hud::HoverAbove>();
    hover.tractors = {&tractor};
    hover.hud = &hud;
    hover.height = 4.5f;
    guide.arrow = &arrow;

    hm::GameObject& objective =
        hud_dialog(canvas, "ObjectiveDialog", "OBJECTIVE", hm::ModalLayer::Hud);
    hm::GameObject& objective_card = card_of(objective);
    gsh.objText = &label(kTheme, objective_card, "ObjectiveText", "", Type::Body,
                         hm::ui::center(0, 20, 980, 260));
    narrow_in(objective_card, gsh.objText->go(), hm::ui::center(0, 20, 900, 300));
    button(kTheme, objective_card,
           {"Ok", "START", hm::ui::bottom(0, 40, 360, 150), [&gsh, &objective] {
                gsh.playButtonSound();
                objective.set_active(false);
                gsh.showButtons();
                gsh.displayTimerScript();
            }});
    gsh.objDialoug = &objective;

    hm::GameObject& skip =
        button(kTheme, hud,
               {"SkipCutScene",
                "SKIP",
                hm::ui::bottom_right(-40, 40, 280, 110),
                [&gsh] {
                    gsh.skipButtonPressed();
                    if (LevelModel_Handler* model = gsh.returnLevelModelHandler()) {
                        model->skipCutSceneHandler();
                    }
                },
                {.role = Role::Secondary}});
    skip.set_active(false);
    gsh.skipCutScene = &skip;

    // The offer stays up when its spinner runs out; the failure dialog draws over it.
    hm::GameObject& offer =
        hud_dialog(canvas, "ExtraTimeOffer", "TIME IS UP!", hm::ModalLayer::Hud);
    // A clock whose dial fills as the offer runs out, its hands over the fill.
    const hm::ui::Place clock = hm::ui::center(0, 40, 220, 220);
    hm::ui::image(card_of(offer), "Clock", clock, hm::Color::white(), art::clock_face(256))
        .raycast_target = false;
    gsh.spinnerImage = &hm::ui::fill_bar(card_of(offer), "Spinner", clock, kTheme.danger, 0.0f,
                                         hm::FillMethod::Radial360);
    gsh.spinnerImage->sprite = art::clock_fill(256);
    gsh.spinnerImage->raycast_target = false;
    hm::ui::image(card_of(offer), "Hands", clock, hm::Color::white(), art::clock_hands(256))
        .raycast_target = false;
    hm::GameObject& watch =
        button(kTheme, card_of(offer),
               {"WatchAd",
                fmt::format("+{:.0f} SECONDS", tables.extra_time),
                hm::ui::bottom(0, 40, 480, 110),
                [&gsh] {
                    gsh.playButtonSound();
                    gsh.VideoRewarded(); // the advert is simulated: always watched
                },
                {.role = Role::Info}});
    gsh.offerButton = watch.get<hm::Button>();
    gsh.rewardedAd = &offer;

    hm::GameObject& failed =
        hud_dialog(canvas, "FailedDialog", "LEVEL FAILED", hm::ModalLayer::Result);
    label(kTheme, card_of(failed), "Text", "The time ran out.", Type::Body,
          hm::ui::center(0, 60, 900, 100));
    retry_and_home(card_of(failed), gsh, "RETRY", -100);
    gsh.failedScreen = &failed;

    hm::GameObject& complete =
        hud_dialog(canvas, "CompleteDialog", "LEVEL COMPLETE", hm::ModalLayer::Result);
    label(kTheme, card_of(complete), "CoinsLabel", "COINS", Type::Body,
          hm::ui::center(0, 150, 600, 60));
    gsh.totalCoinsEarned =
        &label(kTheme, card_of(complete), "TotalCoins", "0", Type::Title,
               hm::ui::center(0, 75, 600, 100), hm::TextAnchor::MiddleCenter, kTheme.accent);
    // The stars of this run: from the time left, with the rule and the level's best.
    hm::GameObject& earned =
        hm::ui::panel(card_of(complete), "EarnedStars", hm::ui::center(0, -35, 330, 100));
    auto& earned_row = earned.add<StarRow>();
    for (int s = 0; s < 3; ++s) {
        earned_row.icons.push_back(&hm::ui::icon(
            earned, "Star" + std::to_string(s + 1), hm::Icon::StarOutline, 90,
            hm::ui::left(110.0f * static_cast<float>(s), 0, 110, 100), kTheme.accent));
    }
    hm::Text& stars_text = label(kTheme, card_of(complete), "StarsText", "", Type::Caption,
                                 hm::ui::center(0, -112, 1000, 44));
    // On the narrow card the rule takes two lines, the ways on move down to make room.
    narrow_in(card_of(complete), stars_text.go(), hm::ui::center(0, -130, 900, 80));
    auto& result_stars = complete.add<KitResultStars>();
    result_stars.handler = &gsh;
    result_stars.complete_dialog = &complete;
    result_stars.on_result = [&earned_row, &stars_text](int count, int best) {
        earned_row.show(count);
        stars_text.text =
            fmt::format("Half the time left for three stars, a quarter for two   Best: {} {}", best,
                        best == 1 ? "star" : "stars");
    };
    const ButtonRow complete_rows[] = {
        {"Next", "NEXT", hm::ui::center(-230, -210, 400, 110),
         call(gsh, &GameplayScript_Handler::next)},
        {"Home",
         "HOME",
         hm::ui::center(230, -210, 400, 110),
         call(gsh, &GameplayScript_Handler::home),
         {.role = Role::Secondary}},
    };
    const auto ways = buttons(kTheme, card_of(complete), complete_rows);
    narrow_in(card_of(complete), *ways[0], hm::ui::center(-230, -250, 400, 110));
    narrow_in(card_of(complete), *ways[1], hm::ui::center(230, -250, 400, 110));
    gsh.completeScreen = &complete;
    result_stars.offer = &offer;

    // The pause dialog stands over every other dialog and the loading screen: the back key
    // opens it on top of them.
    hm::GameObject& pause = hud_dialog(canvas, "PauseDialog", "PAUSED", hm::ModalLayer::Pause);
    button(kTheme, card_of(pause),
           {"Resume", "RESUME", hm::ui::center(0, 60, 420, 110),
            call(gsh, &GameplayScript_Handler::resumeGameplay)});
    retry_and_home(card_of(pause), gsh, "RESTART", -100);
    gsh.pauseScreen = &pause;

    LoadingPanel loading = loading_panel(kTheme, canvas, "LOADING");
    loading.text->text = ""; // the percentage belongs to a restart's reload
    gsh.loadingScreen = loading.panel;
    gsh.LoadingImage = loading.bar;
    gsh.loading_Text = loading.text;
    gsh.Isloading = true;

    // The levels, each inactive until the handler spawns it.
    const hm::Color gate_colors[] = {hm::Color::rgb8(230, 120, 30), hm::Color::rgb8(40, 160, 220),
                                     hm::Color::rgb8(200, 60, 160), hm::Color::rgb8(90, 200, 80)};
    for (size_t i = 0; i < tables.levels.size(); ++i) {
        const LevelDef& def = tables.levels[i];
        hm::GameObject& level = scene.create(fmt::format("KitLevel{}", i + 1));
        auto& model = level.add<LevelModel_Handler>();
        model.primaryObjective = def.objective;
        model.containsCutScene = def.cut_scene > 0.0f;
        model.cutSceneDuration = def.cut_scene;
        model.timeAloted = def.time;
        model.isTimeOn = def.time > 0.0f;
        hm::GameObject& timer_obj = scene.create("Timer", &level);
        timer_obj.set_active(false);
        model.timerScript = &timer_obj.add<TimerScript>();

        auto& task = level.add<KitLevelTask>();
        task.kind = def.kind == "deliver" ? KitLevelTask::Kind::Deliver
                    : def.kind == "park"  ? KitLevelTask::Kind::Park
                                          : KitLevelTask::Kind::Checkpoints;
        task.player = &tractor;
        task.load = &load;
        task.start_position = def.start + glm::vec3(0.0f, 1.3f, 0.0f);
        task.start_heading_deg = def.heading;
        task.farm_half_size = glm::vec2(kFarmHalfSize + 10.0f);
        const hm::Color color = gate_colors[i % 4];
        const art::Cargo cargo = cargo_of(def.cargo);
        glm::vec3 from = def.start;
        for (size_t p = 0; p < def.points.size(); ++p) {
            const float yaw = heading_of(from, def.points[p]);
            hm::GameObject& g =
                gate(scene, level, fmt::format("Gate{}", p + 1), def.points[p], yaw, color);
            task.points.push_back(&g);
            from = def.points[p];
            if (task.kind != KitLevelTask::Kind::Deliver || p > 1) {
                continue;
            }
            if (p == 0) {
                // The load waits beside the pick-up gate and goes with the tractor.
                painted(scene, g, "Stack", art::cargo_stack(cargo), {6.8f, 0.0f, 0.0f});
            } else {
                // Where it goes stays on the farm after the delivery.
                const glm::vec3 side =
                    glm::vec3(std::cos(glm::radians(yaw)), 0.0f, -std::sin(glm::radians(yaw)));
                painted(scene, level, "DropOff", art::cargo_drop(cargo),
                        def.points[p] + 7.0f * side, yaw);
            }
        }
        // The level's own trees: round-topped, as the fruit trees of an orchard.
        for (size_t t = 0; t < def.trees.size(); ++t) {
            painted(scene, level, fmt::format("Tree{}", t + 1),
                    art::tree(static_cast<int>(t % 2) * 2), def.trees[t],
                    static_cast<float>(t * 47 % 360));
        }
        if (def.bay) {
            task.bay = &bay(scene, level, *def.bay);
        }
        if (model.containsCutScene) {
            hm::GameObject& fly = scene.create("CutSceneCamera", &level);
            auto& fly_cam = fly.add<hm::Camera>();
            fly_cam.depth = 10;
            fly_cam.background = kSky;
            auto& cut = level.add<KitCutScene>();
            cut.camera = &fly_cam;
            cut.model = &model;
            cut.focus = def.points.empty() ? glm::vec3(0.0f) : def.points.back();
        }
        level.set_active(false);
        gsh.Levels.push_back(&level);
    }
}

} // namespace scenes::kit
