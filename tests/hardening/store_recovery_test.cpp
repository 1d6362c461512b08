// A store that cannot be opened for writing at start is still read, tells the player once that
// progress is not being saved, and saves everything as soon as the cause goes; nothing readable
// is ever set aside. The journal is checkpointed after saves, and a reopen says when damage in
// the journal cost committed saves.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "app/game.hpp"
#include "frontend/Notice.hpp"
#include "hardening_support.hpp"
#include "platform/prefs/pref_store.hpp"

namespace fs = std::filesystem;

namespace {

struct Logged {
    std::mutex mutex;
    std::vector<std::string> lines;
    hm::LogSink sink()
    {
        return [this](std::string_view line) {
            std::lock_guard lock(mutex);
            lines.emplace_back(line);
        };
    }
    size_t count(std::string_view text)
    {
        std::lock_guard lock(mutex);
        size_t n = 0;
        for (const auto& l : lines) {
            n += l.find(text) != std::string::npos;
        }
        return n;
    }
};

void make_store(const fs::path& file, int32_t score)
{
    auto store = hm::PrefStore::open(file, [](std::string_view) {});
    store->set_int("TotalScore", score);
    store->close();
}

/// Flushes until a save succeeds or `limit` passes; calls tick() as the frame loop does.
bool flush_until_saved(hm::PrefStore& store, std::chrono::seconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        store.tick();
        if (store.flush()) {
            store.tick();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool nothing_set_aside(const fs::path& dir)
{
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) {
            return false;
        }
    }
    return true;
}

/// Plays frames until the save notice says `text` or ten seconds pass.
void frames_until_notice(app::Game& game, std::string_view text)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (game.save_notice()->label->text != text && std::chrono::steady_clock::now() < until) {
        game.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

/// A folder with a saved store (TotalScore 3750) that another program can hold exclusively,
/// readers too, as a backup or sync tool may.
class StoreRecovery : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.path().empty());
        make_store(file(), 3750);
    }
    void TearDown() override { release(); }

    fs::path file() const { return dir_.path() / "prefs.db"; }
    const fs::path& folder() const { return dir_.path(); }

    void lock_exclusively()
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        other_ = db; // closed by release() whatever follows
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;"
                               " UPDATE meta SET value = value; COMMIT;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    /// Safe from another thread while the store retries.
    void release()
    {
        if (sqlite3* db = other_.exchange(nullptr)) {
            sqlite3_close(db);
        }
    }

  private:
    hardening::TempDir dir_{"recovery"};
    std::atomic<sqlite3*> other_{nullptr};
};

TEST_F(StoreRecovery, LockedForAMomentAtStartThenReadAndSaved)
{
    lock_exclusively();
    std::thread release_later([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        release();
    });

    Logged log;
    auto store = hm::PrefStore::open(file(), log.sink());
    EXPECT_EQ(log.count("progress is not being saved"), 1u);
    store->set_float("Volume", 0.5f); // played meanwhile
    const bool saved = flush_until_saved(*store, std::chrono::seconds(10));
    release_later.join();
    ASSERT_TRUE(saved);
    EXPECT_EQ(log.count("works again"), 1u);
    EXPECT_EQ(store->get_int("TotalScore"), 3750) << "the saved progress read once it opened";
    EXPECT_EQ(store->get_float("Volume"), 0.5f);
    store->close();
    auto reread = hm::PrefStore::open(file(), [](std::string_view) {});
    EXPECT_EQ(reread->get_int("TotalScore"), 3750);
    EXPECT_EQ(reread->get_float("Volume"), 0.5f);
    EXPECT_TRUE(nothing_set_aside(folder()));
}

