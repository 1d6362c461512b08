// One game per data folder: a second copy refuses before it touches anything and the first
// loses nothing; saves write only what changed; no switch in the environment empties a folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>

#include "app/data_folder_lock.hpp"
#include "app/game.hpp"
#include "child_process.hpp"
#include "hardening_support.hpp"
#include "platform/prefs/pref_store.hpp"
#include "progress/keys.hpp"

namespace fs = std::filesystem;

namespace {

app::Options headless_on(const fs::path& data_dir)
{
    app::Options o = hardening::headless_game(data_dir);
    o.frames = 3;
    return o;
}

/// Name, size and modification time of every file in the folder.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> snapshot(const fs::path& dir)
{
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        out[e.path().filename().string()] = {e.is_regular_file() ? e.file_size() : 0,
                                             e.last_write_time()};
    }
    return out;
}

TEST(DataFolder, ASecondCopyRefusesWithOneLineAndTheFirstLosesNothing)
{
    hardening::TempDir dir("twocopies");
    ASSERT_FALSE(dir.path().empty());
    const fs::path data = dir.path() / "data";
    app::Game first(headless_on(data));
    first.frame();
    first.engine().prefs().set_int(kTotalScore.name, 3750);
    ASSERT_TRUE(first.engine().prefs().flush());
    const auto before = snapshot(data);

    {
        app::Game second(headless_on(data));
        EXPECT_NE(second.startup_error().find("already running"), std::string::npos)
            << second.startup_error();
        testing::internal::CaptureStderr();
        EXPECT_NE(second.run(), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("another copy of Harrowmere is already running"), std::string::npos)
            << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(second.engine().prefs().get_int(kTotalScore.name), 0) << "the store not read";
        second.shutdown();
    }
    EXPECT_EQ(snapshot(data), before) << "the second copy touched the folder";

    first.engine().prefs().set_int(kTotalScore.name, 4000);
    first.shutdown();
    // With the first copy gone, the next one starts and reads everything.
    app::Game third(headless_on(data));
    EXPECT_TRUE(third.startup_error().empty()) << third.startup_error();
    EXPECT_EQ(third.engine().prefs().get_int(kTotalScore.name), 4000);
}

TEST(DataFolder, TwoRunningProgramsOnOneFolder)
{
    // The program itself, twice, as a player starting it again from the desktop: the copy that
    // finds the folder in use says so in one line and exits 1; the first plays on and saves.
    hardening::TempDir dir("twoprograms");
    ASSERT_FALSE(dir.path().empty());
    const fs::path data = dir.path() / "data";
    const fs::path scenario = dir.path() / "earn_then_play.scn";
    std::ofstream(scenario) << "pref set int TotalScore 3750\n"
                               "log \"earned\"\n"
                               "frames 100000000\n";
    using namespace std::chrono_literals;
    hardening::Pipe first_out;
    hardening::Process first;
    ASSERT_TRUE(first.start({HM_GAME_PROGRAM, "--headless", "--scenario", scenario.string(),
                             "--data-dir", data.string()},
                            {}, first_out.write));
    first_out.close_write();
    std::string first_said;
    ASSERT_TRUE(first.read_until(first_out.read, "earned", 60s, first_said)) << first_said;

    hardening::Pipe second_out;
    hardening::Process second;
    ASSERT_TRUE(
        second.start({HM_GAME_PROGRAM, "--headless", "--frames", "10", "--data-dir", data.string()},
                     {}, second_out.write));
    second_out.close_write();
    std::string second_said;
    ASSERT_TRUE(second.wait(30s, second_out.read, second_said)) << second_said;
    ASSERT_TRUE(WIFEXITED(*second.status)) << second_said;
    EXPECT_EQ(WEXITSTATUS(*second.status), 1);
    EXPECT_NE(second_said.find("another copy of Harrowmere is already running on " + data.string()),
              std::string::npos)
        << second_said;
    EXPECT_EQ(std::count(second_said.begin(), second_said.end(), '\n'), 1) << second_said;

    ::kill(first.pid, SIGTERM);
    ASSERT_TRUE(first.wait(30s, first_out.read, first_said)) << first_said;
    ASSERT_TRUE(WIFEXITED(*first.status)) << first_said;
    EXPECT_EQ(WEXITSTATUS(*first.status), 0) << first_said;
    auto saved = hm::PrefStore::open(data / "prefs.db", [](std::string_view) {});
    EXPECT_EQ(saved->get_int(kTotalScore.name), 3750);
}

