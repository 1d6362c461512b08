#include <array>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "art/art.hpp"
#include "art/icon_pictures.hpp"
#include "audio/SafeAera.hpp"
#include "audio/scene_sound.hpp"
#include "frontend/ConfirmDialog.hpp"
#include "frontend/EnableRespectivePanel.hpp"
#include "frontend/Garrage.hpp"
#include "frontend/LevelsScrollbar.hpp"
#include "frontend/Main_Menu.hpp"
#include "frontend/MissionSelection.hpp"
#include "frontend/ModeLockUnlock.hpp"
#include "frontend/Notice.hpp"
#include "frontend/RouteBestMark.hpp"
#include "frontend/ShareApp.hpp"
#include "frontend/StarRow.hpp"
#include "frontend/WonMark.hpp"
#include "frontend/shadow_choice.hpp"
#include "platform/anim/animator.hpp"
#include "platform/anim/tween.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/vehicle.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/ui/canvas_group.hpp"
#include "platform/ui/min_width.hpp"
#include "platform/ui/narrow_place.hpp"
#include "platform/ui/scroll_rect.hpp"
#include "progress/campaign.hpp"
#include "progress/keys.hpp"
#include "rewards/AdsScript.hpp"
#include "scenes/campaign_data.hpp"
#include "scenes/front_scenes.hpp"
#include "scenes/scene_parts.hpp"
#include "scenes/themed_ui.hpp"

