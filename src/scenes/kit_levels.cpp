// The kit's level list (build index 2): one button per kit level, each with its lock mark as
// child 0, the coin total, back and unlock-all.

#include <functional>

#include <fmt/format.h>

#include "audio/SafeAera.hpp"
#include "frontend/StarRow.hpp"
#include "frontend/WonMark.hpp"
#include "kit/LevelSelection.hpp"
#include "platform/render/camera.hpp"
#include "platform/ui/button.hpp"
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

void build_levels(hm::Scene& scene)
{
    const KitData& tables = data();
    auto& camera = scene.create("Camera").add<hm::Camera>();
    camera.background = hm::Color(0.2f, 0.34f, 0.22f, 1.0f);
    hm::GameObject& canvas = scenes::screen_canvas(scene, "Canvas");
    hm::GameObject& root = hm::ui::panel(canvas, "LevelSelection", hm::ui::fill());
    root.add<SafeAera>();
    auto& list = root.add<LevelSelection>();

    hm::ui::text(root, "Title", "CHOOSE A LEVEL", 84.0f, hm::ui::top(0, -50, 1400, 120),
                 hm::TextAnchor::MiddleCenter, kGold);
    hm::GameObject& coins = hm::ui::panel(root, "Coins", hm::ui::top_right(-40, -40, 420, 90),
                                          hm::Color(0, 0, 0, 0.45f));
    list.UserCoinsText =
        &hm::ui::text(coins, "UserCoinsText", "0", 48.0f, hm::ui::right(-20, 0, 300, 80),
                      hm::TextAnchor::MiddleRight, kGold);

    hm::GameObject& grid = hm::ui::panel(root, "Levels", hm::ui::center(0, -20, 1600, 640));
    const int per_row = 4;
    for (size_t i = 0; i < tables.levels.size(); ++i) {
        const int col = static_cast<int>(i) % per_row;
        const int row = static_cast<int>(i) / per_row;
        const float x = -600.0f + 400.0f * static_cast<float>(col);
        const float y = 160.0f - 320.0f * static_cast<float>(row);
        hm::GameObject& b = hm::ui::panel(grid, fmt::format("Level{}", i + 1),
                                          hm::ui::center(x, y, 360, 280), kBlue);
        auto& btn = b.add<hm::Button>();
        const int level = static_cast<int>(i);
        btn.on_click.add_listener([&list, level] {
            list.PlayButtonClickSound();
            list.selectLevel(level);
        });
        // Child 0: the lock mark, shown while the level is locked.
        hm::GameObject& lock =
            hm::ui::panel(b, "Lock", hm::ui::fill(), hm::Color(0.05f, 0.05f, 0.05f, 0.75f));
        hm::ui::text(lock, "Text", "LOCKED", 40.0f, hm::ui::top(0, -12, 340, 50),
                     hm::TextAnchor::MiddleCenter, kGold);
        hm::ui::text(b, "Number", std::to_string(i + 1), 90.0f, hm::ui::center(0, 40, 300, 120));
        // The stars of a level already won, along the top of the button.
        hm::GameObject& won = hm::ui::panel(b, "Won", hm::ui::top(0, -4, 210, 64));
        auto& star_row = won.add<StarRow>();
        for (int s = 0; s < 3; ++s) {
            star_row.icons.push_back(
                &hm::ui::icon(won, "Star" + std::to_string(s + 1), hm::Icon::StarOutline, 56,
                              hm::ui::left(70.0f * static_cast<float>(s), 0, 70, 64), kGold));
        }
        auto& mark = b.add<WonMark>();
        mark.level = level;
        mark.mark = &won;
        mark.row = &star_row;
        mark.best = stars::kit_best;
        const LevelDef& def = tables.levels[i];
        hm::ui::text(b, "Name", def.name, 34.0f, hm::ui::bottom(0, 40, 340, 50));
        hm::ui::text(b, "Time",
                     fmt::format("{}:{:02}", static_cast<int>(def.time) / 60,
                                 static_cast<int>(def.time) % 60),
                     28.0f, hm::ui::bottom(0, 8, 340, 36), hm::TextAnchor::MiddleCenter, kGold);
    }
    list.levelsParent = &grid;

    kit_button(
        root, "Back", "BACK", hm::ui::bottom_left(40, 40, 300, 100),
        [&list] {
            list.PlayButtonClickSound();
            list.BackBtn();
        },
        kGrey);
    kit_button(
        root, "UnlockAll", "UNLOCK ALL", hm::ui::bottom_right(-40, 40, 360, 100),
        [&list] {
            list.PlayButtonClickSound();
            list.UnlockAllLevels();
        },
        kRed);

    LoadingPanel loading = loading_panel(canvas, "LOADING GARAGE");
    list.loadingPanel = loading.panel;
    list.LoadingBar = loading.bar;
    list.loading_Text = loading.text;

    scene.create("CoinText").add<OnStartCall>().call = [&list] { list.updateCoins(); };
}

} // namespace scenes::kit