TEST_F(StoreRecovery, TheGameShowsWhenSavingStopsAndWhenItWorksAgain)
{
    lock_exclusively(); // from before the game starts
    app::Game game(hardening::headless_game(folder()));
    ASSERT_TRUE(game.startup_error().empty()) << game.startup_error();
    Notice* notice = game.save_notice();
    ASSERT_NE(notice, nullptr);
    ASSERT_NE(notice->label, nullptr);
    game.frame();
    EXPECT_TRUE(notice->go().active_in_hierarchy());
    const std::string stopped = notice->label->text;
    EXPECT_EQ(stopped.rfind(app::kNotSavingNotice, 0), 0u) << stopped;
    EXPECT_GT(stopped.size(), app::kNotSavingNotice.size()) << "the reason follows";

    release();
    game.engine().prefs().set_int("TotalScore", 3751); // played meanwhile
    frames_until_notice(game, app::kSavingAgainNotice);
    EXPECT_EQ(notice->label->text, app::kSavingAgainNotice);
    EXPECT_TRUE(notice->go().active_in_hierarchy());
    game.shutdown();
}

TEST_F(StoreRecovery, UnwritableAtStartIsReadThenSavedWhenTheCauseGoes)
{
    // The journal's place is taken, so the file opens for reading only.
    const fs::path blocker = folder() / "prefs.db-wal";
    fs::create_directory(blocker);

    Logged log;
    auto store = hm::PrefStore::open(file(), log.sink());
    EXPECT_EQ(store->get_int("TotalScore"), 3750) << "read read-only at start";
    EXPECT_EQ(log.count("read the saved progress from it, but progress is not being saved"), 1u);
    const uint64_t stopped = store->save_status_generation();
    store->set_int("TotalScore", 4000);
    EXPECT_FALSE(store->flush());
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(log.lines.size(), 1u) << "told once";
    EXPECT_EQ(store->save_status_generation(), stopped) << "failing again is no news";
    EXPECT_TRUE(nothing_set_aside(folder()));

    fs::remove(blocker);
    ASSERT_TRUE(flush_until_saved(*store, std::chrono::seconds(10)));
    EXPECT_EQ(log.count("works again"), 1u);
    EXPECT_GT(store->save_status_generation(), stopped);
    EXPECT_TRUE(store->save_status().saving);
    store->close();
    EXPECT_EQ(hm::PrefStore::open(file(), [](std::string_view) {})->get_int("TotalScore"), 4000);
}

/// The real game starts on a data folder whose disk is broken (full, or read-only) after a
/// run that saved 3750 coins. It must read them, set nothing aside, tell the player, and save
/// what is played once the disk is mended.
class StoreOnABrokenDisk : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.path().empty());
        disk_.emplace(dir_.path() / "disk", "2m");
        if (!disk_->mounted()) {
            GTEST_SKIP() << disk_->why_not();
        }
        app::Game earlier(hardening::headless_game(data()));
        ASSERT_TRUE(earlier.startup_error().empty()) << earlier.startup_error();
        earlier.frame();
        earlier.engine().prefs().set_int("TotalScore", 3750);
        earlier.shutdown();
    }
    void TearDown() override { disk_.reset(); } // unmounted before the folder goes

    fs::path data() const { return disk_->path() / "data"; }

    void start_read_and_save_once_mended(std::string_view cause, const std::function<void()>& mend)
    {
        app::Game game(hardening::headless_game(data()));
        ASSERT_TRUE(game.startup_error().empty()) << game.startup_error();
        game.frame();
        auto& prefs = game.engine().prefs();
        EXPECT_EQ(prefs.get_int("TotalScore"), 3750) << "the saved progress is read";
        const std::string told = game.save_notice()->label->text;
        EXPECT_EQ(told.rfind(std::string(app::kNotSavingNotice) + std::string(cause), 0), 0u)
            << told;
        EXPECT_TRUE(game.save_notice()->go().active_in_hierarchy());
        prefs.set_int("TotalScore", 3751); // played meanwhile
        EXPECT_FALSE(prefs.flush());
        EXPECT_TRUE(nothing_set_aside(data()));

        mend();
        frames_until_notice(game, app::kSavingAgainNotice);
        EXPECT_EQ(game.save_notice()->label->text, app::kSavingAgainNotice);
        EXPECT_TRUE(prefs.flush());
        game.shutdown();
        EXPECT_TRUE(nothing_set_aside(data()));
        EXPECT_EQ(hm::PrefStore::open(data() / "prefs.db", [](std::string_view) {})
                      ->get_int("TotalScore"),
                  3751);
    }

    hardening::TempDir dir_{"brokendisk"};
    std::optional<hardening::SmallDisk> disk_; // after dir_, so it goes first
};