namespace scenes {

namespace {

using glm::vec3;
using hm::Color;
using hm::GameObject;
using hm::ModalLayer;
namespace ui = hm::ui;

const std::array<const char*, 5> kModeTitles = {"WHEAT", "SUNFLOWER", "CORN", "RICE", "COTTON"};

const art::Theme& kTheme = art::kCampaignTheme;

/// The top row of a menu panel: UNLOCK ALL in the top-left corner, the coins in the top-right
/// one, each this far in from its corner.
constexpr float kCornerInset = 30.0f;
constexpr float kUnlockAllWidth = 330.0f;
constexpr float kCoinsWidth = 360.0f;

/// A coin counter in a corner of a panel.
hm::Text& coin_total(GameObject& parent)
{
    GameObject& box =
        ui::panel(parent, "Coins", ui::top_right(-kCornerInset, -kCornerInset, kCoinsWidth, 90),
                  palette::kPanel);
    box.get<hm::Image>()->corner_radius = 45.0f;
    ui::icon(box, "Coin", hm::Icon::Coin, 64, ui::left(16, 0, 70, 70), palette::kGold);
    hm::Text& t = label(kTheme, box, "Total", "0", Type::Body, ui::right(-16, 0, 260, 80),
                        hm::TextAnchor::MiddleRight, palette::kGold);
    t.style = hm::FontStyle::Bold;
    return t;
}

/// The UNLOCK ALL button every panel of the menu has in its top-left corner.
template <class Panel> ButtonRow unlock_all_row(Panel& panel)
{
    return {"BtnUnlockAll",
            "UNLOCK ALL",
            ui::top_left(kCornerInset, -kCornerInset, kUnlockAllWidth, 90),
            call(panel, &Panel::UnlockAll),
            {.role = Role::Caution, .type = Type::Caption}};
}

void build_main_menu(hm::Scene& scene, GameObject& canvas, GameObject& panel, Main_Menu& menu)
{
    (void)scene;
    ui::panel(panel, "Backdrop", ui::fill(), Color(0.06f, 0.12f, 0.06f, 0.55f)).add<CoverCanvas>();
    GameObject& logo = ui::panel(panel, "Logo", ui::top(0, -90, 1300, 240));
    game_name(kTheme, logo);
    hm::narrow_place(logo, ui::top(0, -90, 1000, 240), 1400.0f);
    auto& anim = logo.add<hm::Animator>();
    anim.add_clip("Transition",
                  hm::AnimClip::scale_to({0.9f, 0.9f, 1.0f}, {1.0f, 1.0f, 1.0f}, 0.5f));
    menu.logo = &logo;
    menu.TotalEarning = &coin_total(panel);

    auto& share = panel.add<ShareApp>();
    const ButtonStyle link = {.role = Role::Secondary, .type = Type::Caption};
    const ButtonRow rows[] = {
        {"BtnPlay",
         "PLAY",
         ui::center(0, 0, 520, 150),
         call(menu, &Main_Menu::Play),
         {.type = Type::Heading, .icon = hm::Icon::Play}},
        {"BtnSettings",
         "SETTINGS",
         ui::center(-280, -180, 420, 110),
         call(menu, &Main_Menu::Settings),
         {.role = Role::Secondary, .icon = hm::Icon::Settings}},
        {"BtnKit",
         "LEVEL KIT",
         ui::center(200, -180, 380, 110),
         [] { hm::scenes().load(std::string("KitSplash")); },
         {.role = Role::Caution}},
        {"BtnExit",
         "EXIT",
         ui::center(0, -310, 420, 110),
         call(menu, &Main_Menu::Exit),
         {.role = Role::Danger}},
        {"BtnPrivacy", "PRIVACY", ui::bottom_left(40, 40, 300, 90), call(menu, &Main_Menu::Privacy),
         link},
        {"BtnRate", "RATE US", ui::bottom_left(360, 40, 300, 90), call(menu, &Main_Menu::RateUs),
         link},
        {"BtnShare",
         "SHARE",
         ui::bottom_right(-360, 40, 300, 90),
         [&menu, &share] {
             menu.Share();
             share.shareText();
             menu.Shared();
         },
         {.role = Role::Secondary, .type = Type::Caption, .icon = hm::Icon::Share}},
        {"BtnMore", "MORE GAMES", ui::bottom_right(-40, 40, 300, 90), call(menu, &Main_Menu::More),
         link},
        unlock_all_row(menu),
    };
    const auto made = buttons(kTheme, panel, rows);
    menu.unlockallBtn = made.back();
    // The four links need 1,400 units in a row: a narrower menu (a phone upright) puts the two
    // middle ones on a row above.
    hm::narrow_place(*made[5], ui::bottom_left(40, 150, 300, 90), 1400.0f);
    hm::narrow_place(*made[6], ui::bottom_right(-40, 150, 300, 90), 1400.0f);

    GameObject& settings = dialog(kTheme, canvas, {"SettingsPanel", "SETTINGS", {1000, 680}});
    GameObject& sc = card_of(settings);
    menu.soundB = &level_bar(kTheme, sc, "Sound", "SOUND", ui::top(0, -150, 820, 90),
                             call(menu, &Main_Menu::DecSound), call(menu, &Main_Menu::IncSound));
    menu.musicB = &level_bar(kTheme, sc, "Music", "MUSIC", ui::top(0, -270, 820, 90),
                             call(menu, &Main_Menu::DecMusic), call(menu, &Main_Menu::IncMusic));
    // Each press goes to the next choice (AUTO, HIGH, LOW, OFF) and keeps it.
    auto shadows = std::make_shared<GameObject*>(nullptr);
    *shadows = &button(kTheme, sc,
                       {"BtnShadows",
                        frontend::ShadowChoice::label(kShadows.get()),
                        ui::top(0, -390, 820, 90),
                        [shadows] {
                            sounds::play_named("ClickSound");
                            kShadows.set(frontend::ShadowChoice::next(kShadows.get()));
                            if (auto* t = (*shadows)->get_in_children<hm::Text>(true)) {
                                t->text = frontend::ShadowChoice::label(kShadows.get());
                            }
                        },
                        {.role = Role::Secondary}});
    button(kTheme, sc,
           {"BtnClose", "CLOSE", ui::bottom(0, 40, 300, 100),
            call(menu, &Main_Menu::BackFromSettings)});
    settings.set_active(false);
    // One back move per press: the back key closes the settings, as CLOSE does, and the next
    // press asks to leave.
    settings.get<hm::Modal>()->on_back = [&menu] { menu.BackFromSettings(); };
    menu.settingsPanel = &settings;

    GameObject& quit =
        dialog(kTheme, canvas, {"QuitPanel", "LEAVE THE FARM?", {1000, 460}, ModalLayer::Quit});
    label(kTheme, card_of(quit), "Text", "Your coins, tractors and fields are kept.", Type::Body,
          ui::center(0, 30, 900, 80));
    const ButtonRow quit_rows[] = {
        {"BtnYes",
         "YES",
         ui::bottom(-200, 60, 300, 110),
         call(menu, &Main_Menu::Quit_Yes),
         {.role = Role::Danger}},
        {"BtnNo", "NO", ui::bottom(200, 60, 300, 110), call(menu, &Main_Menu::Quit_No)},
    };
    menu.quitNoBtn = buttons(kTheme, card_of(quit), quit_rows)[1];
    quit.set_active(false);
    // The back key over "LEAVE THE FARM?" answers NO: the player stays.
    quit.get<hm::Modal>()->on_back = [&menu] { menu.Quit_No(); };
    menu.quitPanel = &quit;
}

/// A garage fewer units across than this cannot hold the tractor's figures card beside the line-up,
/// nor the tractor numbers between BACK and BUY.
constexpr float kNarrowGarage = 1900.0f;
/// A garage taller than this over its width (an old 4:3 screen) shows the line-up wide enough
/// to reach the arrows beside it: they, the price and the numbers take their narrow places.
constexpr float kTallGarage = 0.7f;

void build_garage(hm::Scene& scene, GameObject& panel, Garrage& garage)
{
    const CampaignData& data = campaign();
    // The line-up on a turntable in front of the camera.
    GameObject& stand = scene.create("Turntable");
    stand.set_position({0.0f, 0.0f, 0.0f});
    stand.add<Turntable>();
    GameObject& platform =
        prop(scene, "Platform", hm::Mesh::cylinder(5.5f, 0.3f, 32),
             hm::Material::colored(Color::rgb8(70, 72, 78)), {0.0f, 0.15f, 0.0f}, 0, &stand, false);
    auto& show = scene.create("TurntableSwitch").add<ShowWith>();
    show.shown_with = &panel;
    show.parts.push_back(&platform);
    for (int v = 0; v < campaign::kTractors; ++v) {
        GameObject& model = scene.create("GarageTractor" + std::to_string(v + 1), &stand);
        const float s = 1.0f + 0.12f * static_cast<float>(v);
        model.set_local_position({0.0f, 0.3f, 0.0f});
        prop(scene, "Body", art::tractor_body(v, tractor_wheels(v)), art::painted(),
             {0.0f, 0.0f, 0.0f}, 0, &model, false);
        const hm::VehicleSpec& spec = data.tractors[static_cast<size_t>(v)].physics;
        for (int w = 0; w < 4; ++w) {
            const bool front = w < 2;
            const float r = front ? spec.front_wheel_radius : spec.wheel_radius;
            prop(scene, "Wheel", art::wheel(r, front ? 0.3f : 0.5f * s), art::painted(),
                 {(w % 2 ? 1.0f : -1.0f) * (spec.track_width * 0.5f + 0.15f), r - 0.05f,
                  front ? spec.wheel_base * 0.5f + 0.4f : -spec.wheel_base * 0.5f + 0.4f},
                 0, &model, false);
        }
        model.set_active(false);
        garage.tractors.push_back(&model);
    }

    hm::Text& title =
        label(kTheme, panel, "Title", "GARAGE", Type::Title, ui::top(0, -40, 800, 110),
              hm::TextAnchor::MiddleCenter, palette::kGold);
    title.style = hm::FontStyle::Bold;
    // A narrow garage has only the gap between UNLOCK ALL and the coins for it, and keeps a
    // margin to each, so the name does not read as part of a button.
    title.best_fit = true;
    title.wrap = false;
    title.min_size = kTheme.type.heading;
    constexpr float kUnlockAllRight = kCornerInset + kUnlockAllWidth;
    constexpr float kCoinsLeft = kCornerInset + kCoinsWidth;
    constexpr float kTitleRoom = 25.0f; // GARAGE at heading size just fits
    ui::Place between = ui::top_band(40, 110);
    between.size.x = -(kUnlockAllRight + kCoinsLeft + 2.0f * kTitleRoom);
    between.position.x = (kUnlockAllRight - kCoinsLeft) * 0.5f;
    hm::narrow_place(title.go(), between, kNarrowGarage);
    garage.TotalEarning = &coin_total(panel);
    for (int v = 0; v < campaign::kTractors; ++v) {
        const TractorSpec& t = data.tractors[static_cast<size_t>(v)];
        GameObject& spec = ui::panel(panel, "Spec" + std::to_string(v + 1),
                                     ui::left(30, -40, 460, 420), palette::kPanel);
        label(kTheme, spec, "Name", t.name, Type::Body, ui::top(0, -20, 440, 70),
              hm::TextAnchor::MiddleCenter, palette::kGold)
            .style = hm::FontStyle::Bold;
        // The figures come from the physics the level drives this tractor with.
        // Names down the left, values down the right, so each column lines up.
        label(kTheme, spec, "StatNames", t.stats_names(), Type::Body, ui::fill(24),
              hm::TextAnchor::MiddleLeft);
        label(kTheme, spec, "Stats", t.stats_values(), Type::Body, ui::fill(24),
              hm::TextAnchor::MiddleRight);
        // A narrow garage (a phone upright) has room above the line-up, not beside it.
        hm::narrow_place(spec, ui::top_left(30, -170, 460, 420), kNarrowGarage);
        spec.set_active(false);
        garage.specs.push_back(&spec);
    }
    GameObject& price_box =
        ui::panel(panel, "PriceBox", ui::bottom(0, 200, 460, 100), palette::kPanel);
    price_box.get<hm::Image>()->corner_radius = 50.0f;
    hm::narrow_place(price_box, ui::bottom(0, 340, 460, 100), kNarrowGarage).taller_than =
        kTallGarage;
    garage.price = &label(kTheme, price_box, "Price", "", Type::Heading, ui::fill(),
                          hm::TextAnchor::MiddleCenter, palette::kGold);
    garage.price->style = hm::FontStyle::Bold;
    garage.lockPic =
        &ui::panel(panel, "LockPic", ui::center(0, 60, 260, 220), Color(0.1f, 0.1f, 0.1f, 0.7f));
    garage.lockPic->get<hm::Image>()->corner_radius = kTheme.card_radius;
    ui::icon(*garage.lockPic, "Lock", hm::Icon::Lock, 110, ui::center(0, 30, 140, 140),
             Color::white());
    label(kTheme, *garage.lockPic, "Hint", "BUY TO DRIVE", Type::Caption,
          ui::bottom(0, 14, 240, 44), hm::TextAnchor::MiddleCenter, palette::kGold);
    const ButtonStyle arrow = {.role = Role::Secondary, .type = Type::Heading};
    const ButtonRow rows[] = {
        {"BtnLeft", "<", ui::center(-400, 0, 130, 130), call(garage, &Garrage::LeftArrow), arrow},
        {"BtnRight", ">", ui::center(400, 0, 130, 130), call(garage, &Garrage::RightArrow), arrow},
        {"BtnNext", "NEXT", ui::bottom_right(-60, 60, 360, 130), call(garage, &Garrage::Next)},
        {"BtnBuy",
         "BUY",
         ui::bottom_right(-60, 60, 360, 130),
         call(garage, &Garrage::Buy),
         {.role = Role::Caution}},
        {"BtnBack",
         "BACK",
         ui::bottom_left(60, 60, 300, 120),
         call(garage, &Garrage::Back),
         {.role = Role::Secondary, .icon = hm::Icon::Back}},
        unlock_all_row(garage),
    };
    const auto made = buttons(kTheme, panel, rows);
    // Beside the line-up there is no room on a narrow garage (the tractor fills the width):
    // the arrows flank the price under it instead.
    hm::narrow_place(*made[0], ui::bottom(-325, 325, 130, 130), kNarrowGarage).taller_than =
        kTallGarage;
    hm::narrow_place(*made[1], ui::bottom(325, 325, 130, 130), kNarrowGarage).taller_than =
        kTallGarage;
    garage.nextBtn = made[2];
    garage.buyBtn = made[3];
    garage.unlockallBtn = made[5];
    // The numbers under the line-up; the one of the tractor on show is marked.
    auto& picks = panel.add<MarkChosen>();
    picks.chosen = [&garage] { return garage.count; };
    picks.normal = kTheme.secondary;
    for (int v = 0; v < campaign::kTractors; ++v) {
        GameObject& pick =
            button(kTheme, panel,
                   {"Pick" + std::to_string(v + 1),
                    std::to_string(v + 1),
                    ui::bottom(-225.0f + 150.0f * static_cast<float>(v), 60, 120, 100),
                    [&garage, v] { garage.Select_Sniper(v); },
                    {.role = Role::Secondary}});
        // Over the BACK and BUY row when the row has no room for them between its ends.
        hm::narrow_place(pick, ui::bottom(-225.0f + 150.0f * static_cast<float>(v), 210, 120, 100),
                         kNarrowGarage)
            .taller_than = kTallGarage;
        picks.faces.push_back(pick.get<hm::Image>());
    }
    GameObject& cash = dialog(kTheme, panel, {"CashDialog", "NOT ENOUGH COINS", {1000, 440}});
    label(kTheme, card_of(cash), "Text", "Win more levels to earn coins for this tractor.",
          Type::Body, ui::center(0, 20, 900, 100));
    button(kTheme, card_of(cash),
           {"BtnOk", "OK", ui::bottom(0, 40, 280, 110), call(garage, &Garrage::Ok)});
    // The back key closes it as OK does (the tractor back on show); the garage's own back
    // move would leave it open behind the menu, over the garage the next time.
    cash.get<hm::Modal>()->on_back = [&garage] { garage.Ok(); };
    cash.set_active(false);
    garage.cashDialog = &cash;
}

/// A mode or level selection fewer units across than this cannot show its five buttons in a
/// row: they stand three over two.
constexpr float kNarrowSelection = 1400.0f;
/// The width of the row of five; its buttons take their grid places in anything narrower.
constexpr float kRowWidth = 1700.0f;
/// Button `i` of five, three over two, `w` wide with a gap of 30 between: at the 290 the
/// selection gives them the grid keeps the side margin of the screen's BACK button (60 units)
/// on a phone upright, the level buttons' highlight included.
ui::Place grid_place(int i, float w, float h)
{
    const float step = w + 30.0f;
    const bool top = i < 3;
    const float x =
        top ? step * static_cast<float>(i - 1) : step * (static_cast<float>(i - 3) - 0.5f);
    return ui::center(x, top ? h * 0.5f + 20.0f : -h * 0.5f - 20.0f, w, h);
}

/// Pixels across a crop picture on a mode card or level tile.
constexpr int kCropPicture = 128;

void build_mission_selection(hm::Scene& scene, GameObject& canvas, GameObject& panel,
                             MissionSelection& ms)
{
    (void)scene;
    ui::panel(panel, "Backdrop", ui::fill(), Color(0.06f, 0.12f, 0.06f, 0.75f)).add<CoverCanvas>();
    hm::Text& title =
        label(kTheme, panel, "Title", "CHOOSE YOUR FIELD", Type::Title, ui::top(0, -40, 1200, 110),
              hm::TextAnchor::MiddleCenter, palette::kGold);
    title.style = hm::FontStyle::Bold;
    // Under UNLOCK ALL and the coins where the top row has no room between them.
    hm::narrow_place(title.go(), ui::top(0, -150, 1200, 110), kNarrowSelection);
    ms.TotalEarning = &coin_total(panel);
    const ButtonRow rows[] = {
        {"BtnBack",
         "BACK",
         ui::bottom_left(60, 60, 300, 120),
         call(ms, &MissionSelection::Back),
         {.role = Role::Secondary, .icon = hm::Icon::Back}},
        unlock_all_row(ms),
    };
    ms.unlockallBtn = buttons(kTheme, panel, rows)[1];

    // The mode buttons; child 1 of each is its lock overlay.
    GameObject& modes = ui::panel(panel, "Modes", ui::center(0, -20, 1700, 520));
    hm::narrow_place(modes, ui::center(0, -20, 960, 960), kNarrowSelection);
    auto& locks = modes.add<ModeLockUnlock>();
    for (int m = 0; m < 5; ++m) {
        GameObject& b = button(kTheme, modes,
                               {std::string("Mode") + kModeTitles[static_cast<size_t>(m)],
                                kModeTitles[static_cast<size_t>(m)],
                                ui::center(-680.0f + 340.0f * static_cast<float>(m), 0, 310, 440),
                                [&ms, m] { ms.ModeSelected(m); },
                                {.face = art::mode_color(m).with_alpha(1.0f)}});
        if (auto* label = b.get_in_children<hm::Text>(true)) {
            label->color = Color::rgb8(30, 40, 25);
            // The crop's picture above its name; a child of the label, so the lock overlay
            // (the button's next child) still covers it.
            ui::place(label->go(), ui::bottom(0, 30, 300, 150));
            ui::image(label->go(), "Crop", ui::top(0, 250, 220, 220), Color::white(),
                      art::crop_picture(m, kCropPicture))
                .raycast_target = false;
        }
        hm::narrow_place(b, grid_place(m, 290, 440), kRowWidth);
        padlock(kTheme, b, "Lock",
                fmt::format("Win level {}\nto open", m * campaign::kLevelsPerMode), 120);
        locks.Modes.push_back(&b);
    }

    // One panel of five level buttons per mode: child 0 the highlight, 1 the label, 2 the lock.
    for (int m = 0; m < campaign::kModes; ++m) {
        // Opaque: the mode buttons stay active under an open list and must not show through.
        GameObject& mp =
            ui::panel(panel, std::string("Panel") + kModeTitles[static_cast<size_t>(m)], ui::fill(),
                      Color(0.08f, 0.14f, 0.08f, 1.0f));
        label(kTheme, mp, "Title", std::string(kModeTitles[static_cast<size_t>(m)]) + " LEVELS",
              Type::Title, ui::top(0, -50, 1200, 100), hm::TextAnchor::MiddleCenter,
              art::mode_color(m))
            .style = hm::FontStyle::Bold;
        GameObject& list = ui::panel(mp, "List", ui::center(0, 0, 1700, 420));
        hm::narrow_place(list, ui::center(0, 0, 960, 840), kNarrowSelection);
        for (int k = 0; k < campaign::kLevelsPerMode; ++k) {
            const int level = m * campaign::kLevelsPerMode + k;
            GameObject& b = ui::panel(
                list, "Level" + std::to_string(level + 1),
                ui::center(-680.0f + 340.0f * static_cast<float>(k), 0, 300, 360), palette::kGreen);
            b.get<hm::Image>()->corner_radius = kTheme.button_radius;
            hm::narrow_place(b, grid_place(k, 290, 360), kRowWidth);
            auto& button = b.add<hm::Button>();
            button.on_click.add_listener([&ms, level] { ms.LevelSelected(level); });
            GameObject& hl =
                ui::panel(b, "Highlight", ui::fill(-10), Color(1.0f, 0.85f, 0.2f, 0.45f));
            hl.set_active(false);
            hm::Text& number = label(kTheme, b, "Text",
                                     k == campaign::kBaleSlot ? fmt::format("{}\nBALES", level + 1)
                                                              : std::to_string(level + 1),
                                     // The bale level's word must fit the button's width.
                                     k == campaign::kBaleSlot ? Type::Heading : Type::Title,
                                     ui::bottom(0, 14, 280, 130), hm::TextAnchor::MiddleCenter);
            number.style = hm::FontStyle::Bold;
            // The crop over the number, under the lock (the tile's next child).
            ui::image(number.go(), "Crop", ui::top(0, 136, 136, 136), Color::white(),
                      art::crop_picture(m, kCropPicture))
                .raycast_target = false;
            padlock(kTheme, b, "Lock", fmt::format("Win level {}\nto open", level), 110);
            // Child 3: the stars of a level already won, along the top of the button.
            GameObject& stars_row = ui::panel(b, "Won", ui::top(0, -6, 240, 76));
            auto& row = stars_row.add<StarRow>();
            for (int s = 0; s < 3; ++s) {
                row.icons.push_back(
                    &ui::icon(stars_row, "Star" + std::to_string(s + 1), hm::Icon::StarOutline, 66,
                              ui::left(80.0f * static_cast<float>(s), 0, 80, 76), palette::kGold));
            }
            auto& won = b.add<WonMark>();
            won.level = level;
            won.mark = &stars_row;
            won.row = &row;
            if (k != campaign::kBaleSlot) {
                // Child 4: the best route score, along the bottom.
                auto& route = b.add<RouteBestMark>();
                route.level = level;
                route.text =
                    &label(kTheme, b, "Route", "", Type::Caption, ui::bottom(0, 12, 280, 50),
                           hm::TextAnchor::MiddleCenter, palette::kGold);
                route.text->raycast_target = false;
                route.text->go().set_active(false);
            }
            button.set_enabled(false); // built closed; the selection opens what the store allows
            ms.Buttons.push_back(&b);
        }
        auto& bar = ui::scrollbar(mp, "Scrollbar", ui::right(-20, 0, 30, 420),
                                  hm::Direction::BottomToTop, 0.8f);
        mp.add<LevelsScrollbar>().sb = &bar;
        // The panel scrolls its list, and shows the bar only when the list overflows it.
        auto& scroll = mp.add<hm::ScrollRect>();
        scroll.content = list.get<hm::RectTransform>();
        scroll.horizontal = false;
        scroll.vertical_scrollbar = &bar;
        button(kTheme, mp,
               {"BtnBack",
                "MODES",
                ui::bottom_left(60, 60, 300, 120),
                call(ms, &MissionSelection::PanelBack),
                {.role = Role::Secondary}});
        mp.set_active(false);
        ms.panels.push_back(&mp);
    }

    GameObject& reward = dialog(kTheme, panel, {"RewardedDialogue", "", {1000, 440}});
    ms.rewardedDialogueText =
        &label(kTheme, card_of(reward), "Text", "", Type::Body, ui::center(0, 20, 900, 120));
    button(kTheme, card_of(reward),
           {"BtnClose", "CLOSE", ui::bottom(0, 40, 280, 110),
            call(ms, &MissionSelection::CloseDialogue)});
    reward.set_active(false);
    ms.rewardedDialogue = &reward;

    ms.loadingBar = &loading_screen(kTheme, canvas, "LoadingUI", "LOADING THE FARM");
    ms.loadingUI = ms.loadingBar->go().parent();
    ms.loadingUI->set_active(false);
}

} // namespace

void build_menu(hm::Scene& scene)
{
    farm_lighting(scene);
    GameObject& cam = scene.create("Camera");
    cam.set_tag("Camera");
    cam.set_position({0.0f, 4.2f, -11.0f});
    cam.look_at({0.0f, 1.4f, 0.0f});
    auto& camera = cam.add<hm::Camera>();
    camera.field_of_view = 50.0f;
    // A farm behind the garage's turntable.
    prop(scene, "Ground", hm::Mesh::plane(400.0f, 400.0f), art::grass(), {0.0f, 0.0f, 0.0f});
    prop(scene, "Barn", art::barn(), art::painted(), {-14.0f, 0.0f, 26.0f}, 20.0f);
    prop(scene, "Silo", art::silo(), art::painted(), {12.0f, 0.0f, 30.0f});
    for (int i = 0; i < 9; ++i) {
        prop(scene, "Tree", art::tree(i), art::painted(),
             {-40.0f + 10.0f * static_cast<float>(i), 0.0f,
              48.0f + 4.0f * static_cast<float>(i % 3)});
    }
    prop(scene, "Field", hm::Mesh::plane(60.0f, 30.0f), art::worked(2, 0), {30.0f, 0.02f, 50.0f});

    sound(scene, "ClickSound", "click");
    sound(scene, "AudioSource", "menu_music", true, true, 1.0f);
    scene.create("AdsScript").add<AdsScript>();

    GameObject& canvas = screen_canvas(scene, "Canvas");
    canvas.get<hm::Canvas>()->world_camera = &camera;

    // The three panels keep inside the screen's safe area, so no corner button sits under a
    // phone's camera cut-out or rounded corner. A phone upright is 1,080 units across, which
    // each lays out in at full size; only a narrower window shrinks them as a whole.
    GameObject& main_panel = ui::panel(canvas, "MainMenu");
    main_panel.add<SafeAera>();
    main_panel.add<hm::MinWidth>().width = 1080.0f;
    auto& menu = main_panel.add<Main_Menu>();
    GameObject& garage_panel = ui::panel(canvas, "Garage");
    garage_panel.add<SafeAera>();
    garage_panel.add<hm::MinWidth>().width = 1080.0f;
    auto& garage = garage_panel.add<Garrage>();
    GameObject& mission_panel = ui::panel(canvas, "MissionSelection");
    mission_panel.add<SafeAera>();
    mission_panel.add<hm::MinWidth>().width = 1080.0f;
    auto& ms = mission_panel.add<MissionSelection>();

    build_main_menu(scene, canvas, main_panel, menu);
    build_garage(scene, garage_panel, garage);
    build_mission_selection(scene, canvas, mission_panel, ms);

    menu.SelectionPanel = &garage_panel;
    garage.MainMenuPanel = &main_panel;
    garage.MissionSelectionPanel = &mission_panel;
    ms.SelectionPanel = &garage_panel;

    ConfirmDialog& confirm = confirm_dialog(kTheme, canvas);
    menu.confirmDialog = &confirm;
    garage.confirmDialog = &confirm;
    ms.confirmDialog = &confirm;
    menu.notice = &notice(kTheme, canvas);

    // The panels start closed; the chooser opens the one the panel number names.
    main_panel.set_active(false);
    garage_panel.set_active(false);
    mission_panel.set_active(false);
    GameObject& chooser = scene.create("PanelChooser");
    auto& panels = chooser.add<EnableRespectivePanel>();
    panels.MenuPanel = &main_panel;
    panels.GunSelectionPanel = &garage_panel;
    panels.MissionSelectionPanel = &mission_panel;
}

} // namespace scenes
