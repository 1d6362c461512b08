// The frame readout and the --stats file, on a headless game.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "app/frame_stats.hpp"
#include "app/game.hpp"
#include "platform/render/render_system.hpp"
#include "platform/render/ui_draw_list.hpp"
#include "support/temp_dir.hpp"

namespace app {
namespace {

TEST(FrameStats, OneLineASecondAndF3ShowsTheReadout)
{
    hm::test::TempDir dir("frame-stats");
    Options o;
    o.headless = true;
    o.data_dir = dir.path() / "data";
    o.scene = "Menu";
    o.stats = dir.path() / "stats.txt";
    {
        Game game(o);
        EXPECT_FALSE(game.frame_stats().readout_shown());
        game.engine().input().tap(hm::Key::F3);
        game.frame();
        EXPECT_TRUE(game.frame_stats().readout_shown());
        // Two whole seconds of wall time, however fast the frames go.
        for (int i = 0; i < 2'000'000 && game.frame_stats().seconds() < 2; ++i) {
            game.frame();
        }
        ASSERT_EQ(game.frame_stats().seconds(), 2);
        EXPECT_NE(game.frame_stats().readout().find(" fps  "), std::string::npos);

        // Shown, it is drawn; F3 again hides it.
        hm::UiDrawList list;
        game.frame_stats().draw(list, 1280);
        EXPECT_EQ(list.text_count(), 1u);
        game.engine().input().tap(hm::Key::F3);
        game.frame();
        EXPECT_FALSE(game.frame_stats().readout_shown());
        hm::UiDrawList hidden;
        game.frame_stats().draw(hidden, 1280);
        EXPECT_EQ(hidden.size(), 0u);
        game.shutdown();
    }
    std::ifstream in(o.stats);
    const std::regex line(
        R"(time=(\d+) fps=\d+\.\d frame_ms=\d+\.\d{3} draw_calls=\d+ triangles=\d+ rss_mb=\d+\.\d)");
    std::string text;
    int n = 0;
    while (std::getline(in, text)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, line)) << text;
        EXPECT_EQ(std::stoi(m[1]), ++n);
    }
    EXPECT_EQ(n, 2);
}

} // namespace
} // namespace app