TEST_F(StoreOnABrokenDisk, FullAtStart)
{
    ASSERT_TRUE(disk_->fill());
    start_read_and_save_once_mended("the disk is full", [this] { disk_->empty_filler(); });
}

TEST_F(StoreOnABrokenDisk, ReadOnlyAtStart)
{
    ASSERT_TRUE(disk_->set_read_only(true)) << std::strerror(errno);
    start_read_and_save_once_mended("the folder is read-only", [this] {
        ASSERT_TRUE(disk_->set_read_only(false)) << std::strerror(errno);
    });
}

/// The value stored under `key` in the database file alone, without its journal.
std::optional<std::string> in_database_file(const fs::path& file, const char* key)
{
    sqlite3* db = nullptr;
    const std::string uri = "file:" + file.string() + "?immutable=1";
    std::optional<std::string> out;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT svalue FROM prefs WHERE key = ?1", -1, &stmt, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, key, -1, SQLITE_STATIC);
            if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0)) {
                out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            }
            sqlite3_finalize(stmt);
        }
    }
    sqlite3_close(db);
    return out;
}

TEST(StoreJournal, SavesReachTheDatabaseFileAndTheJournalStaysSmall)
{
    hardening::TempDir dir("checkpoint");
    ASSERT_FALSE(dir.path().empty());
    const fs::path file = dir.path() / "prefs.db";
    auto store = hm::PrefStore::open(file, [](std::string_view) {});
    std::string last;
    for (int i = 0; i < 300; ++i) { // about eleven minutes of saves once a second or more
        last = "save " + std::to_string(i) + std::string(3000, 'x');
        store->set_string("RewardsCompletionDateTime", last);
        ASSERT_TRUE(store->flush());
    }
    EXPECT_EQ(in_database_file(file, "RewardsCompletionDateTime"), last);
    const auto wal = fs::file_size(dir.path() / "prefs.db-wal");
    EXPECT_LE(wal, 80u * 1024) << "journal of " << wal << " bytes beside a database of "
                               << fs::file_size(file);
    std::printf("store journal: %ju bytes after 300 saves, beside a database of %ju bytes\n",
                static_cast<uintmax_t>(wal), static_cast<uintmax_t>(fs::file_size(file)));
}

TEST(StoreJournal, AnIdleStoreEmptiesItsJournalIntoTheDatabaseFile)
{
    hardening::TempDir dir("idlecheckpoint");
    ASSERT_FALSE(dir.path().empty());
    const fs::path file = dir.path() / "prefs.db";
    const fs::path wal = dir.path() / "prefs.db-wal";
    auto store = hm::PrefStore::open(file, [](std::string_view) {});
    auto journal_after_idle = [&] {
        const auto until = std::chrono::steady_clock::now() + hm::PrefStore::kIdleCheckpointDelay +
                           std::chrono::seconds(5);
        while (fs::file_size(wal) > 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return fs::file_size(wal);
    };
    for (int burst = 0; burst < 2; ++burst) {
        SCOPED_TRACE(burst);
        std::string last;
        for (int i = 0; i < 50; ++i) {
            last = "burst " + std::to_string(burst) + " save " + std::to_string(i) +
                   std::string(3000, 'x');
            store->set_string("RewardsCompletionDateTime", last);
            ASSERT_TRUE(store->flush());
        }
        const auto burst_journal = fs::file_size(wal);
        EXPECT_GT(burst_journal, 0u) << "a burst keeps its journal";
        const auto idle_from = std::chrono::steady_clock::now();
        EXPECT_EQ(journal_after_idle(), 0u);
        std::printf(
            "store journal: %ju bytes after 50 saves, empty %.1f s after the last\n",
            static_cast<uintmax_t>(burst_journal),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - idle_from).count());
        EXPECT_EQ(in_database_file(file, "RewardsCompletionDateTime"), last);
    }
}

