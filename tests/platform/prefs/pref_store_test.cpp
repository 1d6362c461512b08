#include "platform/prefs/pref_store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using hm::PrefStore;

namespace {

/// A fresh folder per test, a log sink that records lines, and helpers to look at the file the
/// way another program would.
class PrefStoreTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "hm-prefs-XXXXXX").string();
        // mkdtemp() replaces the trailing X's in place, so it needs the string's own writable
        // buffer; afterwards the string holds the real folder name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "prefs.db";
    }
    void TearDown() override
    {
        // The error_code overload does not throw, so a cleanup problem cannot turn a passed test
        // into a failed one.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::unique_ptr<PrefStore> open_store(const fs::path& at,
                                          hm::SaveThread where = hm::SaveThread::Writer)
    {
        return PrefStore::open(
            at,
            [this](std::string_view line) {
                // A line may come from the writer thread while the test is counting lines.
                std::lock_guard lock(log_mutex);
                log_lines.emplace_back(line);
            },
            where);
    }
    std::unique_ptr<PrefStore> open_store() { return open_store(file); }

    /// Log lines so far that contain `text`.
    size_t logged(std::string_view text)
    {
        std::lock_guard lock(log_mutex);
        size_t n = 0;
        for (const std::string& line : log_lines) {
            // Adds 0 or 1 per line, so a line that holds the text twice still counts once.
            n += line.find(text) != std::string::npos;
        }
        return n;
    }

    /// Files next to the store file whose name starts with "prefs.db.corrupt-".
    std::vector<fs::path> set_aside_files()
    {
        std::vector<fs::path> found;
        for (const auto& item : fs::directory_iterator(dir)) {
            std::string name = item.path().filename().string();
            // A set-aside write-ahead log shares the prefix; skipping it keeps one set-aside store
            // counted as one entry.
            if (name.rfind("prefs.db.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos) {
                found.push_back(item.path());
            }
        }
        // directory_iterator gives no fixed order, so the paths are sorted to make the result
        // repeatable.
        std::sort(found.begin(), found.end());
        return found;
    }

    /// The int stored under `key` as a second connection sees the file right now.
    std::optional<int64_t> int_in_file(std::string_view key)
    {
        sqlite3* db = nullptr;
        std::optional<int64_t> value;
        // Read-only, so looking at a store that does not exist yet cannot create it. A missing
        // file, table or row, or a row of another type, all come back as nullopt.
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT ivalue FROM prefs WHERE key = ?1 AND type = 0", -1,
                                   &stmt, nullptr) == SQLITE_OK) {
                // SQLITE_STATIC makes SQLite use the key's bytes without copying them; they stay
                // valid until the statement is finalized below.
                sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
                if (sqlite3_step(stmt) == SQLITE_ROW) {
                    value = sqlite3_column_int64(stmt, 0);
                }
            }
            sqlite3_finalize(stmt);
        }
        // SQLite can hand out a connection even when opening fails, so the close is outside the
        // check. Closing a null handle does nothing.
        sqlite3_close(db);
        return value;
    }

    /// Polls the file until `key` holds `value`; returns how long that took, or nullopt after
    /// `limit`.
    std::optional<std::chrono::milliseconds> time_until_saved(std::string_view key, int64_t value,
                                                              std::chrono::milliseconds limit)
    {
        auto start = std::chrono::steady_clock::now();
        for (;;) {
            auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            // An empty optional compares unequal to any value, so a file that cannot be read yet
            // just means another round.
            if (int_in_file(key) == value) {
                return waited;
            }
            // Tested after the read, so the file is read at least once and once more past the
            // limit. With a limit of 2000, a miss at 1995 ms still gets a last look at about 2005
            // ms.
            if (waited > limit) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    static void write_file(const fs::path& p, const std::string& bytes)
    {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static std::string read_file(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir;
    fs::path file;
    std::mutex log_mutex;
    std::vector<std::string> log_lines;
};

// Lets floats be compared by bit pattern: with ==, a NaN differs from itself and -0.0 equals 0.0,
// so neither could be checked.
uint32_t bits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

TEST_F(PrefStoreTest, ValuesTypesAndDefaultsSurviveARestart)
{
    // A NaN with extra low bits set; a store that wrote back a standard NaN would lose them.
    const float payload_nan = std::bit_cast<float>(0x7fc01234u);
    // The explicit length 3 keeps the nul and the b; without it the string would end after "a".
    const std::string with_nul("a\0b", 3);
    const std::string long_text(5000, 'x');
    {
        auto store = open_store();
        store->set_int("TotalScore", 15000);
        store->set_int("min", std::numeric_limits<int32_t>::min());
        store->set_int("max", std::numeric_limits<int32_t>::max());
        store->set_float("Volume", 0.6f);
        store->set_float("neg_zero", -0.0f);
        store->set_float("nan", payload_nan);
        store->set_float("inf", std::numeric_limits<float>::infinity());
        store->set_float("-inf", -std::numeric_limits<float>::infinity());
        store->set_float("denorm", std::numeric_limits<float>::denorm_min());
        store->set_string("name", "Härrowmere ☘");
        store->set_string("empty", "");
        store->set_string("nul", with_nul);
        store->set_string("long", long_text);
        store->set_string(with_nul, "key with a nul");
        // The same key written as two types: after the restart only the later string may be found,
        // and reading it as an int gives the fallback.
        store->set_int("retyped", 3);
        store->set_string("retyped", "now a string");
        // The store is closed and destroyed in this block, so the one opened next can get its
        // values only from the file.
        store->close();
    }
    auto store = open_store();
    EXPECT_EQ(store->get_int("TotalScore"), 15000);
    EXPECT_EQ(store->get_int("min"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(store->get_int("max"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(bits(store->get_float("Volume")), bits(0.6f));
    // The default of 1.0 differs from the stored value, so a lost key would show. The "fallback"
    // default for the empty string does the same.
    EXPECT_EQ(bits(store->get_float("neg_zero", 1.0f)), bits(-0.0f));
    EXPECT_EQ(bits(store->get_float("nan")), bits(payload_nan));
    EXPECT_EQ(store->get_float("inf"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(store->get_float("-inf"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(bits(store->get_float("denorm")), bits(std::numeric_limits<float>::denorm_min()));
    EXPECT_EQ(store->get_string("name"), "Härrowmere ☘");
    EXPECT_EQ(store->get_string("empty", "fallback"), "");
    EXPECT_EQ(store->get_string("nul"), with_nul);
    EXPECT_EQ(store->get_string("long"), long_text);
    EXPECT_EQ(store->get_string(with_nul), "key with a nul");
    EXPECT_EQ(store->get_string("retyped"), "now a string");
    EXPECT_EQ(store->get_int("retyped", -1), -1);
    // Absent keys read as the given default, or 0 / 0.0 / "".
    EXPECT_EQ(store->get_int("lvl_lockstate7"), 0);
    EXPECT_EQ(store->get_int("lvl_lockstate7", 1), 1);
    EXPECT_EQ(store->get_float("SFXVol", 1.0f), 1.0f);
    EXPECT_EQ(store->get_string("absent"), "");
    // Loading values from the file must not count as changing them.
    EXPECT_FALSE(store->has_changes());
    // front() is evaluated only when the check fails, and then the list has at least one line.
    EXPECT_EQ(log_lines.size(), 0u) << log_lines.front();
}

TEST_F(PrefStoreTest, ReadWithAnotherTypeReturnsTheFallbackAndKeepsTheValue)
{
    auto store = PrefStore::in_memory();
    store->set_int("Unlocked2", 2);
    EXPECT_EQ(store->get_float("Unlocked2", 1.5f), 1.5f);
    EXPECT_EQ(store->get_string("Unlocked2", "none"), "none");
    EXPECT_EQ(store->get_int("Unlocked2", -1), 2);

    store->set_float("Unlocked2", 0.25f); // a write with another type replaces value and type
    EXPECT_EQ(store->get_int("Unlocked2", -1), -1);
    EXPECT_EQ(store->get_float("Unlocked2"), 0.25f);

    EXPECT_TRUE(store->has_changes());
    // Without a file behind it the store still tracks changes: flush() reports success and clears
    // the flag.
    EXPECT_TRUE(store->flush());
    EXPECT_FALSE(store->has_changes());
}

// A set with an equal value must leave the store clean, also after a flush; otherwise a caller
// that writes its settings every frame would keep causing saves.
TEST_F(PrefStoreTest, RewritingTheSameValueIsNoChange)
{
    auto store = open_store();
    store->set_float("Volume", 0.4f);
    store->set_string("lang", "en");
    ASSERT_TRUE(store->flush());
    store->set_float("Volume", 0.4f); // as the menu does every frame
    store->set_string("lang", "en");
    EXPECT_FALSE(store->has_changes());
    store->set_float("Volume", -0.4f);
    EXPECT_TRUE(store->has_changes());
}

// How each kind of unreadable store file is made. The old contents must survive under the new
// name, the game must start with whatever of it could still be read (`score`: TotalScore, -1
// when nothing of it can be), and it must be able to save again.
struct CorruptCase {
    const char* name;
    void (*make)(const fs::path& file);
    int32_t score = -1;
};

// Builds a real SQLite file from the given statements. ASSERT macros return from the function they
// stand in, so it has to return void.
void make_sqlite(const fs::path& file, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

const CorruptCase kCorruptCases[] = {
    {"random bytes",
     [](const fs::path& file) {
         // The fixed seed gives the same bytes on every run, so a failure can be repeated.
         std::mt19937 rng(7);
         std::string bytes(8192, '\0');
         for (char& c : bytes) {
             c = static_cast<char>(rng());
         }
         std::ofstream(file, std::ios::binary) << bytes;
     }},
    {"truncated database",
     [](const fs::path& file) {
         {
             // The callback drops its lines, because the test later expects exactly one line in
             // its own log.
             auto store = PrefStore::open(file, [](std::string_view) {});
             for (int i = 0; i < 400; ++i) {
                 store->set_string("TotalScore" + std::to_string(i), std::string(100, 'c'));
             }
             store->close();
         }
         // 400 values of 100 characters are at least 40,000 bytes, so the half that goes takes
         // many pages with it. The store must be closed first, or it could still write to the
         // file.
         fs::resize_file(file, fs::file_size(file) / 2);
     }},
    {"header only",
     [](const fs::path& file) {
         make_sqlite(file, "CREATE TABLE prefs(key TEXT PRIMARY KEY);");
         // An SQLite header is 100 bytes long, so 60 bytes cut it off in the middle.
         fs::resize_file(file, 60);
     }},
    {"wrong schema",
     [](const fs::path& file) {
         // A sound SQLite database that lacks the prefs table, so the file format alone cannot
         // give it away.
         make_sqlite(file, "CREATE TABLE scores(name TEXT, TotalScore INTEGER);"
                           "INSERT INTO scores VALUES('a', 1);");
     }},
    {"unknown schema version",
     [](const fs::path& file) {
         // The tables have the columns the store needs; the version number 9 is what sets this
         // file apart.
         make_sqlite(file, "CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER, ivalue INTEGER,"
                           " fvalue REAL, svalue TEXT);"
                           "CREATE TABLE meta(key TEXT PRIMARY KEY, value);"
                           "INSERT INTO meta VALUES('schema_version', 9);"
                           "INSERT INTO prefs VALUES('TotalScore', 0, 5, NULL, NULL);");
     }},
    {"prefs table without the value columns",
     [](const fs::path& file) {
         // Has version 1 and differs from the case above in lacking fvalue, so the columns must be
         // checked as well as the version.
         make_sqlite(file, "CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER, ivalue INTEGER,"
                           " svalue TEXT);"
                           "CREATE TABLE meta(key TEXT PRIMARY KEY, value);"
                           "INSERT INTO meta VALUES('schema_version', 1);"
                           "INSERT INTO prefs VALUES('TotalScore', 0, 5, NULL);");
     },
     5}, // the columns it reads are there
    {"unsupported database format",
     [](const fs::path& file) {
         {
             auto store = PrefStore::open(file, [](std::string_view) {});
             store->set_int("TotalScore", 5);
             store->close();
         }
         // Opening for both in and out keeps the existing contents, so only the four bytes at
         // offset 44 change.
         std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
         f.seekp(44); // the schema format number, big-endian; SQLite knows 1 to 4
         const char nine[4] = {0, 0, 0, 9};
         f.write(nine, 4);
     },
     5}, // read from its pages
    {"empty file", [](const fs::path& file) { std::ofstream(file, std::ios::binary); }},
    {"directory",
     [](const fs::path& file) {
         // The store path can also be taken by a folder, which must be moved aside with its
         // contents.
         fs::create_directory(file);
         std::ofstream(file / "inside.txt") << "keep me";
     }},
};

TEST_F(PrefStoreTest, UnreadableFilesAreSetAsideAndTheGameStartsWithWhatCouldBeRead)
{
    for (const CorruptCase& c : kCorruptCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        log_lines.clear();
        c.make(file);
        const bool was_dir = fs::is_directory(file);
        const std::string before = was_dir ? "" : read_file(file);

        auto store = open_store();
        EXPECT_EQ(store->get_int("TotalScore", -1), c.score);
        EXPECT_FALSE(store->has_changes()) << "what was kept is in the new file already";

        auto aside = set_aside_files();
        ASSERT_EQ(aside.size(), 1u);
        if (was_dir) {
            EXPECT_EQ(read_file(aside[0] / "inside.txt"), "keep me");
        } else {
            EXPECT_EQ(read_file(aside[0]), before);
        }
        ASSERT_EQ(log_lines.size(), 1u);
        EXPECT_NE(log_lines[0].find(aside[0].string()), std::string::npos) << log_lines[0];
        EXPECT_NE(log_lines[0].find(file.string()), std::string::npos) << log_lines[0];

        // The fresh store works: it saves and reads back after a restart.
        store->set_int("TotalScore", 42);
        EXPECT_TRUE(store->flush());
        store.reset();
        store = open_store();
        EXPECT_EQ(store->get_int("TotalScore", -1), 42);
        EXPECT_EQ(set_aside_files().size(), 1u);
    }
}

TEST_F(PrefStoreTest, AFileThatReadsButCannotTakeASaveIsSetAsideAndEveryValueSaved)
{
    // Damage that the check on opening does not see, both found by fuzzing the store loader: a
    // table that breaks on its first write, and a header asking for a newer file format to
    // write (SQLite then reads the file but refuses every write, "a readonly database").
    const fs::path samples = fs::path(HM_SOURCE_DATA_DIR).parent_path() / "fuzz/corpus/prefs";
    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> make;
    };
    const Case cases[] = {
        {"a table damaged where the first save writes",
         [&](const fs::path& to) {
             const fs::path sample = samples / "finding-write-fails-malformed.db";
             return fs::exists(sample) && fs::copy_file(sample, to);
         }},
        {"a header asking for a newer format to write",
         [&](const fs::path& to) {
             auto made = open_store(to);
             made->set_int("TotalScore", 1234);
             made->close();
             made.reset();
             std::string bytes = read_file(to);
             bytes[18] = 3; // the write version; SQLite writes versions 1 and 2
             write_file(to, bytes);
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        log_lines.clear();
        if (!c.make(file)) {
            ADD_FAILURE() << "no sample in " << samples;
            continue;
        }
        auto store = open_store();
        ASSERT_TRUE(set_aside_files().empty()) << "it reads";
        const int32_t read_score = store->get_int("TotalScore", -1);
        store->set_int("fuzz.probe", 7);
        store->set_string("SelectedVehicleName", "red");
        EXPECT_TRUE(store->flush()) << "saved into a fresh file";
        EXPECT_FALSE(store->has_changes());
        auto aside = set_aside_files();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(logged("cannot be written"), 1u);
        EXPECT_EQ(logged("failed"), 0u);
        store.reset();

        store = open_store();
        EXPECT_EQ(store->get_int("fuzz.probe"), 7);
        EXPECT_EQ(store->get_string("SelectedVehicleName"), "red");
        EXPECT_EQ(store->get_int("TotalScore", -1), read_score) << "what was read is kept too";
        EXPECT_EQ(set_aside_files().size(), 1u);
    }
}

// Each round puts a broken file at the same path and opens a store on it. Both files must survive,
// so the second needs a name of its own.
TEST_F(PrefStoreTest, SettingAsideNeverOverwritesAnEarlierSetAsideFile)
{
    for (const char* contents : {"first broken store", "second broken store"}) {
        write_file(file, contents);
        // The temporary store is destroyed at the end of this statement, before the next round
        // overwrites the file.
        open_store()->close();
    }
    auto aside = set_aside_files();
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> kept{read_file(aside[0]), read_file(aside[1])};
    // Sorted by contents, because the order of the set-aside names need not match the order in
    // which the files were made.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first broken store", "second broken store"}));
}

TEST_F(PrefStoreTest, ChangesReachTheFileWithinTwoSecondsWithoutFlush)
{
    auto store = open_store();
    store->set_int("TotalScore", 1200);
    auto took = time_until_saved("TotalScore", 1200, std::chrono::milliseconds(2000));
    ASSERT_TRUE(took.has_value()) << "not saved within 2 s";
    // The write took no disk time on this thread, and the store knows it is saved.
    for (int i = 0; i < 100 && store->has_changes(); ++i) {
        // The value can be seen in the file slightly before the store marks itself clean, so this
        // waits up to 100 times 5 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(store->has_changes());

    // Losing focus saves at once, well before the autosave delay.
    store->set_int("TotalScore", 1300);
    store->on_focus_lost();
    // The limit is the autosave delay itself, so a save that waited for the timer would come too
    // late.
    took = time_until_saved("TotalScore", 1300, PrefStore::kAutosaveDelay);
    EXPECT_TRUE(took.has_value()) << "focus loss waited for the autosave";
}

/// "k<n>", appended rather than "k" + std::to_string(n): GCC 12 at -O3 misreads the latter as
/// an overlapping copy (-Wrestrict).
std::string key_name(int n)
{
    std::string name = "k";
    name += std::to_string(n);
    return name;
}

TEST_F(PrefStoreTest, WritesDuringSavesAreAllKept)
{
    // The main thread keeps writing while the writer thread saves; each key must end with the
    // last value written, none lost between a snapshot and the next change.
    auto store = open_store();
    constexpr int kKeys = 50;
    for (int i = 0; i < 20000; ++i) {
        store->set_int(key_name(i % kKeys), i);
        // 97 shares no factor with 50, so the save requests fall on changing keys and not on the
        // same one each time.
        if (i % 97 == 0) {
            store->request_save();
        }
    }
    // The last request comes at i = 19982, so close() has to save the writes after it.
    store->close();
    store = open_store();
    for (int k = 0; k < kKeys; ++k) {
        // The last 50 writes touch each key once. For k = 3 the last value is 20000 - 50 + 3 =
        // 19953, and 19953 % 50 is 3 again.
        EXPECT_EQ(store->get_int(key_name(k), -1), 20000 - kKeys + k);
    }
}

TEST_F(PrefStoreTest, FailedSaveKeepsTheValuesAndSavesThemLater)
{
    auto store = open_store();
    store->set_int("TotalScore", 1);
    ASSERT_TRUE(store->flush());

    // Another program holds the write lock: every save fails until it lets go.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once without changing anything. Reading stays
    // possible, so int_in_file() can still look at the old value.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    store->set_int("TotalScore", 2);
    store->set_string("SelectedVehicleName", "big tractor");
    EXPECT_FALSE(store->flush());
    // The second attempt fails in the same way and is there to show that it adds no second log
    // line.
    EXPECT_FALSE(store->flush());
    EXPECT_TRUE(store->has_changes());
    EXPECT_EQ(store->get_int("TotalScore"), 2);
    EXPECT_EQ(logged("saving to"), 1u) << "the failure is told once, not at every retry";
    EXPECT_EQ(int_in_file("TotalScore"), 1);

    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // No value is set again after the lock is released, so this save must use the changes kept
    // from the failed attempts.
    EXPECT_TRUE(store->flush());
    EXPECT_FALSE(store->has_changes());
    EXPECT_EQ(logged("works again"), 1u);
    store.reset();
    store = open_store();
    EXPECT_EQ(store->get_int("TotalScore"), 2);
    EXPECT_EQ(store->get_string("SelectedVehicleName"), "big tractor");
}

TEST_F(PrefStoreTest, StoreThatCannotBeCreatedYetKeepsValuesUntilItCan)
{
    // The data folder's place is taken by a file, so neither folder nor store can be made.
    const fs::path blocker = dir / "data";
    write_file(blocker, "not a folder");
    // Points the fixture's path below a plain file; the helpers that use it follow along.
    file = blocker / "prefs.db";
    auto store = open_store(file);
    EXPECT_EQ(logged("cannot create"), 1u);
    // open() still returned a usable store, so values can be set and read although there is no
    // file.
    store->set_int("FirstTime", 1);
    EXPECT_FALSE(store->flush());
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(log_lines.size(), 1u) << "no second line for the same failure";
    EXPECT_EQ(store->get_int("FirstTime"), 1);

    fs::remove(blocker);
    // With the blocker gone, this flush has to make the folder as well as the store file.
    EXPECT_TRUE(store->flush());
    store.reset();
    EXPECT_EQ(open_store(file)->get_int("FirstTime"), 1);
}

TEST_F(PrefStoreTest, KilledProcessLeavesExactlyTheLastFlush)
{
    // fork() without exec: the child writes to this test's folder; no thread runs here yet.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The "fast" style runs the block straight after the fork, so the child sees the same folder.
    // The "threadsafe" style would start the test program again, and SetUp() would make another
    // folder. SIGKILL cannot be caught, so no destructor or close() saves the last two writes.
    EXPECT_EXIT(
        {
            auto store = PrefStore::open(file);
            store->set_int("TotalCoinsEarned", 100);
            store->set_float("Volume", 0.8f);
            store->flush();
            store->set_int("TotalCoinsEarned", 200);
            store->set_int("MY_REWARD_KEY", 5);
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    auto store = open_store();
    // 100 was flushed and 200 was not, so 100 is the value to find; the key first written after
    // the flush must be absent.
    EXPECT_EQ(store->get_int("TotalCoinsEarned"), 100);
    EXPECT_EQ(store->get_float("Volume"), 0.8f);
    EXPECT_EQ(store->get_int("MY_REWARD_KEY", -1), -1);
    // A killed process must not make the file look damaged, so nothing is logged on reopening.
    EXPECT_TRUE(log_lines.empty());
}

// Without a writer thread (a build without threads, or one that cannot start) every save runs
// on the caller's thread: flush() and close() write at once, tick() makes the periodic save and
// the retry after a failure, and the saved hook runs on that thread after each commit.
TEST_F(PrefStoreTest, WithoutAWriterThreadSavesRunOnTheCallersThread)
{
    auto store = open_store(file, hm::SaveThread::Caller);
    ASSERT_TRUE(store->saves_on_caller());
    // A plain int is enough because the hook runs on this thread; the test with a writer thread
    // uses atomics.
    int hook_calls = 0;
    std::thread::id hook_thread;
    store->set_saved_hook([&] {
        ++hook_calls;
        hook_thread = std::this_thread::get_id();
    });

    store->set_int("TotalScore", 10);
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(int_in_file("TotalScore"), 10) << "flush() must write, not only mark clean";
    EXPECT_EQ(hook_calls, 1);
    EXPECT_EQ(hook_thread, std::this_thread::get_id());
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(hook_calls, 1) << "a save with nothing to commit is no save";

    // The periodic save: nothing before the autosave delay, the value soon after it.
    store->set_int("TotalScore", 20);
    // Comes right after the change, before the autosave delay is over, so this tick must not
    // write.
    store->tick();
    EXPECT_EQ(int_in_file("TotalScore"), 10);
    // The extra 50 ms puts the next tick clearly past the delay.
    std::this_thread::sleep_for(PrefStore::kAutosaveDelay + std::chrono::milliseconds(50));
    store->tick();
    EXPECT_EQ(int_in_file("TotalScore"), 20);
    EXPECT_EQ(hook_calls, 2);

    // A failed save keeps the values; a later tick saves them and tells so.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store->set_int("TotalScore", 30);
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(hook_calls, 2) << "no hook for a save that did not commit";
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // The wait before a retry is not assumed here: the loop ticks until the store is clean and
    // gives up after 10 seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (store->has_changes() && std::chrono::steady_clock::now() < until) {
        store->tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(int_in_file("TotalScore"), 30);
    EXPECT_EQ(logged("works again"), 1u);

    store->set_string("SelectedVehicleName", "big tractor");
    store->close();
    // Four commits in all: the values 10, 20 and 30, then the string saved by close(). The failed
    // flush and the empty one add nothing.
    EXPECT_EQ(hook_calls, 4);
    EXPECT_EQ(open_store()->get_string("SelectedVehicleName"), "big tractor");
}

// The hook reads the file through its own connection, so it would find no row if it ran before the
// commit. The counter and flag are atomic because the writer thread sets them while this thread
// reads them.
TEST_F(PrefStoreTest, TheSavedHookRunsAfterEachCommitOnTheWriterThread)
{
    auto store = open_store();
    std::atomic<int> hook_calls = 0;
    std::atomic<bool> in_file_when_called = false;
    store->set_saved_hook([&] {
        ++hook_calls;
        in_file_when_called = int_in_file("FirstTime") == 1;
    });
    store->set_int("FirstTime", 1);
    ASSERT_TRUE(store->flush());
    EXPECT_EQ(hook_calls, 1) << "flush() returns after the hook";
    EXPECT_TRUE(in_file_when_called) << "the hook sees the committed save";
    store->set_int("FirstTime", 2);
    store->request_save();
    // request_save() does not wait, so close() has to finish that save and its hook before the
    // count is read: one from the flush and one from here.
    store->close();
    EXPECT_EQ(hook_calls, 2);
}

} // namespace
