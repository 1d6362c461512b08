// Writes seed store files for fuzz_prefs into the folder given: a store the game made itself
// (every kind of value, odd floats and strings included), and hand-made near misses that the
// loader must read or refuse (another schema version, a row of an unknown type, values out of
// range, no meta table), and a store file with the journal of a save not yet folded into it
// (in fuzz_prefs's two-file form). Run by scripts/fuzz --seeds; the output is kept in
// fuzz/corpus/prefs.

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "platform/prefs/pref_store.hpp"

namespace fs = std::filesystem;

namespace {

bool exec(const fs::path& file, const char* sql)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK;
    char* message = nullptr;
    if (ok && sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "make_prefs_seeds: %s: %s\n", file.c_str(), message);
        sqlite3_free(message);
        ok = false;
    }
    sqlite3_close(db);
    return ok;
}

/// Leaves only the main file: a closed store has nothing in its journal.
void tidy(const fs::path& file)
{
    std::error_code ec;
    fs::remove(file.string() + "-wal", ec);
    fs::remove(file.string() + "-shm", ec);
}

bool game_store(const fs::path& file)
{
    auto store = hm::PrefStore::open(file);
    store->set_int("TotalScore", 12500);
    store->set_int("lvl_lockstate3", 0);
    store->set_int("SelectedVehicle", -1);
    store->set_int("Big", std::numeric_limits<int32_t>::max());
    store->set_float("Volume", 0.75f);
    store->set_float("Sensitivity", -0.0f);
    store->set_float("NotANumber", std::numeric_limits<float>::quiet_NaN());
    store->set_float("Infinite", std::numeric_limits<float>::infinity());
    store->set_string("Name", "Harrow \"mere\"");
    store->set_string("Empty", "");
    store->set_string("hm.consent", "yes");
    bool ok = store->flush();
    store->close();
    tidy(file);
    return ok;
}

std::string read_all(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A store file and its journal, copied while the store is open, as fuzz_prefs reads them:
/// "HMWAL1", the file's length (4 bytes, little endian), the file, the journal.
bool store_with_journal(const fs::path& dir, const fs::path& seed)
{
    const fs::path file = dir / "with_wal.tmp";
    tidy(file);
    fs::remove(file);
    auto store = hm::PrefStore::open(file);
    store->set_int("TotalScore", 300);
    store->set_float("Volume", 0.5f);
    bool ok = store->flush();
    store->set_string("Name", "after the first save");
    ok = store->flush() && ok;
    const std::string db = read_all(file);
    const std::string wal = read_all(file.string() + "-wal");
    store->close();
    tidy(file);
    fs::remove(file);
    if (!ok || wal.empty()) {
        std::fprintf(stderr, "make_prefs_seeds: the store left no journal to copy\n");
        return false;
    }
    std::string out = "HMWAL1";
    const auto n = static_cast<uint32_t>(db.size());
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((n >> (8 * i)) & 0xff);
    }
    out += db;
    out += wal;
    std::ofstream(seed, std::ios::binary) << out;
    return true;
}

constexpr const char* kSchema =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, ivalue INTEGER,"
    " fvalue REAL, svalue TEXT);"
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value);";

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_prefs_seeds FOLDER\n");
        return 2;
    }
    const fs::path dir = argv[1];
    fs::create_directories(dir);
    for (const char* name : {"game.db", "schema2.db", "odd_rows.db", "no_meta.db"}) {
        fs::remove(dir / name);
    }
    bool ok = game_store(dir / "game.db");
    ok = exec(dir / "schema2.db",
              (std::string(kSchema) + "INSERT INTO meta VALUES('schema_version', 2);"
                                      "INSERT INTO prefs VALUES('TotalScore', 0, 5, NULL, NULL);")
                  .c_str()) &&
         ok;
    ok = exec(dir / "odd_rows.db", (std::string(kSchema) +
                                    "INSERT INTO meta VALUES('schema_version', 1);"
                                    "INSERT INTO prefs VALUES('Unknown', 7, 1, NULL, NULL);"
                                    "INSERT INTO prefs VALUES('TooBig', 0, 9000000000, NULL, NULL);"
                                    "INSERT INTO prefs VALUES('BadFloat', 1, -1, NULL, NULL);"
                                    "INSERT INTO prefs VALUES('TextInt', 0, 'seven', NULL, NULL);"
                                    "INSERT INTO prefs VALUES('BlobText', 2, NULL, NULL, x'00ff');"
                                    "INSERT INTO prefs VALUES(NULL, 0, 1, NULL, NULL);"
                                    "INSERT INTO prefs VALUES('Fine', 0, 42, NULL, NULL);")
                                       .c_str()) &&
         ok;
    ok = store_with_journal(dir, dir / "journal.seed") && ok;
    ok = exec(dir / "no_meta.db", "CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER);") && ok;
    return ok ? 0 : 1;
}
