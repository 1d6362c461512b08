// The windowed game, ended by SIGHUP (the desktop session gone) or by losing its X server, still
// saves the value it wrote just before. The real program runs on an X server of the test's own;
// a scenario writes the value and prints a marker, and the test ends the game the moment it
// sees the marker, well before the store's own autosave would have saved it.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>

#include "child_process.hpp"
#include "hardening_support.hpp"
#include "platform/prefs/pref_store.hpp"

namespace fs = std::filesystem;

namespace {

using hardening::find_program;
using hardening::Pipe;
using hardening::Process;

enum class Ending { Sighup, XServerLost };

struct Case {
    Ending ending;
    int exit_code;        ///< what the game exits with
    const char* log_line; ///< what its log says on the way out
};

/// Starts an X server on a free display, the windowed game on a fresh data folder with a
/// scenario that writes 4242 coins, ends it as `c` says once the value is written, and checks
/// the ending was orderly and the coins are on disk.
void end_the_windowed_game(const Case& c)
{
    const auto xvfb = find_program("Xvfb");
    if (!xvfb) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/packages.txt lists xvfb for CI)";
    }
    hardening::TempDir dir("windowend");
    ASSERT_FALSE(dir.path().empty());
    const fs::path data = dir.path() / "data";
    const fs::path scenario = dir.path() / "write_then_wait.scn";
    std::ofstream(scenario) << "pref set int TotalScore 4242\n"
                               "log \"value written\"\n"
                               "frames 100000000\n";

    // The server writes the display it chose to `display`, then serves until it is killed.
    Pipe display;
    ASSERT_GE(display.read, 0);
    Process server;
    ASSERT_TRUE(server.start({xvfb->string(), "-displayfd", std::to_string(display.write),
                              "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"},
                             {}, -1, display.write));
    display.close_write();
    std::string number;
    Process::drain(display.read, number, 10000);
    for (int i = 0; i < 50 && number.find('\n') == std::string::npos; ++i) {
        Process::drain(display.read, number, 200);
    }
    ASSERT_NE(number.find('\n'), std::string::npos) << "the X server did not start";
    number.resize(number.find('\n'));

    Pipe out;
    ASSERT_GE(out.read, 0);
    Process game;
    ASSERT_TRUE(game.start({HM_GAME_PROGRAM, "--scenario", scenario.string(), "--data-dir",
                            data.string(), "--width", "640", "--height", "360"},
                           {"DISPLAY=:" + number, "SDL_AUDIODRIVER=dummy",
                            // The player's own settings are neither read nor written.
                            "HOME=" + dir.path().string(),
                            "XDG_CONFIG_HOME=" + (dir.path() / "config").string(),
                            "XDG_DATA_HOME=" + (dir.path() / "share").string()},
                           out.write));
    out.close_write();

    std::string output;
    ASSERT_TRUE(game.read_until(out.read, "value written", std::chrono::seconds(60), output))
        << output;

    ::kill(c.ending == Ending::Sighup ? game.pid : server.pid,
           c.ending == Ending::Sighup ? SIGHUP : SIGKILL);
    ASSERT_TRUE(game.wait(std::chrono::seconds(30), out.read, output)) << "the game did not end\n"
                                                                       << output;
    ASSERT_TRUE(WIFEXITED(*game.status)) << "ended by signal " << WTERMSIG(*game.status) << "\n"
                                         << output;
    EXPECT_EQ(WEXITSTATUS(*game.status), c.exit_code) << output;

    std::ifstream log_file(data / "harrowmere.log");
    const std::string log((std::istreambuf_iterator<char>(log_file)), {});
    EXPECT_NE(log.find(c.log_line), std::string::npos) << log;
    auto saved = hm::PrefStore::open(data / "prefs.db", [](std::string_view) {});
    EXPECT_EQ(saved->get_int("TotalScore"), 4242);
}

TEST(WindowEnd, SighupSavesTheLastValueAndExitsNormally)
{
    end_the_windowed_game({Ending::Sighup, 0, "harrowmere: ending on signal 1; saving first"});
}

TEST(WindowEnd, ALostXServerSavesTheLastValue)
{
    // The display library ends the process with exit(1) when its connection breaks.
    end_the_windowed_game({Ending::XServerLost, 1,
                           "ended by exit() from inside a library (the display connection "
                           "lost?); the store is saved"});
}

} // namespace
