// The store as the running game holds it: installed in the engine, written from components,
// saved when the engine shuts down, and an unreadable file that does not stop the game.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.hpp"
#include "support/test_world.hpp"

namespace fs = std::filesystem;

namespace hm::test {
namespace {

class Saver : public Component {
  protected:
    void on_start() override
    {
        prefs().set_int("TotalScore", prefs().get_int("TotalScore") + 100);
        prefs().set_float("Volume", 0.25f);
        prefs().set_string("SelectedVehicleName", "red");
    }
};

class EngineStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(dir.path().empty()); }
    /// A game start: a fresh engine with the store file installed, its messages in the log.
    std::unique_ptr<TestWorld> start()
    {
        auto w = std::make_unique<TestWorld>();
        Log& log = w->log();
        w->engine().set_prefs(PrefStore::open(file, [&log](std::string_view l) { log.line(l); }));
        return w;
    }
    TempDir dir{"engine-store"};
    fs::path file = dir.path() / "prefs.db";
};

TEST_F(EngineStoreTest, AnOrderlyExitSavesWhatTheGameWrote)
{
    for (int run = 1; run <= 3; ++run) {
        auto w = start();
        w->spawn<Saver>();
        w->frames(2);
        EXPECT_EQ(w->prefs().get_int("TotalScore"), 100 * run);
    } // the engine shuts down here, well inside the autosave delay
    auto w = start();
    EXPECT_EQ(w->prefs().get_int("TotalScore"), 300);
    EXPECT_EQ(w->prefs().get_float("Volume"), 0.25f);
    EXPECT_EQ(w->prefs().get_string("SelectedVehicleName"), "red");
    EXPECT_EQ(w->prefs().get_int("Volume", -1), -1) << "read with another type";
}

TEST_F(EngineStoreTest, TheGameStartsOnACorruptStoreFile)
{
    std::ofstream(file, std::ios::binary) << "SQLite format 3 but not really";
    auto w = start();
    EXPECT_EQ(w->log().lines().size(), 1u);
    EXPECT_NE(w->log().lines().front().find(file.string()), std::string::npos);
    w->spawn<Saver>();
    w->frames(10);
    EXPECT_EQ(w->prefs().get_int("TotalScore"), 100) << "started from an empty store";
    w.reset();
    EXPECT_EQ(start()->prefs().get_int("TotalScore"), 100) << "and saves again";
}

} // namespace
} // namespace hm::test