TEST(StoreJournal, AReopenSaysWhenADamagedJournalDroppedSaves)
{
    hardening::TempDir dir("damagedwal");
    ASSERT_FALSE(dir.path().empty());
    const fs::path file = dir.path() / "prefs.db";
    make_store(file, 1);
    // A reader (a backup tool) holds its view, so the saves stay in the journal; then the game
    // is killed.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM prefs;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            auto store = hm::PrefStore::open(file, [](std::string_view) {});
            for (int32_t score : {2, 3, 4}) {
                store->set_int("TotalScore", score);
                store->flush();
            }
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    // The files as the killed game left them (closing the reader would checkpoint them).
    const fs::path left = dir.path() / "left";
    fs::create_directory(left);
    fs::copy_file(file, left / "prefs.db");
    fs::copy_file(dir.path() / "prefs.db-wal", left / "prefs.db-wal");
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);

    std::fstream f(left / "prefs.db-wal", std::ios::binary | std::ios::in);
    unsigned char header[32];
    f.read(reinterpret_cast<char*>(header), 32);
    const uint32_t page = (uint32_t{header[8]} << 24) | (uint32_t{header[9]} << 16) |
                          (uint32_t{header[10]} << 8) | header[11];
    const std::streamoff frame = 24 + page;
    const auto frames = static_cast<int>((fs::file_size(left / "prefs.db-wal") - 32) / frame);
    // The first save ends at the first frame whose header holds a database size.
    int first_commit = 0;
    for (int n = 1; n <= frames && first_commit == 0; ++n) {
        unsigned char head[24];
        f.seekg(32 + (n - 1) * frame);
        f.read(reinterpret_cast<char*>(head), 24);
        if (head[4] | head[5] | head[6] | head[7]) {
            first_commit = n;
        }
    }
    f.close();
    ASSERT_GT(first_commit, 0);
    ASSERT_GT(frames, first_commit + 1);

    struct Damage {
        const char* what;
        int frame;        ///< the frame whose page gets one bit flipped
        int32_t holds;    ///< the store's value after the reopen
        std::string said; ///< the line the reopen logs ("" for none)
    };
    const Damage damages[] = {
        {"the second save's page flipped", first_commit + 1, 2,
         "the journal is damaged at frame " + std::to_string(first_commit + 1) +
             "; 2 later saves in it could not be read"},
        // The game killed between a frame's header and its page, over an older page: the last
        // save never finished, so nothing is lost and nothing is said.
        {"the last frame torn", frames, 3, ""},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        const fs::path copy = dir.path() / ("copy" + std::to_string(d.frame));
        fs::create_directory(copy);
        fs::copy_file(left / "prefs.db", copy / "prefs.db");
        fs::copy_file(left / "prefs.db-wal", copy / "prefs.db-wal");
        std::fstream w(copy / "prefs.db-wal", std::ios::binary | std::ios::in | std::ios::out);
        const std::streamoff at = 32 + (d.frame - 1) * frame + 24 + 100;
        w.seekg(at);
        char byte = 0;
        w.read(&byte, 1);
        byte = static_cast<char>(byte ^ 0x40);
        w.seekp(at);
        w.write(&byte, 1);
        w.close();

        Logged log;
        auto store = hm::PrefStore::open(copy / "prefs.db", log.sink());
        EXPECT_EQ(store->get_int("TotalScore"), d.holds) << "the last whole save";
        if (d.said.empty()) {
            EXPECT_EQ(log.count("the journal is damaged"), 0u) << log.lines.front();
        } else {
            EXPECT_EQ(log.count(d.said), 1u)
                << (log.lines.empty() ? std::string("no line") : log.lines.front());
        }
    }
}

} // namespace