TEST(DataFolder, ALockFileThatCannotBeOpenedForWritingStillKeepsASecondCopyOff)
{
    // A directory where the lock file belongs (it cannot be opened read-write): the first copy
    // locks what it can open, and the second is refused as on a plain folder.
    hardening::TempDir dir("lockdir");
    ASSERT_FALSE(dir.path().empty());
    const fs::path data = dir.path() / "data";
    fs::create_directories(data / app::DataFolderLock::kFileName);
    app::Game first(headless_on(data));
    ASSERT_TRUE(first.startup_error().empty()) << first.startup_error();
    app::Game second(headless_on(data));
    EXPECT_NE(second.startup_error().find("already running"), std::string::npos)
        << second.startup_error();
    second.shutdown();
    first.shutdown();

    // A read-only lock file is locked through a read-only descriptor.
    fs::remove(data / app::DataFolderLock::kFileName);
    std::ofstream(data / app::DataFolderLock::kFileName) << "";
    fs::permissions(data / app::DataFolderLock::kFileName, fs::perms::owner_read);
    app::DataFolderLock a, b;
    std::string why;
    EXPECT_EQ(a.take(data, why), app::DataFolderLock::Result::Held) << why;
    EXPECT_EQ(b.take(data, why), app::DataFolderLock::Result::Taken);
    EXPECT_NE(why.find("already running"), std::string::npos) << why;
}

TEST(DataFolder, AFolderThatCannotBeUsedIsNotPlayedAndTheLineNamesTheCause)
{
    hardening::TempDir dir("nofolder");
    ASSERT_FALSE(dir.path().empty());
    std::ofstream(dir.path() / "a-file") << "not a folder";
    app::Game game(headless_on(dir.path() / "a-file" / "data"));
    EXPECT_NE(game.startup_error().find("cannot make the data folder"), std::string::npos)
        << game.startup_error();
    EXPECT_NE(game.startup_error().find("Not a directory"), std::string::npos)
        << game.startup_error();
    testing::internal::CaptureStderr();
    EXPECT_EQ(game.run(), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot start"), std::string::npos);

    // A folder that exists but takes no files (/proc): played from memory, and the store's line
    // names that, not a full disk.
    if (fs::is_directory("/proc/self")) {
        app::Game proc(headless_on("/proc"));
        ASSERT_TRUE(proc.startup_error().empty()) << proc.startup_error();
        proc.frame();
        proc.engine().prefs().set_int(kTotalScore.name, 1);
        EXPECT_FALSE(proc.engine().prefs().flush());
        proc.drain_store_log();
        std::string log;
        for (std::string_view line : proc.engine().log().lines()) {
            log += std::string(line) + "\n";
        }
        EXPECT_EQ(log.find("disk is full"), std::string::npos) << log;
        EXPECT_NE(log.find("cannot make files in /proc (No such file or directory)"),
                  std::string::npos)
            << log;
        proc.shutdown();
    }
}

TEST(DataFolder, ASaveWritesOnlyTheKeysThatChangedSinceTheLastOne)
{
    // Two stores on one file (as two copies were before the lock): each one's save must leave
    // the keys it did not change as the other wrote them.
    hardening::TempDir dir("onlychanged");
    ASSERT_FALSE(dir.path().empty());
    const fs::path file = dir.path() / "prefs.db";
    auto menu_copy = hm::PrefStore::open(file, [](std::string_view) {});
    auto playing_copy = hm::PrefStore::open(file, [](std::string_view) {});
    menu_copy->set_float(kVolume.name, 0.5f);
    ASSERT_TRUE(menu_copy->flush());
    playing_copy->set_int(kTotalScore.name, 3750);
    ASSERT_TRUE(playing_copy->flush());
    menu_copy->set_float(kVolume.name, 0.7f); // its next save
    ASSERT_TRUE(menu_copy->flush());
    menu_copy->close();
    playing_copy->close();
    auto reread = hm::PrefStore::open(file, [](std::string_view) {});
    EXPECT_EQ(reread->get_int(kTotalScore.name), 3750);
    EXPECT_EQ(reread->get_float(kVolume.name), 0.7f);
}

TEST(DataFolder, NoEnvironmentSwitchEmptiesTheFolder)
{
    hardening::TempDir dir("nofresh");
    ASSERT_FALSE(dir.path().empty());
    const fs::path data = dir.path() / "data";
    {
        app::Game game(headless_on(data));
        game.engine().prefs().set_int(kTotalScore.name, 1234);
        game.shutdown();
    }
    std::ofstream(data / "notes.txt") << "the player's own file";
    ::setenv("HM_FRESH", "1", 1);
    {
        app::Game game(headless_on(data));
        EXPECT_EQ(game.engine().prefs().get_int(kTotalScore.name), 1234);
        game.run();
    }
    ::unsetenv("HM_FRESH");
    EXPECT_TRUE(fs::exists(data / "notes.txt"));
}

} // namespace
