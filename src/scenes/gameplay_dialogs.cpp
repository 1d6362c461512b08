// The HUD and the dialogs of the level scene, wired to the controller.
#include "art/sounds.hpp"
#include "audio/work_note.hpp"
#include "progress/campaign.hpp"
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
#include "hud/field_guide.hpp"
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
#include "scenes/themed_ui.hpp"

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
    const art::Theme& theme = art::kCampaignTheme;
    GameObject& canvas = screen_canvas(scene, "Canvas");
    p.canvas = &canvas;
    GameObject& hud = ui::panel(canvas, "HUD");
    p.hud = &hud;

    // Field progress, shown by the field area volumes.
    GameObject& bar = ui::panel(hud, "ProgressBar", ui::top(0, -24, 720, 60), palette::kPanel);
    // On a narrow HUD (a phone upright) the top row has room for the minimap and the buttons
    // only: the bar goes under the buttons, right of the minimap.
    hm::narrow_place(bar, kNarrowBar, kNarrowHud);
    label(theme, bar, "Label", "FIELD", Type::Caption, ui::left(16, 0, 120, 50),
          hm::TextAnchor::MiddleLeft);
    // The track runs from the label to the bar's right end, however wide the bar stands.
    const ui::Place track{
        {0.0f, 0.5f}, {1.0f, 0.5f}, {0.5f, 0.5f}, {68.0f, 0.0f}, {-164.0f, 30.0f}};
    ui::panel(bar, "Track", track, Color(0.2f, 0.2f, 0.2f, 1.0f));
    p.pbar = &ui::fill_bar(bar, "Fill", track, art::mode_color(p.mode), 0.0f);
    bar.set_active(false);

    // Pause and camera; attach and detach, shown inside the implement area.
    auto attach = [tractors = p.tractors] {
        if (auto* m = active_machine(tractors)) {
            m->EnableMachineWithPanel();
        }
    };
    auto detach = [tractors = p.tractors] {
        if (auto* m = active_machine(tractors)) {
            m->DisableMachineWithPanel();
        }
    };
    const ButtonRow hud_rows[] = {
        {"BtnPause",
         "II",
         ui::top_right(-24, -24, 150, 150),
         call(ctl, &UIScript::Btn_Paused),
         {.role = Role::Secondary,
          .type = Type::Heading,
          .icon = hm::Icon::Pause,
          .icon_only = true}},
        {"BtnCamera",
         "CAM",
         ui::top_right(-198, -24, 150, 150),
         [chase = p.chase] { chase->cycle_mode(); },
         {.role = Role::Secondary,
          .type = Type::Heading,
          .icon = hm::Icon::Camera,
          .icon_only = true}},
        {"BtnAttach",
         "ATTACH",
         ui::bottom_right(-470, 210, 300, 150),
         attach,
         {.role = Role::Caution}},
        {"BtnDetach",
         "DETACH",
         ui::bottom_right(-800, 30, 300, 150),
         detach,
         {.role = Role::Danger}},
    };
    const auto hud_buttons = buttons(theme, hud, hud_rows);
    ctl.btn_pause = hud_buttons[0];
    p.btn_attach = hud_buttons[2];
    p.btn_detach = hud_buttons[3];
    p.btn_attach->set_active(false);
    p.btn_detach->set_active(false);
    // Left of the pedals, low enough to stay clear of the step list on a phone on its side; a
    // narrow HUD (a phone upright) has no room beside them: the buttons stand over them.
    hm::narrow_place(*p.btn_attach, ui::bottom_right(-30, 540, 300, 150), kNarrowHud);
    hm::narrow_place(*p.btn_detach, ui::bottom_right(-30, 720, 300, 150), kNarrowHud);

    // Raise and lower panels, one per field implement, where ATTACH stands.
    for (int slot = 0; slot < 4; ++slot) {
        GameObject& panel =
            ui::panel(hud, std::string(kImplementTags[static_cast<size_t>(slot)]) + "Panel",
                      ui::bottom_right(-470, 30, 300, 150));
        hm::narrow_place(panel, ui::bottom_right(-30, 360, 300, 150), kNarrowHud);
        auto& ctl_updown = panel.add<BtnsController>();
        const ButtonRow rows[] = {
            {"BtnUp",
             "RAISE",
             ui::fill(),
             call(ctl_updown, &BtnsController::MachineUpDown),
             {.role = Role::Secondary}},
            {"BtnDown", "LOWER", ui::fill(), call(ctl_updown, &BtnsController::MachineUpDown)},
        };
        const auto made = buttons(theme, panel, rows);
        ctl_updown.btnUp = made[0];
        ctl_updown.btnDown = made[1];
        ctl_updown.machineDownStatus = false; // raised: the lower button is shown
        made[0]->set_active(false);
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
    hm::Text& speed = label(theme, gauge, "Speed", "0", Type::Heading, ui::left(10, 0, 150, 100),
                            hm::TextAnchor::MiddleRight);
    speed.style = hm::FontStyle::Bold;
    hud_caption(label(theme, gauge, "Unit", "km/h", Type::Caption, ui::right(-10, -6, 110, 60),
                      hm::TextAnchor::MiddleLeft));
    GameObject& map =
        ui::panel(hud, "Minimap", ui::top_left(24, -24, 300, 300), Color(0.2f, 0.35f, 0.2f, 0.85f));
    // The legend: the same marks as the map, shape as well as colour.
    GameObject& legend = ui::panel(hud, "MinimapLegend", ui::top_left(24, -330, 300, 100),
                                   Color(0.1f, 0.15f, 0.1f, 0.85f));
    auto legend_entry = [&](float x, float y, const std::shared_ptr<hm::Texture>& mark, Color color,
                            float mark_size, const char* name) {
        hm::Image& icon =
            ui::image(legend, std::string("Mark") + name,
                      ui::top_left(x + (18.0f - mark_size) * 0.5f, y - (18.0f - mark_size) * 0.5f,
                                   mark_size, mark_size),
                      color);
        icon.sprite = mark;
        hud_caption(label(theme, legend, name, name, Type::Caption,
                          ui::top_left(x + 24.0f, y + 12.0f, 120, 44), hm::TextAnchor::MiddleLeft));
    };
    legend_entry(8, -16, art::hollow_square(), Color::white(), 18, "TO DO");
    legend_entry(158, -16, art::filled_square(), kDoneColor, 13, "DONE");
    legend_entry(8, -64, art::filled_square(), kYouColor, 18, "YOU");
    legend_entry(158, -64, art::filled_square(), palette::kRed, 18, "GOAL");

    // The objective, typed letter by letter.
    GameObject& objective =
        dialog(theme, canvas,
               {"Objective", "YOUR JOB", {1100, 560}, hm::ModalLayer::Hud, {}, {{1000, 600}}});
    GameObject& card = card_of(objective);
    ctl.objText = &label(theme, card, "ObjText", "", Type::Body, ui::center(0, 20, 980, 280),
                         hm::TextAnchor::UpperLeft);
    narrow_in(card, ctl.objText->go(), ui::center(0, 20, 900, 320));
    ctl.btn_okay = &button(
        theme, card, {"BtnOk", "OK", ui::bottom(0, 40, 300, 150), call(ctl, &UIScript::BtnOk)});
    // A tap anywhere on the card (or Enter) shows the whole objective at once.
    card.add<hm::Button>().on_click.add_listener([&ctl] { ctl.SkipTyping(); });
    ctl.objective = &objective;
    objective.set_active(false);

    // Pause dialog: the ways on, the level's sound and music bars, the HUD's size and the
    // placing of the driving controls.
    GameObject& pause =
        dialog(theme, canvas, {"DiaPause", "PAUSED", {1000, 1040}, hm::ModalLayer::Pause});
    GameObject& pc = card_of(pause);
    // A restart throws the field's work away: with work done it asks first.
    ConfirmDialog& confirm = confirm_dialog(theme, canvas);
    auto restart = [&ctl, &confirm, field_bar = p.pbar] {
        if (!has_progress(field_bar)) {
            ctl.Btn_Restart();
            return;
        }
        sounds::play_named("ClickSound");
        confirm.Ask("RESTART THE FIELD?", "The work done on this field will be lost.",
                    [&ctl] { ctl.Btn_Restart(); });
    };
    const ButtonRow pause_rows[] = {
        {"BtnResume", "RESUME", ui::top(-220, -140, 420, 100), call(ctl, &UIScript::Btn_Resume)},
        {"BtnRestart", "RESTART", ui::top(220, -140, 420, 100), restart, {.role = Role::Caution}},
        {"BtnLevels",
         "LEVELS",
         ui::top(-220, -255, 420, 100),
         call(ctl, &UIScript::BtnLevels),
         {.role = Role::Secondary}},
        {"BtnMainMenu",
         "MAIN MENU",
         ui::top(220, -255, 420, 100),
         call(ctl, &UIScript::Btn_MainMenu),
         {.role = Role::Secondary}},
    };
    buttons(theme, pc, pause_rows);
    auto& levels_ctl = pc.add<Sensitivity>();
    levels_ctl.soundB = &level_bar(theme, pc, "Sound", "SOUND", ui::top(0, -385, 860, 80),
                                   call(levels_ctl, &Sensitivity::DecSound),
                                   call(levels_ctl, &Sensitivity::IncSound));
    levels_ctl.musicB = &level_bar(theme, pc, "Music", "MUSIC", ui::top(0, -485, 860, 80),
                                   call(levels_ctl, &Sensitivity::DecMusic),
                                   call(levels_ctl, &Sensitivity::IncMusic));
    auto& layout = hud.add<hud::HudLayout>();
    GameObject& size_line = ui::panel(pc, "HudSize", ui::top(0, -595, 860, 80));
    label(theme, size_line, "Label", "HUD SIZE", Type::Body, ui::left(0, 0, 240, 80),
          hm::TextAnchor::MiddleLeft);
    const std::array<const char*, 3> size_names = {"SMALL", "NORMAL", "LARGE"};
    for (int k = 0; k < 3; ++k) {
        GameObject& b = button(theme, size_line,
                               {std::string("Btn") + size_names[static_cast<size_t>(k)],
                                size_names[static_cast<size_t>(k)],
                                ui::left(250.0f + 205.0f * static_cast<float>(k), 0, 195, 80),
                                [&layout, k] { layout.set_scale(k); },
                                {.role = Role::Secondary, .type = Type::Caption}});
        layout.scale_buttons.push_back(b.get<hm::Button>());
    }
    // The driving controls: the slider and pedals, or the square pad.
    GameObject& controls_line = ui::panel(pc, "Controls", ui::top(0, -695, 860, 80));
    label(theme, controls_line, "Label", "CONTROLS", Type::Body, ui::left(0, 0, 240, 80),
          hm::TextAnchor::MiddleLeft);
    const std::array<std::pair<const char*, const char*>, 2> control_names = {
        std::pair{"BtnPedals", "PEDALS"}, std::pair{"BtnPad", "PAD"}};
    for (int k = 0; k < 2; ++k) {
        const auto& [name, text] = control_names[static_cast<size_t>(k)];
        GameObject& b = button(theme, controls_line,
                               {name,
                                text,
                                ui::left(250.0f + 310.0f * static_cast<float>(k), 0, 300, 80),
                                [&layout, k] { layout.set_controls(k); },
                                {.role = Role::Secondary, .type = Type::Caption}});
        layout.control_buttons.push_back(b.get<hm::Button>());
    }
    button(theme, pc,
           {"BtnMoveControls",
            "MOVE CONTROLS",
            ui::top(-220, -815, 420, 100),
            call(layout, &hud::HudLayout::begin_move),
            {.role = Role::Secondary}});
    // The field's guidance lines, on or off; the choice is kept for every level.
    p.guidance_switch = &button(theme, pc,
                                {"BtnGuidance",
                                 "GUIDANCE: ON",
                                 ui::top(220, -815, 420, 100),
                                 [] {
                                     sounds::play_named("ClickSound");
                                     if (auto* guide = hud::FieldGuide::instance.get()) {
                                         guide->Toggle();
                                     }
                                 },
                                 {.role = Role::Secondary}});
    layout.pause_dialog = &pause;

    ctl.dia_pause = &pause;
    pause.set_active(false);

    // Success: coins, the record of the run with a picture of the field, and the ways on.
    // Two columns, the run's figures and the picture of the field; on a phone upright one
    // column, the picture under the figures.
    GameObject& success = dialog(theme, canvas,
                                 {"DiaSuccess",
                                  result_title(p.slot),
                                  {1500, 900},
                                  hm::ModalLayer::Result,
                                  {},
                                  {{1000, 1440}}});
    GameObject& sc = card_of(success);
    // The figures' column: centred on x = -250 of the wide card, on the narrow card's middle.
    auto column = [&sc](GameObject& obj, float y, float w, float h) {
        ui::place(obj, ui::top(-250, y, w, h));
        narrow_in(sc, obj, ui::top(0, y, w, h));
    };
    column(label(theme, sc, "CoinsLabel", "COINS EARNED", Type::Body, {}).go(), -120, 600, 60);
    ctl.scoreText = &label(theme, sc, "ScoreText", "0", Type::Title, {},
                           hm::TextAnchor::MiddleCenter, palette::kGold);
    column(ctl.scoreText->go(), -190, 600, 100);
    ctl.scoreText->style = hm::FontStyle::Bold;
    // The stars this run earned against the level's par, and the rule in one line.
    GameObject& earned = ui::panel(sc, "EarnedStars", {});
    column(earned, -290, 360, 100);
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
    result_stars.caption = &label(theme, sc, "StarsText", "", Type::Caption, {});
    column(result_stars.caption->go(), -395, 860, 44);
    hm::Text& summary = label(theme, sc, "Summary", "", Type::Caption, {});
    column(summary.go(), -448, 860, 60);
    // The route against the field's par, under the run's figures.
    hm::Text& route_line = label(theme, sc, "RouteText", "", Type::Caption, {});
    column(route_line.go(), -660, 860, 44);
    // The rating: five stars that fill under the pointer and keep the chosen count.
    auto& rating = sc.add<hud::StarRating>();
    for (int s = 1; s <= 5; ++s) {
        GameObject& star =
            button(theme, sc,
                   {"Star" + std::to_string(s),
                    "",
                    ui::top(-490.0f + 120.0f * static_cast<float>(s - 1), -520, 100, 90),
                    [&rating, s] { rating.choose(s); },
                    {.role = Role::Secondary}});
        narrow_in(sc, star, ui::top(-240.0f + 120.0f * static_cast<float>(s - 1), -520, 100, 90));
        rating.stars.push_back(star.get<hm::Button>());
        hm::Text& icon = ui::icon(star, "Icon", hm::Icon::StarOutline, 64, ui::fill(),
                                  Color(0.8f, 0.8f, 0.8f, 1.0f));
        icon.raycast_target = false;
        rating.icons.push_back(&icon);
    }
    rating.caption = &label(theme, sc, "RatingText", "", Type::Caption, {});
    column(rating.caption->go(), -612, 700, 44);
    rating.on_rate = [&ctl](int n) { ctl.Stars(n); };
    p.picture = &ui::panel(sc, "FieldPicture", ui::top_right(-50, -130, 440, 440),
                           Color(0.12f, 0.18f, 0.12f, 1.0f));
    narrow_in(sc, *p.picture, ui::top(0, -740, 440, 440));
    // The picture's key on one line under it: a worked cell and a missed one, drawn as the
    // picture draws them.
    GameObject& key = ui::panel(sc, "PictureKey", ui::top_right(-50, -585, 440, 44));
    narrow_in(sc, key, ui::top(0, -1195, 440, 44));
    const std::tuple<const char*, const char*, std::shared_ptr<hm::Texture>, Color, float>
        key_entries[] = {
            {"Worked", "worked", art::filled_square(), art::mode_color(p.mode), 40.0f},
            {"Missed", "missed", art::todo_texture(), hud::RunRecord::kMissedColor, 240.0f},
        };
    for (const auto& [name, text, sprite, color, x] : key_entries) {
        ui::image(key, std::string(name) + "Cell", ui::left(x, 0, 34, 34), color, sprite)
            .raycast_target = false;
        label(theme, key, name, text, Type::Caption, ui::left(x + 46.0f, 0, 140, 44),
              hm::TextAnchor::MiddleLeft)
            .wrap = false;
    }
    const ButtonRow success_rows[] = {
        {"BtnNext", "NEXT", ui::bottom(-530, 50, 260, 110), call(ctl, &UIScript::Btn_Next)},
        {"BtnRestart",
         "REPLAY",
         ui::bottom(-250, 50, 260, 110),
         call(ctl, &UIScript::Btn_Restart),
         {.role = Role::Caution}},
        {"BtnGarage",
         "GARAGE",
         ui::bottom(30, 50, 260, 110),
         call(ctl, &UIScript::VehicleSelection),
         {.role = Role::Secondary}},
        {"BtnMainMenu",
         "MENU",
         ui::top_right(-20, -20, 160, 80),
         call(ctl, &UIScript::Btn_MainMenu),
         {.role = Role::Secondary, .type = Type::Caption}},
    };
    const auto ways = buttons(theme, sc, success_rows);
    // The narrow card's title takes its whole top: MENU joins the other ways at the bottom.
    for (int i = 0; i < 4; ++i) {
        narrow_in(sc, *ways[static_cast<size_t>(i)],
                  ui::bottom(-345.0f + 230.0f * static_cast<float>(i), 50, 210, 110));
    }
    ctl.dia_success = &success;
    success.set_active(false);

    GameObject& failed = dialog(theme, canvas,
                                {"DiaFailed",
                                 "YOU DROVE INTO THE WATER",
                                 {1100, 560},
                                 hm::ModalLayer::Result,
                                 Color(0.25f, 0.08f, 0.06f, 1.0f),
                                 {{1000, 600}}});
    GameObject& fc = card_of(failed);
    // The narrow card's title takes two lines.
    narrow_in(fc, *fc.child(0), ui::top(0, -30, 900, 150));
    hm::Text& hint = label(theme, fc, "Hint", "Tractors do not swim. Try again!", Type::Body,
                           ui::center(0, 40, 900, 100));
    narrow_in(fc, hint.go(), ui::center(0, 0, 900, 100));
    const ButtonRow failed_rows[] = {
        {"BtnRestart",
         "TRY AGAIN",
         ui::bottom(-300, 50, 280, 150),
         call(ctl, &UIScript::Btn_Restart),
         {.role = Role::Caution}},
        {"BtnLevels",
         "LEVELS",
         ui::bottom(0, 50, 280, 150),
         call(ctl, &UIScript::BtnLevels),
         {.role = Role::Secondary}},
        {"BtnMainMenu",
         "MENU",
         ui::bottom(300, 50, 280, 150),
         call(ctl, &UIScript::Btn_MainMenu),
         {.role = Role::Secondary}},
    };
    buttons(theme, fc, failed_rows);
    ctl.dia_failed = &failed;
    failed.set_active(false);

    GameObject& note = dialog(theme, canvas, {"DiaNote", "NOTE", {900, 460}, hm::ModalLayer::Hud});
    label(theme, card_of(note), "Text", "Lower the implement to work the field.", Type::Body,
          ui::center(0, 40, 800, 120));
    button(theme, card_of(note),
           {"BtnOk", "OK", ui::bottom(0, 40, 240, 150), call(ctl, &UIScript::Note_OK)});
    ctl.dia_note = &note;
    note.set_active(false);

    ctl.loadingBar = &loading_screen(theme, canvas, "LoadingScreen", "LOADING");
    ctl.loadingScreenBG = ctl.loadingBar->go().parent();

    // The record of the run, the speedometer and the minimap (the level's patches and bales
    // are added once they exist).
    auto& record = hud.add<hud::RunRecord>();
    record.tractors.assign(p.tractors.begin(), p.tractors.end());
    record.speed_text = &speed;
    record.summary_text = &summary;
    record.route_text = &route_line;
    record.success_dialog = &success;
    result_stars.record = &record;
    record.worked_color = art::mode_color(p.mode);
    record.patch_size = p.data->patch_size;
    p.record = &record;
    auto& minimap = map.add<hud::Minimap>();
    minimap.tractors.assign(p.tractors.begin(), p.tractors.end());
    minimap.destination_of = p.arrow;
    p.minimap = &minimap;

    // Just over the speedometer, so at the large HUD size the pad still stays under the
    // minimap's legend.
    auto& touch = drive_controls(theme, hud, 152);

    // Placing the controls: the game stays paused under a banner until DONE.
    // Above the middle of the screen, clear of every control and panel of the HUD (at the top
    // it covered the step list).
    GameObject& banner = ui::panel(canvas, "MoveControls", ui::center(0, 30, 1000, 120),
                                   Color(0.1f, 0.1f, 0.1f, 0.85f));
    banner.get<hm::Image>()->corner_radius = theme.button_radius;
    label(theme, banner, "Text", "DRAG THE CONTROLS WHERE YOU WANT THEM", Type::Caption,
          ui::left(30, 0, 700, 100), hm::TextAnchor::MiddleLeft);
    auto* layout_ptr = hud.get<hud::HudLayout>();
    button(theme, banner,
           {"BtnDone", "DONE", ui::right(-20, 0, 220, 90),
            call(*layout_ptr, &hud::HudLayout::end_move)});
    banner.set_active(false);
    layout_ptr->touch = &touch;
    layout_ptr->move_banner = &banner;
    layout_ptr->hud = &hud;

    // Each field implement is heard at work: lowered and moving, its loop plays.
    for (int v = 0; v < kTractors; ++v) {
        for (int slot = 0; slot < campaign::kBaleSlot; ++slot) {
            GameObject* m = p.machines[static_cast<size_t>(v)][static_cast<size_t>(slot)];
            const BtnsController* updown = p.btns_controllers[static_cast<size_t>(slot)];
            if (!m || !updown) {
                continue;
            }
            auto& loop = m->add<hm::AudioSource>();
            loop.clip = art::sound("work");
            loop.loop = true;
            loop.play_on_enable = false;
            auto& note = m->add<WorkNote>();
            note.source = &loop;
            note.vehicle = p.tractors[static_cast<size_t>(v)]->get<hm::VehicleController>();
            note.lowered = [updown] { return updown->machineDownStatus; };
        }
    }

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
}

} // namespace scenes::gameplay
