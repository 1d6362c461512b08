// The frame readout and the --stats file, on a headless game.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/frame_stats.hpp"
#include "app/game.hpp"
#include "platform/render/render_system.hpp"
#include "platform/render/ui_draw_list.hpp"
#include "platform/ui/ui_system.hpp"
#include "support/temp_dir.hpp"
#include "support/test_world.hpp"

namespace app {
namespace {

// The game lives in its own block so that shutdown() and the destructor have both run before the
// stats file is opened for reading below.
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
        // The frame cap turns a clock that never advances into a failure here instead of an
        // endless loop. The loop stops at the first frame that reaches two seconds, so the count
        // must be exactly 2.
        ASSERT_EQ(game.frame_stats().seconds(), 2);
        EXPECT_NE(game.frame_stats().readout().find(" fps  "), std::string::npos);

        // Shown, it is drawn; F3 again hides it.
        hm::UiDrawList list;
        // draw() is called directly with a list of its own, so the count holds nothing of the
        // menu's own UI.
        game.frame_stats().draw(list, 1280, 720);
        EXPECT_EQ(list.text_count(), 1u);
        game.engine().input().tap(hm::Key::F3);
        game.frame();
        EXPECT_FALSE(game.frame_stats().readout_shown());
        hm::UiDrawList hidden;
        game.frame_stats().draw(hidden, 1280, 720);
        EXPECT_EQ(hidden.size(), 0u);
        game.shutdown();
    }
    std::ifstream in(o.stats);
    // regex_match must cover the whole line, so an added, missing or reordered field fails, as
    // does a changed number of decimals. Only the time is captured.
    const std::regex line(
        R"(time=(\d+) fps=\d+\.\d frame_ms=\d+\.\d{3} draw_calls=\d+ triangles=\d+ rss_mb=\d+\.\d)");
    std::string text;
    int n = 0;
    while (std::getline(in, text)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, line)) << text;
        // The counter is also the expected time: the first line must say time=1 and the second
        // time=2, so a skipped or repeated second fails.
        EXPECT_EQ(std::stoi(m[1]), ++n);
    }
    EXPECT_EQ(n, 2);
}

// On Linux /dev/full opens normally and fails each write with "No space left on device". Three
// seconds are played so that a report made for every line would show up more than once.
TEST(FrameStats, AStatsFileThatCannotBeWrittenIsReportedOnce)
{
    hm::test::TempDir dir("frame-stats-full");
    Options o;
    o.headless = true;
    o.data_dir = dir.path() / "data";
    o.scene = "Menu";
    o.stats = "/dev/full";
    Game game(o);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2'000'000 && game.frame_stats().seconds() < 3; ++i) {
        game.frame();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(game.frame_stats().seconds(), 3) << "the readout goes on";
    const std::string line = "cannot write the stats file /dev/full (No space left on device)";
    ASSERT_NE(said.find(line), std::string::npos) << said;
    // The second search starts one character past the first hit, so finding nothing means the
    // message was printed once.
    EXPECT_EQ(said.find(line, said.find(line) + 1), std::string::npos) << "once: " << said;
    game.shutdown();
}

// Shown over a level, the readout must be read: the field bar, the kit's time and every title
// stand at the top, so it may cover no text or button of the screens a player turns it on in.
TEST(FrameStats, TheReadoutCoversNoTextOrButtonOfTheMenuOrALevel)
{
    // Objects in show must exist and are switched on. Those in hide are switched off if present,
    // and a missing one is no failure.
    struct Case {
        const char* scene;
        std::vector<const char*> show, hide;
    };
    const Case cases[] = {
        {"Menu", {}, {}},
        {"GamePlay", {"Canvas/HUD/ProgressBar"}, {"Canvas/LoadingScreen", "Canvas/Objective"}},
        {"KitMenu", {}, {}},
        {"KitGamePlay", {}, {"Canvas/LoadingPanel", "Canvas/ObjectiveDialog"}},
    };
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{800, 600}}) {
        for (const Case& c : cases) {
            hm::test::TempDir dir("frame-readout");
            Options o;
            o.headless = true;
            o.data_dir = dir.path() / "data";
            o.scene = c.scene;
            o.width = w;
            o.height = h;
            Game game(o);
            for (int i = 0; i < 60; ++i) {
                game.frame();
            }
            for (const char* p : c.show) {
                ASSERT_NE(hm::test::object_at(p), nullptr) << p;
                hm::test::object_at(p)->set_active(true);
            }
            for (const char* p : c.hide) {
                if (hm::GameObject* obj = hm::test::object_at(p)) {
                    obj->set_active(false);
                }
            }
            game.frame();
            auto* ui = game.engine().system<hm::UiSystem>();
            ASSERT_NE(ui, nullptr);
            // Both rectangles are x, y, width and height. They are apart when one ends at or
            // before the start of the other on either axis, so touching edges are allowed: a box
            // at x 10 of width 100 is clear of an entry starting at x 110.
            const glm::vec4 r = FrameStats::box(w, h);
            int seen = 0;
            for (const hm::UiEntry& e : ui->list_active()) {
                // Without this count, an empty UI list would pass the overlap check without
                // testing anything.
                seen += e.label.empty() ? 0 : 1;
                const glm::vec4& b = e.rect;
                const bool apart =
                    r.x + r.z <= b.x || b.x + b.z <= r.x || r.y + r.w <= b.y || b.y + b.w <= r.y;
                EXPECT_TRUE(apart) << w << "x" << h << " " << c.scene << ": the readout covers "
                                   << e.path << " \"" << e.label << "\"";
            }
            EXPECT_GT(seen, 0) << c.scene; // the screen was really up
            game.shutdown();
        }
    }
}

} // namespace
} // namespace app
