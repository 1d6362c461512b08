// What a frame costs when nothing changes: the level's result dialog (time scale 0) on a
// harvester level played by the autopilot, where the last cut plants were still shrinking when
// the dialog opened. Nothing is re-merged, laid out or drawn again.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/game.hpp"
#include "autopilot/autopilot.hpp"
#include "missions/Manager.hpp"
#include "missions/UIScript.hpp"
#include "platform/anim/tween.hpp"
#include "platform/render/render_system.hpp"
#include "platform/render/ui_draw_list.hpp"
#include "platform/ui/ui_system.hpp"
#include "progress/General.hpp"
#include "support/temp_dir.hpp"

namespace app {
namespace {

/// A headless game in `dir` that went from the menu into campaign level `level` (0-based),
/// played by the autopilot.
std::unique_ptr<Game> played_level(const hm::test::TempDir& dir, int level)
{
    Options o;
    o.headless = true;
    o.data_dir = dir.path();
    o.scene = "Menu";
    auto game = std::make_unique<Game>(o);
    game->frame();
    General::CurrentLevel = level;
    game->engine().scenes().load("GamePlay");
    game->frame();
    game->autopilot().set_enabled(true);
    return game;
}

TEST(FrameCost, TheResultDialogAtTimeScaleZeroMovesNothingAndRebuildsNothing)
{
    hm::test::TempDir dir("frame-cost");
    const std::unique_ptr<Game> owned = played_level(dir, 3); // the wheat harvester
    Game& game = *owned;
    for (int i = 0; i < 60 * 600 && !game.autopilot().level_over(); ++i) {
        game.frame();
    }
    ASSERT_TRUE(game.autopilot().level_over());
    UIScript* level = UIScript::instance.get();
    ASSERT_TRUE(level && level->dia_success && level->dia_success->active_in_hierarchy());
    // The dialog's own entrance runs in unscaled time; let it finish.
    for (int i = 0; i < 60 * 3; ++i) {
        game.frame();
    }
    ASSERT_EQ(game.engine().time().time_scale(), 0.0f);

    // A plant cut just as the dialog opened: its tween starts while the game is paused.
    Manager* field = Manager::instance.get();
    ASSERT_TRUE(field && !field->patches.empty());
    hm::GameObject* last_cut = field->patches.back()->child(0);
    ASSERT_TRUE(last_cut && last_cut->get<hm::TweenScale>());
    last_cut->get<hm::TweenScale>()->set_enabled(true);
    game.frame();

    // Every plant as the dialog holds it: none may move, the tween that runs included.
    struct Held {
        hm::GameObject* plant;
        uint64_t version;
    };
    std::vector<Held> held;
    int running = 0;
    for (hm::GameObject* patch : field->patches) {
        for (size_t k = 0; k < patch->child_count(); ++k) {
            hm::GameObject* plant = patch->child(k);
            if (auto* tween = plant->get<hm::TweenScale>()) {
                held.push_back({plant, plant->transform_version()});
                running += tween->enabled() ? 1 : 0;
            }
        }
    }
    ASSERT_GT(held.size(), 100u) << "the harvester level has four plants a patch";
    auto* rs = game.engine().system<hm::RenderSystem>();
    ASSERT_TRUE(rs);
    auto* ui = game.engine().system<hm::UiSystem>();
    ASSERT_TRUE(ui);
    for (int i = 0; i < 30; ++i) {
        game.frame();
        const hm::RenderStats& s = rs->stats_last_frame();
        EXPECT_EQ(s.batch_rebuilds, 0) << "frame " << i;
        EXPECT_EQ(s.batch_updates, 0) << "frame " << i;
        EXPECT_EQ(s.ui_rebuilds, 0) << "frame " << i;
        EXPECT_EQ(s.ui_updates, 0) << "frame " << i;
        EXPECT_EQ(ui->laid_out_last_frame(), 0) << "frame " << i;
        EXPECT_EQ(ui->drawn_last_frame(), 0) << "frame " << i;
    }
    for (const Held& h : held) {
        EXPECT_EQ(h.plant->transform_version(), h.version) << "a held tween moved its plant";
    }
    EXPECT_GE(running, 1);
    game.shutdown();
}

// Played for real, with panels opening and closing, marks moving and labels counting: what the
// UI keeps from frame to frame is at every moment what a layout from nothing gives.
TEST(FrameCost, TheKeptUiIsAlwaysWhatALayoutFromNothingGives)
{
    hm::test::TempDir dir("frame-cost-ui");
    const std::unique_ptr<Game> owned =
        played_level(dir, 23); // the cotton harvester: the biggest minimap
    Game& game = *owned;
    auto* ui = game.engine().system<hm::UiSystem>();
    ASSERT_TRUE(ui);
    int compared = 0;
    for (int i = 0; i < 3000; ++i) {
        game.frame();
        if (i % 50 != 0) {
            continue;
        }
        hm::UiDrawList kept;
        ui->layout();
        ui->emit(kept);
        hm::UiSystem fresh;
        hm::UiDrawList from_nothing;
        fresh.layout();
        fresh.emit(from_nothing);
        ASSERT_EQ(kept.size(), from_nothing.size()) << "frame " << i;
        ASSERT_TRUE(kept == from_nothing) << "frame " << i;
        ++compared;
    }
    EXPECT_EQ(compared, 60);
    game.shutdown();
}

} // namespace
} // namespace app
