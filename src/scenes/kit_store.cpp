// The kit's selection store (build index 3): the kit tractors on a turntable, one at a time,
// with their names and handling, bought from the kit ledger and chosen for the level.

#include <fmt/format.h>

#include "audio/OnEnableDisable.hpp"
#include "audio/SafeAera.hpp"
#include "audio/SoundManager.hpp"
#include "kit/SelectionStoreHandler.hpp"
#include "platform/core/engine.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/light.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/ui/min_width.hpp"
#include "platform/ui/narrow_place.hpp"
#include "scenes/kit_builders.hpp"
#include "scenes/kit_parts.hpp"
#include "scenes/scene_parts.hpp"
#include "scenes/themed_ui.hpp"

namespace scenes::kit {

namespace {

/// Writes the shown player's name and handling.
class PlayerInfo : public hm::Component {
  public:
    SelectionStoreHandler* store = nullptr;
    hm::Text* name = nullptr;
    hm::Text* stats = nullptr;

  protected:
    void on_start() override
    {
        if (store) {
            store->updateCoins(); // the coins show as the store opens
        }
    }
    void on_update() override
    {
        const auto& players = data().players;
        if (!store || store->currentSelected < 0 ||
            static_cast<size_t>(store->currentSelected) >= players.size()) {
            return;
        }
        const PlayerDef& p = players[static_cast<size_t>(store->currentSelected)];
        name->text = p.name;
        stats->text = fmt::format("Top speed {:.0f} km/h   Power {:.0f} kN   Weight {:.1f} t",
                                  p.top_speed_kmh, p.engine_force / 1000.0f, p.mass / 1000.0f);
    }
};

} // namespace

void build_store(hm::Scene& scene)
{
    const KitData& tables = data();
    hm::GameObject& cam_obj = scene.create("SelectionCamera");
    cam_obj.set_position({0.0f, 3.2f, -8.5f});
    cam_obj.look_at({0.0f, 1.0f, 0.0f});
    auto& camera = cam_obj.add<hm::Camera>();
    camera.background = hm::Color(0.5f, 0.68f, 0.85f, 1.0f);
    hm::GameObject& sun = scene.create("Sun");
    sun.set_euler_angles({45.0f, 30.0f, 0.0f});
    sun.add<hm::Light>();
    hm::GameObject& floor = scene.create("Turntable");
    floor.add<hm::MeshRenderer>(hm::Mesh::cylinder(4.0f, 0.3f, 32),
                                hm::Material::colored(hm::Color::rgb8(90, 90, 96)), true);

    hm::GameObject& players = scene.create("Players");
    std::vector<hm::GameObject*> shown;
    for (size_t i = 0; i < tables.players.size(); ++i) {
        hm::GameObject& t =
            tractor_model(scene, fmt::format("Player{}", i), tables.players[i], &players);
        t.set_position({0.0f, 1.0f, 0.0f});
        t.set_euler_angles({0.0f, 140.0f, 0.0f});
        // One tractor at a time, turned a little faster than the garage's line-up.
        t.add<scenes::Turntable>().degrees_per_second = 25.0f;
        t.set_active(i == 0);
        shown.push_back(&t);
    }

    const art::Theme& theme = art::kKitTheme;
    hm::GameObject& canvas = screen_canvas(scene, "Canvas");
    hm::GameObject& root = hm::ui::panel(canvas, "Store", hm::ui::fill());
    root.add<SafeAera>();
    root.add<hm::MinWidth>().width = 1080.0f;
    auto& store = root.add<SelectionStoreHandler>();
    store.objectSelected = shown;
    store.currentSelected = 0;
    // The 3D row shows with the store panel; the canvas keeps the store's camera.
    auto& coupling = root.add<OnEnableDisable>();
    coupling.Guns = &players;
    coupling.canvas = canvas.get<hm::Canvas>();
    coupling.SelectionCamera = &camera;

    // A plate under the title, the tractor's name and its figures: the sky behind is bright.
    hm::GameObject& plate = hm::ui::panel(root, "Plate", hm::ui::top(0, -30, 1500, 270),
                                          art::palette::kPanel.with_alpha(0.8f));
    plate.get<hm::Image>()->corner_radius = theme.card_radius;
    hm::narrow_place(plate, hm::ui::top(0, -30, 1060, 270), 1400.0f);
    hm::Text& title =
        label(theme, root, "Title", "CHOOSE YOUR TRACTOR", Type::Title,
              hm::ui::top(0, -40, 1400, 110), hm::TextAnchor::MiddleCenter, theme.accent);
    // A phone upright is a little narrower than the line: it takes the width, a size smaller.
    title.best_fit = true;
    title.wrap = false;
    title.min_size = theme.type.heading;
    hm::narrow_place(title.go(), hm::ui::top(0, -40, 1000, 110), 1400.0f);
    // Under the title, which runs nearly the width of the screen.
    store.UserCoinsText = &kit_coin_box(theme, root, hm::ui::top_right(-40, -170, 420, 90));
    // A narrow screen (a phone upright): the coins under the tractor's name and figures.
    hm::narrow_place(*store.UserCoinsText->go().parent(), hm::ui::top_right(-40, -310, 420, 90),
                     1400.0f);
    auto& info = root.add<PlayerInfo>();
    info.store = &store;
    info.name =
        &label(theme, root, "PlayerName", "", Type::Heading, hm::ui::top(0, -160, 1200, 80));
    info.stats = &label(theme, root, "PlayerStats", "", Type::Body, hm::ui::top(0, -230, 1400, 60));
    hm::narrow_place(info.stats->go(), hm::ui::top(0, -230, 1240, 60), 1400.0f);

    using Store = SelectionStoreHandler;
    auto with_click = [&store](auto... fns) {
        return call(store, &Store::PlayButtonClickSound, fns...);
    };
    const ButtonStyle arrow = {.role = Role::Info, .type = Type::Heading};
    const ButtonRow rows[] = {
        {"Left", "<", hm::ui::left(80, 0, 140, 180),
         [&store] {
             store.PlayButtonClickSound();
             store.leftRightState(false);
         },
         arrow},
        {"Right", ">", hm::ui::right(-80, 0, 140, 180),
         [&store] {
             store.PlayButtonClickSound();
             store.leftRightState(true);
         },
         arrow},
        {"Select",
         "SELECT",
         hm::ui::bottom(0, 60, 420, 130),
         with_click(&Store::selectedPlayer),
         {.type = Type::Heading}},
        {"Buy",
         "BUY",
         hm::ui::bottom(0, 60, 420, 130),
         with_click(&Store::buyProduct),
         {.role = Role::Accent, .type = Type::Heading}},
    };
    const auto made = buttons(theme, root, rows);
    // A narrow store has no room for SELECT (or BUY) between BACK and UNLOCK ALL: it stands
    // over them, the price over it; the tractor fills the width, so the arrows flank the price.
    hm::narrow_place(*made[0], hm::ui::bottom(-300, 320, 140, 140), 1400.0f);
    hm::narrow_place(*made[1], hm::ui::bottom(300, 320, 140, 140), 1400.0f);
    hm::narrow_place(*made[2], hm::ui::bottom(0, 180, 420, 130), 1400.0f);
    hm::narrow_place(*made[3], hm::ui::bottom(0, 180, 420, 130), 1400.0f);
    store.leftButton = made[0];
    store.rightButton = made[1];
    store.selectPlayer = made[2];
    store.buyPlayer = made[3];
    hm::GameObject& cost =
        hm::ui::panel(root, "Cost", hm::ui::bottom(0, 210, 420, 80), hm::Color(0, 0, 0, 0.5f));
    hm::narrow_place(cost, hm::ui::bottom(0, 350, 420, 80), 1400.0f);
    store.costOfPlayer = &cost;
    store.costOfPlayerText = &label(theme, cost, "Price", "0", Type::Body, hm::ui::fill(),
                                    hm::TextAnchor::MiddleCenter, theme.accent);

    hm::GameObject& poor_root =
        dialog(theme, canvas, {"NotEnoughCoins", "NOT ENOUGH COINS", {1000, 500}});
    close_on_back(poor_root, &SoundManager::playClickIfPresent);
    hm::GameObject& poor = card_of(poor_root);
    label(theme, poor, "Text", "Win levels or open the reward box for more coins.", Type::Body,
          hm::ui::center(0, 20, 900, 120));
    button(theme, poor, {"Ok", "OK", hm::ui::bottom(0, 40, 300, 100), [&store, &poor_root] {
                             store.PlayButtonClickSound();
                             poor_root.set_active(false);
                         }});
    poor_root.set_active(false);
    store.notEnoughCoins = &poor_root;

    const ButtonRow ways[] = {
        {"Back",
         "BACK",
         hm::ui::bottom_left(40, 40, 300, 100),
         with_click(&Store::BackBtn),
         {.role = Role::Secondary}},
        {"UnlockAll",
         "UNLOCK ALL",
         hm::ui::bottom_right(-40, 40, 360, 100),
         with_click(&Store::UnlockAllGuns),
         {.role = Role::Danger}},
    };
    buttons(theme, root, ways);

    loading_panel_for(store, theme, canvas, "LOADING FARM");
}

} // namespace scenes::kit
