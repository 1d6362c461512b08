// Damaged store files: before one is set aside, every row SQLite can still read (and what the
// pages still hold past a broken one) goes into the fresh file, and the player is told how many
// values were kept. A journal that does not fit its file is set aside and the file read as it
// was; a file that refuses saves is set aside like a damaged one.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>

#include "app/game.hpp"
#include "frontend/Notice.hpp"
#include "hardening_support.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/ui/text.hpp"

namespace fs = std::filesystem;

namespace {

/// A value as the file holds it: type, then the integer or the text.
struct Stored {
    int64_t type = 0;
    int64_t ivalue = 0;
    std::string svalue;
    bool operator==(const Stored&) const = default;
};
using Rows = std::map<std::string, Stored>;

std::string read_bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

bool exec(const fs::path& file, const char* sql)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

/// Every row that SQLite reads from the file alone (a copy, so nothing touches the original):
/// a table scan from each end, each up to the first page it cannot read.
Rows sqlite_readable(const fs::path& file, const fs::path& scratch)
{
    fs::remove(scratch);
    fs::copy_file(file, scratch);
    Rows rows;
    sqlite3* db = nullptr;
    if (sqlite3_open(scratch.c_str(), &db) == SQLITE_OK) {
        for (const char* sql :
             {"SELECT key, type, ivalue, svalue FROM prefs ORDER BY rowid",
              "SELECT key, type, ivalue, svalue FROM prefs ORDER BY rowid DESC"}) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                    const auto* key = sqlite3_column_text(stmt, 0);
                    const auto* text = sqlite3_column_text(stmt, 3);
                    const int64_t type = sqlite3_column_int64(stmt, 1);
                    if (key) {
                        rows.try_emplace(
                            reinterpret_cast<const char*>(key),
                            Stored{type, type == 2 ? 0 : sqlite3_column_int64(stmt, 2),
                                   text ? std::string(
                                              reinterpret_cast<const char*>(text),
                                              static_cast<size_t>(sqlite3_column_bytes(stmt, 3)))
                                        : std::string()});
                    }
                }
            }
            sqlite3_finalize(stmt);
        }
    }
    sqlite3_close(db);
    fs::remove(scratch);
    return rows;
}

/// The store's 53 values: ints, floats (NaN and -0.0 among them) and strings, saved over three
/// sessions, in four pages as a player's file is (the meta table's page last). `big`: 200 more
/// and two strings that spill over several pages, so the rows lie on many leaves.
Rows make_store(const fs::path& file, bool big = false)
{
    auto store = hm::PrefStore::open(file, [](std::string_view) {});
    for (int session = 0; session < 3; ++session) {
        for (int i = session; i < 25; i += 3) {
            store->set_int("lvl_lockstate" + std::to_string(i), i % 2);
        }
        store->set_int("TotalScore", 1000 * (session + 1));
        store->flush();
    }
    const float floats[] = {0.0f, -0.0f, 0.4f, 1.0f, std::numeric_limits<float>::quiet_NaN()};
    for (int i = 0; i < 5; ++i) {
        store->set_float("hm.f" + std::to_string(i), floats[i]);
    }
    for (int i = 0; i < 20; ++i) {
        store->set_string("hm.claim" + std::to_string(i), "2027-01-0" + std::to_string(i % 9));
    }
    if (big) {
        for (int i = 0; i < 200; ++i) {
            store->set_string("hm.extra" + std::to_string(i), std::string(60, 'a' + i % 26));
        }
    }
    store->set_string("hm.long1", big ? std::string(9000, 'x') : "x");
    store->set_string("hm.long2", big ? std::string(5000, 'y') + "end" : "yend");
    store->close();
    store.reset();
    return sqlite_readable(file, file.parent_path() / "scratch.db");
}

/// Page numbers (from 1) of the table leaves holding rows of the prefs table, the fullest first.
std::vector<size_t> prefs_leaves(const std::string& bytes, size_t page)
{
    std::vector<std::pair<size_t, size_t>> found; // cells, page
    for (size_t n = 2; n * page <= bytes.size(); ++n) {
        const unsigned char* p =
            reinterpret_cast<const unsigned char*>(bytes.data()) + (n - 1) * page;
        const size_t cells = (size_t{p[3]} << 8) | p[4];
        if (p[0] == 0x0d && cells > 1) { // the meta table's leaf holds one row
            found.emplace_back(cells, n);
        }
    }
    std::sort(found.rbegin(), found.rend());
    std::vector<size_t> pages;
    for (auto& f : found) {
        pages.push_back(f.second);
    }
    return pages;
}

