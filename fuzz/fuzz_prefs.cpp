// The preference store's file loader on a store file made of the fuzzer's bytes. Whatever the
// file holds, opening it must not crash, and the store must end up usable: either it read the
// file, or it moved the file aside unchanged and started a fresh one. Either way a value set
// afterwards is saved, and the next start reads it back without setting anything aside.
//
// An input that starts with kWalMagic carries a write-ahead journal as well, as a game killed
// in the middle of a save leaves it: the magic, the store file's length (4 bytes, little
// endian), the store file, then the journal ("prefs.db-wal").

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/prefs/pref_store.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kWalMagic = "HMWAL1";

/// Splits an input into the store file and the journal beside it (empty when there is none).
void split_input(std::string_view in, std::string& db, std::string& wal)
{
    if (in.size() < kWalMagic.size() + 4 || !in.starts_with(kWalMagic)) {
        db.assign(in);
        wal.clear();
        return;
    }
    in.remove_prefix(kWalMagic.size());
    uint32_t length = 0;
    for (int i = 3; i >= 0; --i) {
        length = (length << 8) | static_cast<unsigned char>(in[static_cast<size_t>(i)]);
    }
    in.remove_prefix(4);
    const size_t n = std::min<size_t>(length, in.size());
    db.assign(in.substr(0, n));
    wal.assign(in.substr(n));
}

void write_file(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// A folder of this process's own; in memory (/dev/shm) when there is one, because the store
/// syncs every save to disk.
const fs::path& work_dir()
{
    static const fs::path dir = [] {
        std::error_code ec;
        fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        // Folders left by fuzzers that crashed (kept for a look) go once their process is gone.
        for (const auto& entry : fs::directory_iterator(base, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("hm-fuzz-prefs-") &&
                !fs::exists("/proc/" + name.substr(std::string_view("hm-fuzz-prefs-").size()))) {
                fs::remove_all(entry.path(), ec);
            }
        }
        fs::path d = base / ("hm-fuzz-prefs-" + std::to_string(::getpid()));
        fs::remove_all(d, ec);
        fs::create_directories(d);
        // libFuzzer ends a run with exit(); after a crash the folder stays for a look.
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(work_dir(), ignored);
        });
        return d;
    }();
    return dir;
}

struct Lines {
    std::mutex mutex;
    std::vector<std::string> lines;
    hm::LogSink sink()
    {
        return [this](std::string_view line) {
            std::lock_guard lock(mutex);
            lines.emplace_back(line);
        };
    }
};

[[noreturn]] void fail(const char* what, const Lines& log)
{
    std::fprintf(stderr, "fuzz_prefs: %s\n", what);
    for (const auto& line : log.lines) {
        std::fprintf(stderr, "  log: %s\n", line.c_str());
    }
    std::abort();
}

std::string read_all(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The store files the store moved aside ("prefs.db.corrupt-..."; a journal moved with one is
/// "prefs.db.corrupt-...-wal").
std::vector<fs::path> set_aside_files()
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(work_dir())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("prefs.db.corrupt-") && !name.ends_with("-wal") &&
            !name.ends_with("-shm")) {
            found.push_back(entry.path());
        }
    }
    return found;
}

void clear_dir()
{
    for (const auto& entry : fs::directory_iterator(work_dir())) {
        std::error_code ec;
        fs::remove_all(entry.path(), ec);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    clear_dir();
    const fs::path file = work_dir() / "prefs.db";
    std::string bytes, journal;
    split_input({reinterpret_cast<const char*>(data), size}, bytes, journal);
    write_file(file, bytes);
    if (!journal.empty()) {
        write_file(work_dir() / "prefs.db-wal", journal);
    }

    Lines log;
    {
        auto store = hm::PrefStore::open(file, log.sink());
        if (!store) {
            fail("open() gave no store", log);
        }
        // Whatever was read must answer every kind of read.
        (void)store->get_int("TotalScore", -1);
        (void)store->get_float("Volume", -1.0f);
        (void)store->get_string("TotalScore", "none");
        store->set_int("fuzz.probe", 7);
        if (!store->flush()) {
            fail("a value set after opening was not saved", log);
        }
        store->close();
    }

    const auto aside = set_aside_files();
    if (aside.size() > 1) {
        fail("the file was set aside more than once", log);
    }
    // A journal may be folded into its file before the two are moved aside (SQLite does that
    // when it closes a file it could read), so only a file without one must stay as it was.
    if (aside.size() == 1 && journal.empty() && read_all(aside[0]) != bytes) {
        fail("the file set aside differs from the one that was there", log);
    }

    Lines again;
    {
        auto store = hm::PrefStore::open(file, again.sink());
        if (!store || store->get_int("fuzz.probe") != 7) {
            fail("the saved value did not read back", again);
        }
        store->close();
    }
    if (set_aside_files().size() != aside.size()) {
        fail("the store's own file was set aside on the next start", again);
    }
    return 0;
}
