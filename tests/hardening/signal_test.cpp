// A game ended by SIGTERM, SIGINT or SIGHUP leaves by its normal exit path: the value it wrote
// just before the signal is in the file, not lost with the last unsaved second.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/exit_signals.hpp"
#include "app/game.hpp"
#include "hardening_support.hpp"
#include "platform/prefs/pref_store.hpp"
#include "progress/keys.hpp"

namespace fs = std::filesystem;

namespace {

TEST(Signals, EachEndingSignalSavesTheLastValue)
{
    app::catch_exit_signals();
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        hardening::TempDir dir("signal");
        ASSERT_FALSE(dir.path().empty());
        app::Options o;
        o.headless = true;
        o.data_dir = dir.path() / "data";
        o.scene = "Boot";
        o.frames = -1; // only the signal ends this run
        app::clear_exit_signal();
        {
            app::Game game(o);
            game.frame();
            game.engine().prefs().set_int(kTotalScore.name, 1000 + sig);
            std::raise(sig);
            EXPECT_EQ(game.run(), 0);
        } // the game object ends here, as main() ends it
        EXPECT_EQ(app::exit_signal(), sig);
        auto saved = hm::PrefStore::open(o.data_dir / "prefs.db", [](std::string_view) {});
        EXPECT_EQ(saved->get_int(kTotalScore.name), 1000 + sig);
    }
    app::clear_exit_signal();
}

TEST(Signals, AnExitFromInsideALibraryFlushesTheStore)
{
    // The X connection lost: the display library calls exit() from deep in a frame.
    hardening::TempDir dir("exitflush");
    ASSERT_FALSE(dir.path().empty());
    const fs::path data = dir.path() / "data";
    // fork() without exec, so the child writes to this test's folder; no thread runs here.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            app::catch_exit_signals();
            app::Options o;
            o.headless = true;
            o.data_dir = data;
            o.scene = "Boot";
            app::Game game(o);
            game.frame();
            game.engine().prefs().set_int(kTotalScore.name, 4242);
            std::exit(1);
        },
        ::testing::ExitedWithCode(1), "");
    auto saved = hm::PrefStore::open(data / "prefs.db", [](std::string_view) {});
    EXPECT_EQ(saved->get_int(kTotalScore.name), 4242);
    std::ifstream log_file(data / "harrowmere.log");
    const std::string log((std::istreambuf_iterator<char>(log_file)), {});
    EXPECT_NE(log.find("ended by exit() from inside a library"), std::string::npos) << log;
}

} // namespace