/// The number in a notice ("... 53 saved values ..."), or -1.
long notice_count(const std::string& notice)
{
    const size_t at = notice.find_first_of("0123456789");
    return at == std::string::npos ? -1 : std::stol(notice.substr(at));
}

size_t rows_in_file(const fs::path& file)
{
    sqlite3* db = nullptr;
    size_t n = 0;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            n = static_cast<size_t>(sqlite3_column_int64(stmt, 0));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return n;
}

/// The store's value of `key` in the type of `like`; nothing when it has none of that type
/// (two reads with different fallbacks tell a stored value from a fallback).
std::optional<Stored> value_in(hm::PrefStore& store, const std::string& key, const Stored& like)
{
    switch (like.type) {
    case 0:
        if (store.get_int(key, -7) == -7 && store.get_int(key, -8) == -8) {
            return std::nullopt;
        }
        return Stored{0, store.get_int(key), ""};
    case 1:
        if (std::bit_cast<uint32_t>(store.get_float(key, -7.0f)) ==
                std::bit_cast<uint32_t>(-7.0f) &&
            store.get_float(key, -8.0f) == -8.0f) {
            return std::nullopt;
        }
        return Stored{1, std::bit_cast<uint32_t>(store.get_float(key)), ""};
    default:
        if (store.get_string(key, "<a>") == "<a>" && store.get_string(key, "<b>") == "<b>") {
            return std::nullopt;
        }
        return Stored{2, 0, store.get_string(key)};
    }
}

TEST(StoreSalvage, EveryRowSQLiteCanReadSurvivesAndTheNoticeSaysHowMany)
{
    struct Case {
        const char* name;
        /// Damages the file (page: its page size); false when the fixture cannot be made.
        std::function<bool(const fs::path&, std::string&, size_t)> damage;
        size_t at_least;  // values the store must keep, whatever SQLite reads
        bool big = false; // the store of many leaves
    };
    const Case cases[] = {
        {"one byte short",
         [](const fs::path&, std::string& b, size_t) {
             b.pop_back();
             return true;
         },
         53},
        {"one page short",
         [](const fs::path&, std::string& b, size_t page) {
             b.resize(b.size() - page);
             return true;
         },
         53}, // the meta table's page
        {"one page short, the end of a long string lost",
         [](const fs::path&, std::string& b, size_t page) {
             b.resize(b.size() - page);
             return true;
         },
         252, true},
        {"a leaf's page type overwritten",
         [](const fs::path&, std::string& b, size_t page) {
             auto leaves = prefs_leaves(b, page);
             if (leaves.size() < 2) {
                 return false;
             }
             b[(leaves[0] - 1) * page] = '\x7f';
             return true;
         },
         1, true},
        {"flipped bytes in a leaf's cells",
         [](const fs::path&, std::string& b, size_t page) {
             auto leaves = prefs_leaves(b, page);
             if (leaves.empty()) {
                 return false;
             }
             const size_t start = (leaves[0] - 1) * page;
             for (size_t i = 8; i < 40; ++i) { // the cell pointers
                 b[start + i] = static_cast<char>(b[start + i] ^ 0x5a);
             }
             return true;
         },
         1, true},
        {"flipped bytes in the header's magic",
         [](const fs::path&, std::string& b, size_t) {
             b[0] ^= 0x20;
             b[5] ^= 0x01;
             return true;
         },
         53},
        {"a page size in the header that cannot be",
         [](const fs::path&, std::string& b, size_t) {
             b[16] = '\x03';
             b[17] = '\x21';
             return true;
         },
         53},
        {"the schema page's type flipped",
         [](const fs::path&, std::string& b, size_t) {
             b[100] ^= 0x02;
             return true;
         },
         53},
        {"a refusing trigger",
         [](const fs::path& file, std::string& b, size_t) {
             write_bytes(file, b);
             if (!exec(file, "CREATE TRIGGER no_saves BEFORE INSERT ON prefs"
                             " BEGIN SELECT RAISE(ABORT, 'saves refused'); END;")) {
                 return false;
             }
             b = read_bytes(file);
             return true;
         },
         53},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hardening::TempDir dir("salvage");
        ASSERT_FALSE(dir.path().empty());
        const fs::path file = dir.path() / "prefs.db";
        const Rows saved = make_store(file, c.big);
        ASSERT_EQ(saved.size(), c.big ? 253u : 53u);
        std::string bytes = read_bytes(file);
        const size_t page = (size_t{static_cast<unsigned char>(bytes[16])} << 8) |
                            static_cast<unsigned char>(bytes[17]);
        ASSERT_TRUE(c.damage(file, bytes, page)) << "the fixture could not be made";
        write_bytes(file, bytes);
        const Rows readable = sqlite_readable(file, dir.path() / "scratch.db");

        std::vector<std::string> log;
        auto store = hm::PrefStore::open(file, [&](std::string_view l) { log.emplace_back(l); });
        for (const auto& [key, want] : readable) {
            ASSERT_TRUE(saved.contains(key)) << key << ": a row that was never saved";
            EXPECT_EQ(value_in(*store, key, want), want) << key;
        }
        const auto notices = store->take_notices();
        ASSERT_EQ(notices.size(), 1u);
        const long told = notice_count(notices[0]);
        EXPECT_EQ(notices[0], hm::PrefStore::recovered_notice(static_cast<size_t>(told)));
        EXPECT_GE(static_cast<size_t>(told), std::max(readable.size(), c.at_least))
            << "SQLite read " << readable.size();
        EXPECT_LE(static_cast<size_t>(told), saved.size());
        std::printf("%s: SQLite reads %zu of %zu values, the store kept %ld\n", c.name,
                    readable.size(), saved.size(), told);
        EXPECT_EQ(rows_in_file(file), static_cast<size_t>(told)) << "the count is what was kept";
        // What the pages gave beyond SQLite's reads is the saved value, never a stale or a
        // half-read one.
        size_t present = 0;
        for (const auto& [key, want] : saved) {
            if (const auto got = value_in(*store, key, want)) {
                ++present;
                EXPECT_EQ(*got, want) << key;
            }
        }
        EXPECT_EQ(present, static_cast<size_t>(told));
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log.back().find("kept the " + std::to_string(told) + " values"),
                  std::string::npos)
            << log.back();

        // The fresh file takes saves and is read back whole.
        store->set_int("TotalScore", 77);
        EXPECT_TRUE(store->flush());
        store->close();
        auto again = hm::PrefStore::open(file, [](std::string_view) {});
        EXPECT_EQ(again->get_int("TotalScore"), 77);
        EXPECT_TRUE(again->take_notices().empty());
    }
}

