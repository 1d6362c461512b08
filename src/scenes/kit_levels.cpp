// The kit's level list (build index 2): one button per kit level, each with its lock mark as
// child 0, the coin total, back and unlock-all.

#include <functional>

#include <fmt/format.h>

#include "audio/SafeAera.hpp"
#include "frontend/StarRow.hpp"
#include "frontend/WonMark.hpp"
#include "kit/LevelSelection.hpp"
#include "platform/core/checked_cast.hpp"
#include "platform/render/camera.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/min_width.hpp"
#include "platform/ui/narrow_place.hpp"
#include "progress/stars.hpp"
#include "scenes/kit_builders.hpp"
#include "scenes/kit_parts.hpp"
#include "scenes/scene_parts.hpp"
#include "scenes/themed_ui.hpp"

namespace scenes::kit {

namespace {

/// Runs one call before its first frame: the list shows the coins as it opens.
class OnStartCall : public hm::Component {
  public:
    std::function<void()> call;

  protected:
    void on_start() override
    {
        if (call) {
            call();
        }
    }
};

} // namespace

/// A level list fewer units across than this cannot hold four levels a row.
constexpr float kNarrowLevels = 1400.0f;

void build_levels(hm::Scene& scene)
{
    const KitData& tables = data();
    auto& camera = scene.create("Camera").add<hm::Camera>();
    camera.background = hm::Color(0.2f, 0.34f, 0.22f, 1.0f);
    const art::Theme& theme = art::kKitTheme;
    hm::GameObject& canvas = screen_canvas(scene, "Canvas");
    hm::GameObject& root = hm::ui::panel(canvas, "LevelSelection", hm::ui::fill());
    root.add<SafeAera>();
    root.add<hm::MinWidth>().width = 1080.0f;
    auto& list = root.add<LevelSelection>();

    label(theme, root, "Title", "CHOOSE A LEVEL", Type::Title, hm::ui::top(0, -50, 1400, 120),
          hm::TextAnchor::MiddleCenter, theme.accent);
    list.UserCoinsText = &kit_coin_box(theme, root, hm::ui::top_right(-40, -40, 420, 90));
    // A narrow screen (a phone upright): the coins under the title, the levels two a row.
    hm::narrow_place(*list.UserCoinsText->go().parent(), hm::ui::top_right(-40, -180, 420, 90),
                     kNarrowLevels);

    hm::GameObject& grid = hm::ui::panel(root, "Levels", hm::ui::center(0, -20, 1600, 640));
    hm::narrow_place(grid, hm::ui::center(0, -60, 800, 1280), kNarrowLevels);
    const int per_row = 4;
    for (size_t i = 0; i < tables.levels.size(); ++i) {
        const int col = static_cast<int>(i) % per_row;
        const int row = static_cast<int>(i) / per_row;
        const float x = -600.0f + 400.0f * static_cast<float>(col);
        const float y = 160.0f - 320.0f * static_cast<float>(row);
        hm::GameObject& b = hm::ui::panel(grid, fmt::format("Level{}", i + 1),
                                          hm::ui::center(x, y, 360, 280), theme.info);
        hm::narrow_place(b,
                         hm::ui::center(-200.0f + 400.0f * static_cast<float>(i % 2),
                                        480.0f - 320.0f * static_cast<float>(i / 2), 360, 280),
                         1600.0f);
        auto& btn = b.add<hm::Button>();
        const int level = static_cast<int>(i);
        btn.on_click.add_listener([&list, level] {
            list.PlayButtonClickSound();
            list.selectLevel(level);
        });
        b.get<hm::Image>()->corner_radius = theme.button_radius;
        // Child 0: the lock mark, active while the level is locked; the padlock shows it.
        hm::GameObject& lock = hm::ui::panel(b, "Lock", hm::ui::fill());
        label(theme, b, "Number", std::to_string(i + 1), Type::Title,
              hm::ui::center(0, 24, 300, 120));
        // The stars of a level already won, along the top of the button.
        hm::GameObject& won = hm::ui::panel(b, "Won", hm::ui::top(0, -4, 210, 52));
        auto& star_row = won.add<StarRow>();
        for (int s = 0; s < 3; ++s) {
            star_row.icons.push_back(&hm::ui::icon(
                won, "Star" + std::to_string(s + 1), hm::Icon::StarOutline, 48,
                hm::ui::left(70.0f * static_cast<float>(s), 0, 70, 52), theme.accent));
        }
        auto& mark = b.add<WonMark>();
        mark.level = level;
        mark.mark = &won;
        mark.row = &star_row;
        mark.best = stars::kit_best;
        const LevelDef& def = tables.levels[i];
        label(theme, b, "Name", def.name, Type::Body, hm::ui::bottom(0, 56, 340, 50));
        label(theme, b, "Time",
              fmt::format("{}:{:02}", hm::to_int(def.time) / 60, hm::to_int(def.time) % 60),
              Type::Caption, hm::ui::bottom(0, 16, 340, 36), hm::TextAnchor::MiddleCenter,
              theme.accent);
        // A level opens when the one before it is won. The padlock shows exactly while the lock
        // mark does: the mark must stay the button's first child, so the padlock, its last
        // child, draws over the number and the name.
        auto& follow = b.add<ShowWith>();
        follow.shown_with = &lock;
        follow.parts.push_back(
            &padlock(theme, b, "Padlock", fmt::format("Win level {}\nto open", i), 90));
    }
    list.levelsParent = &grid;

    const ButtonRow rows[] = {
        {"Back",
         "BACK",
         hm::ui::bottom_left(40, 40, 300, 100),
         call(list, &LevelSelection::PlayButtonClickSound, &LevelSelection::BackBtn),
         {.role = Role::Secondary}},
        {"UnlockAll",
         "UNLOCK ALL",
         hm::ui::bottom_right(-40, 40, 360, 100),
         call(list, &LevelSelection::PlayButtonClickSound, &LevelSelection::UnlockAllLevels),
         {.role = Role::Danger}},
    };
    buttons(theme, root, rows);

    loading_panel_for(list, theme, canvas, "LOADING GARAGE");

    scene.create("CoinText").add<OnStartCall>().call = [&list] { list.updateCoins(); };
}

} // namespace scenes::kit
