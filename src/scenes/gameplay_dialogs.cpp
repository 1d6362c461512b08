// The HUD and the dialogs of the level scene, wired to the controller.
#include "scenes/gameplay_parts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <tuple>

#include "art/art.hpp"
#include "audio/scene_sound.hpp"
#include "frontend/ConfirmDialog.hpp"
#include "frontend/Sensitivity.hpp"
#include "frontend/StarRow.hpp"
#include "frontend/screen_helpers.hpp"
#include "hud/hover_above.hpp"
#include "hud/hud_keys.hpp"
#include "hud/hud_layout.hpp"
#include "hud/minimap.hpp"
#include "hud/result_stars.hpp"
#include "hud/run_record.hpp"
#include "hud/star_rating.hpp"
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
#include "platform/ui/button.hpp"
#include "platform/ui/icons.hpp"
#include "platform/ui/text.hpp"
#include "progress/General.hpp"
#include "rewards/AdsScript.hpp"
#include "scenes/campaign_data.hpp"
#include "scenes/scene_parts.hpp"

namespace scenes::gameplay {

namespace ui = hm::ui;

namespace {

/// Whether a restart would throw work away: ground worked (the field bar) or bales loaded.
bool has_progress(const hm::Image* field_bar)
{
    if (field_bar && field_bar->fill_amount > 0.0f) {
        return true;
    }
    const TransportManager* bales = TransportManager::instance.get();
    return bales && bales->bundlesCollected > 0;
}

} // namespace

void build_ui(hm::Scene& scene, Parts& p, UIScript& ctl)
{
    GameObject& canvas = scenes::screen_canvas(scene, "Canvas");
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
    icon_only(*ctl.btn_pause, hm::Icon::Pause, 64);
    icon_only(cam_btn, hm::Icon::Camera, 60);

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
    GameObject& objective =
        dialog(canvas, "Objective", "YOUR JOB", 1100, 560, palette::kPanel, hm::ModalLayer::Hud);
    GameObject& card = *objective.child(0);
    ctl.objText =
        &ui::text(card, "ObjText", "", 42, ui::center(0, 20, 980, 280), hm::TextAnchor::UpperLeft);
    ctl.btn_okay =
        &game_button(card, "BtnOk", "OK", ui::bottom(0, 40, 300, 110), [&ctl] { ctl.BtnOk(); });
    // A tap anywhere on the card (or Enter) shows the whole objective at once.
    card.add<hm::Button>().on_click.add_listener([&ctl] { ctl.SkipTyping(); });
    ctl.objective = &objective;
    objective.set_active(false);

    // Pause dialog: the ways on, the level's sound and music bars, the HUD's size and the
    // placing of the driving controls.
    GameObject& pause =
        dialog(canvas, "DiaPause", "PAUSED", 1000, 940, palette::kPanel, hm::ModalLayer::Pause);
    GameObject& pc = *pause.child(0);
    game_button(pc, "BtnResume", "RESUME", ui::top(-220, -140, 420, 100),
                [&ctl] { ctl.Btn_Resume(); });
    // A restart throws the field's work away: with work done it asks first.
    ConfirmDialog& confirm = confirm_dialog(canvas);
    game_button(
        pc, "BtnRestart", "RESTART", ui::top(220, -140, 420, 100),
        [&ctl, &confirm, field_bar = p.pbar] {
            if (!has_progress(field_bar)) {
                ctl.Btn_Restart();
                return;
            }
            sounds::play_named("ClickSound");
            confirm.Ask("RESTART THE FIELD?", "The work done on this field will be lost.",
                        [&ctl] { ctl.Btn_Restart(); });
        },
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
    auto& layout = hud.add<hud::HudLayout>();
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
    GameObject& success = dialog(canvas, "DiaSuccess", result_title(p.slot), 1500, 900,
                                 palette::kPanel, hm::ModalLayer::Result);
    GameObject& sc = *success.child(0);
    ui::text(sc, "CoinsLabel", "COINS EARNED", 36, ui::top(-250, -120, 600, 60));
    ctl.scoreText = &ui::text(sc, "ScoreText", "0", 80, ui::top(-250, -190, 600, 100),
                              hm::TextAnchor::MiddleCenter, palette::kGold);
    ctl.scoreText->style = hm::FontStyle::Bold;
    // The stars this run earned against the level's par, and the rule in one line.
    GameObject& earned = ui::panel(sc, "EarnedStars", ui::top(-250, -290, 360, 100));
    auto& earned_row = earned.add<StarRow>();
    for (int s = 0; s < 3; ++s) {
        earned_row.icons.push_back(
            &ui::icon(earned, "Star" + std::to_string(s + 1), hm::Icon::StarOutline, 90,
                      ui::left(120.0f * static_cast<float>(s), 0, 120, 100), palette::kGold));
    }
    auto& result_stars = sc.add<hud::ResultStars>();
    result_stars.level = p.level;
    result_stars.par_seconds =
        static_cast<float>(p.data->levels[static_cast<size_t>(p.level)].par_seconds);
    result_stars.success_dialog = &success;
    result_stars.row = &earned_row;
    result_stars.caption = &ui::text(sc, "StarsText", "", 28, ui::top(-250, -395, 860, 44));
    hm::Text& summary = ui::text(sc, "Summary", "", 30, ui::top(-250, -448, 860, 60));
    // The rating: five stars that fill under the pointer and keep the chosen count.
    auto& rating = sc.add<hud::StarRating>();
    for (int s = 1; s <= 5; ++s) {
        GameObject& star = game_button(
            sc, "Star" + std::to_string(s), "",
            ui::top(-490.0f + 120.0f * static_cast<float>(s - 1), -520, 100, 90),
            [&rating, s] { rating.choose(s); }, palette::kGrey, 48);
        rating.stars.push_back(star.get<hm::Button>());
        hm::Text& icon = ui::icon(star, "Icon", hm::Icon::StarOutline, 64, ui::fill(),
                                  Color(0.8f, 0.8f, 0.8f, 1.0f));
        icon.raycast_target = false;
        rating.icons.push_back(&icon);
    }
    rating.caption = &ui::text(sc, "RatingText", "", 28, ui::top(-250, -612, 700, 44));
    rating.on_rate = [&ctl](int n) { ctl.Stars(n); };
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
                                Color(0.25f, 0.08f, 0.06f, 0.92f), hm::ModalLayer::Result);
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

    GameObject& note =
        dialog(canvas, "DiaNote", "NOTE", 900, 420, palette::kPanel, hm::ModalLayer::Hud);
    ui::text(*note.child(0), "Text", "Lower the implement to work the field.", 38,
             ui::center(0, 20, 800, 120));
    game_button(*note.child(0), "BtnOk", "OK", ui::bottom(0, 40, 240, 100),
                [&ctl] { ctl.Note_OK(); });
    ctl.dia_note = &note;
    note.set_active(false);

    GameObject& loading =
        ui::panel(canvas, "LoadingScreen", ui::fill(), Color(0.1f, 0.16f, 0.1f, 1.0f));
    loading.add<hm::Modal>(hm::ModalLayer::Loading);
    ui::text(loading, "Title", "LOADING", 72, ui::center(0, 80, 900, 120)).style =
        hm::FontStyle::Bold;
    ctl.loadingBar = &ui::slider(loading, "LoadingBar", ui::center(0, -60, 1000, 40));
    ctl.loadingScreenBG = &loading;

    // The record of the run, the speedometer and the minimap (the level's patches and bales
    // are added once they exist).
    auto& record = hud.add<hud::RunRecord>();
    record.tractors.assign(p.tractors.begin(), p.tractors.end());
    record.speed_text = &speed;
    record.summary_text = &summary;
    record.success_dialog = &success;
    result_stars.record = &record;
    record.worked_color = art::mode_color(p.mode);
    record.patch_size = p.data->patch_size;
    p.record = &record;
    auto& minimap = map.add<hud::Minimap>();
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
    auto& touch = hud.add<hud::TouchDrive>();
    touch.pad = &pad;
    touch.brake = &brake;

    // Placing the controls: the game stays paused under a banner until DONE.
    GameObject& banner = ui::panel(canvas, "MoveControls", ui::top(0, -140, 1000, 120),
                                   Color(0.1f, 0.1f, 0.1f, 0.85f));
    ui::text(banner, "Text", "DRAG THE CONTROLS WHERE YOU WANT THEM", 32, ui::left(30, 0, 700, 100),
             hm::TextAnchor::MiddleLeft);
    auto* layout_ptr = hud.get<hud::HudLayout>();
    game_button(banner, "BtnDone", "DONE", ui::right(-20, 0, 220, 90),
                [layout_ptr] { layout_ptr->end_move(); });
    banner.set_active(false);
    layout_ptr->touch = &touch;
    layout_ptr->move_banner = &banner;
    layout_ptr->hud = &hud;

    // Keys for the on-screen buttons.
    auto& keys = hud.add<hud::HudKeys>();
    keys.camera = p.chase;
    keys.bindings.push_back({hm::Key::E, {p.btn_attach}});
    keys.bindings.push_back({hm::Key::Q, {p.btn_detach}});
    hud::KeyBinding updown{hm::Key::F, {}};
    for (auto* c : p.btns_controllers) {
        updown.buttons.push_back(c->btnDown);
        updown.buttons.push_back(c->btnUp);
    }
    keys.bindings.push_back(updown);
    keys.bindings.push_back({hm::Key::P, {ctl.btn_pause}});
    keys.bindings.push_back({hm::Key::Escape, {ctl.btn_pause}});
    // Enter presses OK once it can be pressed, and before that skips the typing.
    keys.bindings.push_back({hm::Key::Enter, {ctl.btn_okay, &card}});
    (void)cam_btn;
}

} // namespace scenes::gameplay