TEST(StoreSalvage, AJournalFromAnotherStoreIsSetAsideAndTheFileReadAsItWas)
{
    // An older copy of the same store takes a save in its journal; that journal beside the
    // newer file leaves its index and table disagreeing once replayed.
    hardening::TempDir dir("foreignjournal");
    ASSERT_FALSE(dir.path().empty());
    const fs::path file = dir.path() / "prefs.db";
    const fs::path old_copy = dir.path() / "old" / "prefs.db";
    Rows saved = make_store(file);
    fs::create_directories(old_copy.parent_path());
    fs::copy_file(file, old_copy);
    {
        auto store = hm::PrefStore::open(file, [](std::string_view) {});
        for (int i = 0; i < 40; ++i) {
            store->set_int("added" + std::to_string(i), i);
        }
        store->close();
    }
    saved = sqlite_readable(file, dir.path() / "scratch.db");
    ASSERT_EQ(saved.size(), 93u);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(old_copy.c_str(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA wal_autocheckpoint = 0;"
                           "UPDATE prefs SET ivalue = 123456 WHERE key = 'TotalScore';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    fs::copy_file(fs::path(old_copy.string() + "-wal"), fs::path(file.string() + "-wal"));
    sqlite3_close(db);

    std::vector<std::string> log;
    auto store = hm::PrefStore::open(file, [&](std::string_view l) { log.emplace_back(l); });
    EXPECT_EQ(store->get_int("TotalScore"), 3000) << "nothing of the journal adopted";
    for (const auto& [key, want] : saved) {
        EXPECT_EQ(value_in(*store, key, want), want) << key;
    }
    const auto notices = store->take_notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], hm::PrefStore::journal_notice(saved.size()));
    size_t journals_aside = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        journals_aside += e.path().filename().string().starts_with("prefs.db-wal.corrupt-");
    }
    EXPECT_EQ(journals_aside, 1u);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("moved the journal to"), std::string::npos) << log.back();
    store->set_int("Gems", 5);
    EXPECT_TRUE(store->flush());
    store->close();

    // The file itself was never set aside, and it passes the full check.
    auto again = hm::PrefStore::open(file, [](std::string_view) {});
    EXPECT_EQ(again->get_int("Gems"), 5);
    EXPECT_EQ(again->get_int("TotalScore"), 3000);
    EXPECT_TRUE(again->take_notices().empty());
    again->close();
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "ok");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST(StoreSalvage, AStoreThatRefusesSavesIsReplacedWithEveryValue)
{
    struct Case {
        const char* name;
        const char* sql; // run on the saved file
    };
    // Each refuses (or quietly drops) the next save of TotalScore; none is damage that a
    // wait mends.
    const Case cases[] = {
        {"a trigger that aborts",
         "CREATE TRIGGER t BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'no'); END;"},
        {"a trigger that drops the save",
         "CREATE TRIGGER t BEFORE INSERT ON prefs BEGIN SELECT RAISE(IGNORE); END;"},
        {"a CHECK on the values",
         "ALTER TABLE prefs RENAME TO old_prefs;"
         "CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, ivalue INTEGER"
         " CHECK (key != 'TotalScore' OR ivalue < 5000), fvalue REAL, svalue TEXT);"
         "INSERT INTO prefs SELECT * FROM old_prefs; DROP TABLE old_prefs;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hardening::TempDir dir("refusing");
        ASSERT_FALSE(dir.path().empty());
        const fs::path file = dir.path() / "prefs.db";
        const Rows saved = make_store(file);
        ASSERT_TRUE(exec(file, c.sql));

        auto store = hm::PrefStore::open(file, [](std::string_view) {});
        store->set_int("TotalScore", 9000);
        EXPECT_TRUE(store->flush());
        EXPECT_TRUE(store->save_status().saving);
        const auto notices = store->take_notices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notice_count(notices[0]), 53) << notices[0];
        store->close();

        auto again = hm::PrefStore::open(file, [](std::string_view) {});
        EXPECT_EQ(again->get_int("TotalScore"), 9000);
        for (const auto& [key, want] : saved) {
            if (key != "TotalScore") {
                EXPECT_EQ(value_in(*again, key, want), want) << key;
            }
        }
        EXPECT_TRUE(again->take_notices().empty());
    }
}

TEST(StoreSalvage, ALoopOfLinksIsSetAsideAndSavesGoToAFreshFile)
{
    hardening::TempDir dir("linkloop");
    ASSERT_FALSE(dir.path().empty());
    const fs::path file = dir.path() / "prefs.db";
    fs::create_symlink("prefs.db", file);
    auto store = hm::PrefStore::open(file, [](std::string_view) {});
    store->set_int("TotalScore", 42);
    EXPECT_TRUE(store->flush());
    EXPECT_TRUE(store->save_status().saving);
    EXPECT_EQ(store->take_notices().size(), 1u);
    store->close();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(hm::PrefStore::open(file, [](std::string_view) {})->get_int("TotalScore"), 42);
}

TEST(StoreSalvage, ThePlayerSeesHowManyValuesWereKept)
{
    hardening::TempDir dir("salvagenotice");
    ASSERT_FALSE(dir.path().empty());
    const fs::path data = dir.path() / "data";
    fs::create_directories(data);
    make_store(data / "prefs.db");
    fs::resize_file(data / "prefs.db", fs::file_size(data / "prefs.db") - 1);
    app::Game game(hardening::headless_game(data));
    game.frame();
    ASSERT_NE(game.save_notice(), nullptr);
    EXPECT_EQ(game.save_notice()->label->text, hm::PrefStore::recovered_notice(53));
    EXPECT_EQ(game.engine().prefs().get_int("TotalScore"), 3000);
}

TEST(StoreSalvage, WhileSavingFailsThePlayerIsToldAgain)
{
    // The folder's journal place taken by a folder: every save fails while it stays.
    hardening::TempDir dir("reminder");
    ASSERT_FALSE(dir.path().empty());
    const fs::path data = dir.path() / "data";
    fs::create_directories(data);
    make_store(data / "prefs.db");
    fs::create_directories(data / "prefs.db-wal");
    app::Game game(hardening::headless_game(data));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    Notice& notice = *game.save_notice();
    while (notice.label->text.rfind(app::kNotSavingNotice, 0) != 0 &&
           std::chrono::steady_clock::now() < until) {
        game.frame();
    }
    ASSERT_EQ(notice.label->text.rfind(app::kNotSavingNotice, 0), 0u) << notice.label->text;
    const std::string told = notice.label->text;
    notice.label->text = "something else"; // the first notice is long gone
    const int frames = static_cast<int>(app::kSaveReminderSeconds / game.frame_time());
    for (int i = 0; i < frames + 10 && notice.label->text != told; ++i) {
        game.frame();
    }
    EXPECT_EQ(notice.label->text, told) << "told again while saving still fails";
}

} // namespace
