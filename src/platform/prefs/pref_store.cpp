#include "platform/prefs/pref_store.hpp"

#include "platform/prefs/page_scan.hpp"

#include <sqlite3.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace hm {

namespace fs = std::filesystem;

namespace {

constexpr int64_t kSchemaVersion = 1;
// Long enough to ride out a backup tool reading the file, short enough that a flush never
// hangs the game.
constexpr int kBusyTimeoutMs = 200;

void write_to_stderr(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

std::string path_text(const fs::path& p)
{
    return p.string();
}

std::string db_error(sqlite3* db, int rc)
{
    if (db) {
        return sqlite3_errmsg(db);
    }
    return sqlite3_errstr(rc);
}

/// A failure that says the file cannot serve as a store (damaged, not a database, an unknown
/// format, tables that are not ours), as against one that passes (busy, full, read-only, I/O).
bool is_corruption(int rc)
{
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT ||
           primary == SQLITE_ERROR || primary == SQLITE_SCHEMA;
}

bool exec(sqlite3* db, const char* sql, std::string& why, int* code = nullptr)
{
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (code) {
        *code = rc;
    }
    if (rc != SQLITE_OK) {
        why = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        return false;
    }
    return true;
}

/// Local time as 20240131-235959, for the names of set-aside files.
std::string timestamp_now()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool path_exists(const fs::path& p)
{
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

/// Makes a rename or a new file in `dir` survive a power cut.
void sync_directory(const fs::path& dir)
{
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

fs::path with_suffix(const fs::path& p, std::string_view suffix)
{
    fs::path out = p;
    out += std::string(suffix);
    return out;
}

/// The cause of a failure as a player can act on it: a full disk or a read-only folder gives
/// SQLite's vaguer "disk I/O error" or "unable to open database file", so the folder's file
/// system is asked first; SQLite's words follow for whoever reads the log.
std::string plain_cause(const fs::path& file, const std::string& why)
{
    const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    struct statvfs fsinfo;
    if (::statvfs(dir.c_str(), &fsinfo) != 0) {
        return why;
    }
    if (fsinfo.f_flag & ST_RDONLY) {
        return "the folder is read-only; " + why;
    }
    // A file system without blocks (/proc, /sys) is not full: it only takes no files.
    if (fsinfo.f_bavail == 0 && fsinfo.f_blocks > 0) {
        return "the disk is full; " + why;
    }
    // The folder's own answer to a new file names what SQLite's words hide (no such folder,
    // no permission, a file system that takes no files).
    const fs::path probe = dir / (".harrowmere-probe-" + std::to_string(::getpid()));
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        if (err != EEXIST) {
            return "cannot make files in " + dir.string() + " (" + std::strerror(err) + "); " + why;
        }
        return why;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return why;
}

/// SQLite reads a file whose header names a newer format than it can write, but will not
/// write it ("attempt to write a readonly database"). With the file and its folder writable,
/// that refusal is the file's own damage, and waiting will not mend it.
bool file_refuses_writes(int rc, const fs::path& file)
{
    if (rc != SQLITE_READONLY) {
        return false; // the extended codes are locks, recovery and a moved file: they pass
    }
    if (::access(file.c_str(), W_OK) != 0) {
        return false;
    }
    const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    struct statvfs fsinfo;
    return ::statvfs(dir.c_str(), &fsinfo) == 0 && (fsinfo.f_flag & ST_RDONLY) == 0;
}

uint32_t big_endian(const unsigned char* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

uint32_t little_endian(const unsigned char* p)
{
    return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[0]};
}

/// The journal's running checksum: pairs of 32-bit words, in the byte order its magic names.
void journal_checksum(const unsigned char* data, size_t size, bool big, uint32_t sum[2])
{
    for (size_t i = 0; i + 8 <= size; i += 8) {
        const uint32_t a = big ? big_endian(data + i) : little_endian(data + i);
        const uint32_t b = big ? big_endian(data + i + 4) : little_endian(data + i + 4);
        sum[0] += a + sum[1];
        sum[1] += b + sum[0];
    }
}

/// The frames of a journal file that belong to its current generation (their salts match the
/// header's), which of them end a save, and which are whole. The database replays frames up to
/// the first one that is not whole; saves that end after it are lost.
struct JournalScan {
    struct Frame {
        bool commit; ///< ends a save
        bool whole;  ///< its checksum, taken on from the frame before, matches
    };
    std::vector<Frame> frames;

    /// Finished saves that a replay of `replayed` frames dropped. A journal whose frames stop
    /// being whole at the replay point and never are again ends in the save that was being
    /// written when the game stopped (a frame's header written, its page not yet): that save
    /// never finished, so nothing was lost. Whole frames after a broken one mean damage, and
    /// every save that ends from the broken frame on is lost.
    uint64_t lost_saves(uint64_t replayed) const
    {
        size_t broken = replayed; // frames of the unfinished save before it may be whole
        while (broken < frames.size() && frames[broken].whole) {
            ++broken;
        }
        bool whole_after = false;
        for (size_t i = broken + 1; i < frames.size(); ++i) {
            whole_after = whole_after || frames[i].whole;
        }
        if (!whole_after) {
            return 0;
        }
        uint64_t n = 0;
        for (size_t i = replayed; i < frames.size(); ++i) {
            n += frames[i].commit;
        }
        return n;
    }
};

JournalScan scan_journal(const fs::path& wal)
{
    JournalScan scan;
    std::FILE* f = std::fopen(wal.c_str(), "rb");
    if (!f) {
        return scan;
    }
    unsigned char header[32];
    if (std::fread(header, 1, sizeof header, f) == sizeof header) {
        const uint32_t magic = big_endian(header);
        const uint32_t page_size = big_endian(header + 8);
        if ((magic == 0x377f0682 || magic == 0x377f0683) && page_size >= 512 &&
            page_size <= 65536) {
            const bool big = magic & 1;
            uint32_t before[2] = {big_endian(header + 24), big_endian(header + 28)};
            std::vector<unsigned char> frame(24 + page_size);
            while (std::fread(frame.data(), 1, frame.size(), f) == frame.size()) {
                if (std::memcmp(frame.data() + 8, header + 16, 8) != 0) {
                    break; // an older generation's frame: not part of this journal
                }
                uint32_t sum[2] = {before[0], before[1]};
                journal_checksum(frame.data(), 8, big, sum);
                journal_checksum(frame.data() + 24, page_size, big, sum);
                before[0] = big_endian(frame.data() + 16);
                before[1] = big_endian(frame.data() + 20);
                scan.frames.push_back({big_endian(frame.data() + 4) != 0,
                                       sum[0] == before[0] && sum[1] == before[1]});
            }
        }
    }
    std::fclose(f);
    return scan;
}

} // namespace

std::unique_ptr<PrefStore> PrefStore::open(const fs::path& file, LogSink sink, SaveThread where)
{
    std::unique_ptr<PrefStore> store(new PrefStore());
    store->file_ = file;
    store->sink_ = sink ? std::move(sink) : LogSink(write_to_stderr);
    store->open_file(Load::Now);
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    where = SaveThread::Caller; // a build without threads
#endif
    if (where == SaveThread::Writer) {
        try {
            store->writer_ = std::thread(&PrefStore::writer_main, store.get());
            store->threaded_ = true;
        } catch (const std::system_error& e) {
            store->log(std::string("prefs: cannot start the save thread (") + e.what() +
                       "); saving between frames instead");
        }
    }
    return store;
}

std::unique_ptr<PrefStore> PrefStore::in_memory()
{
    std::unique_ptr<PrefStore> store(new PrefStore());
    store->sink_ = write_to_stderr;
    return store;
}

PrefStore::~PrefStore()
{
    close();
}

// ---- Main thread ----------------------------------------------------------------------------

int32_t PrefStore::get_int(std::string_view key, int32_t fallback) const
{
    auto it = values_.find(key);
    if (it == values_.end() || it->second.type != PrefType::Int) {
        return fallback;
    }
    return it->second.ivalue;
}

float PrefStore::get_float(std::string_view key, float fallback) const
{
    auto it = values_.find(key);
    if (it == values_.end() || it->second.type != PrefType::Float) {
        return fallback;
    }
    return it->second.fvalue;
}

std::string PrefStore::get_string(std::string_view key, std::string_view fallback) const
{
    auto it = values_.find(key);
    if (it == values_.end() || it->second.type != PrefType::String) {
        return std::string(fallback);
    }
    return it->second.svalue;
}

// Writes compare first without the lock (only this thread changes values_), so a screen that
// writes the same volume every frame neither locks nor makes the writer save anything.
void PrefStore::set_int(std::string_view key, int32_t value)
{
    auto it = values_.find(key);
    const bool same_type = it != values_.end() && it->second.type == PrefType::Int;
    if (same_type && it->second.ivalue == value) {
        return;
    }
    std::lock_guard lock(mutex_);
    Slot& slot = same_type ? *it : slot_for_write(key, PrefType::Int); // one lookup when known
    slot.second.ivalue = value;
    mark_dirty(slot);
}

void PrefStore::set_float(std::string_view key, float value)
{
    auto it = values_.find(key);
    const bool same_type = it != values_.end() && it->second.type == PrefType::Float;
    if (same_type && std::bit_cast<uint32_t>(it->second.fvalue) == std::bit_cast<uint32_t>(value)) {
        return;
    }
    std::lock_guard lock(mutex_);
    Slot& slot = same_type ? *it : slot_for_write(key, PrefType::Float);
    slot.second.fvalue = value;
    mark_dirty(slot);
}

void PrefStore::set_string(std::string_view key, std::string_view value)
{
    auto it = values_.find(key);
    const bool same_type = it != values_.end() && it->second.type == PrefType::String;
    if (same_type && it->second.svalue == value) {
        return;
    }
    std::lock_guard lock(mutex_);
    Slot& slot = same_type ? *it : slot_for_write(key, PrefType::String);
    slot.second.svalue.assign(value); // reuses the old buffer when the new text fits
    mark_dirty(slot);
}

PrefStore::Slot& PrefStore::slot_for_write(std::string_view key, PrefType type)
{
    auto it = values_.find(key);
    if (it == values_.end()) {
        it = values_.emplace(std::string(key), Entry{}).first;
    }
    Entry& e = it->second;
    if (e.type != type) {
        e.type = type;
        e.ivalue = 0;
        e.fvalue = 0.0f;
        e.svalue.clear();
    }
    return *it;
}

void PrefStore::mark_dirty(Slot& slot)
{
    if (slot.second.dirty) {
        return;
    }
    slot.second.dirty = true;
    bool was_clean = dirty_.empty();
    dirty_.push_back(&slot);
    if (was_clean) {
        if (!due_) {
            due_ = std::chrono::steady_clock::now() + kAutosaveDelay;
        }
        wake_.notify_one(); // the writer starts its autosave clock
    }
}

bool PrefStore::has_changes() const
{
    std::lock_guard lock(mutex_);
    return !dirty_.empty() || writing_;
}

bool PrefStore::flush()
{
    std::unique_lock lock(mutex_);
    if (state_ == FileState::None) {
        // in_memory(): there is no file to write to.
        for (Slot* slot : dirty_) {
            slot->second.dirty = false;
        }
        dirty_.clear();
        return true;
    }
    if (!threaded_) {
        if (closed_) {
            return dirty_.empty();
        }
        save_pending(lock);
        return last_save_ok_ && dirty_.empty();
    }
    if (!writer_.joinable()) {
        return dirty_.empty(); // closed: later writes stay in memory
    }
    uint64_t mine = ++flush_requested_;
    wake_.notify_one();
    saved_.wait(lock, [&] { return flush_done_ >= mine; });
    return last_save_ok_;
}

void PrefStore::request_save()
{
    if (!threaded_) {
        flush();
        return;
    }
    std::lock_guard lock(mutex_);
    save_now_ = true;
    wake_.notify_one();
}

void PrefStore::tick()
{
    if (has_pending_) {
        // The file opened late: its values fill in every key this run has not written.
        std::lock_guard lock(mutex_);
        for (auto& [key, entry] : *pending_) {
            values_.try_emplace(key, std::move(entry));
        }
        pending_.reset();
        has_pending_ = false;
    }
    if (threaded_ || state_ == FileState::None) {
        return;
    }
    std::unique_lock lock(mutex_);
    if (!closed_ && save_due(std::chrono::steady_clock::now())) {
        save_pending(lock);
    }
}

void PrefStore::set_saved_hook(SavedHook hook)
{
    std::lock_guard lock(mutex_);
    saved_hook_ = std::move(hook);
}

void PrefStore::on_focus_lost()
{
    request_save();
}

void PrefStore::close()
{
    if (closed_) {
        return;
    }
    if (!threaded_) {
        flush();
    }
    closed_ = true;
    if (writer_.joinable()) {
        flush();
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        writer_.join();
    }
    close_db();
    size_t unsaved = 0;
    {
        std::lock_guard lock(mutex_);
        unsaved = state_ == FileState::None ? 0 : dirty_.size();
    }
    if (unsaved > 0) {
        log("prefs: closing with " + std::to_string(unsaved) + " changed values not saved to " +
            path_text(file_));
    }
}

void PrefStore::log(std::string_view line) const
{
    if (sink_) {
        sink_(line);
    }
}

// ---- Writer thread --------------------------------------------------------------------------

bool PrefStore::save_due(std::chrono::steady_clock::time_point now) const
{
    return !dirty_.empty() && due_ && now >= *due_;
}

void PrefStore::writer_main()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        bool asked = flush_requested_ > flush_done_ || save_now_ || stop_;
        if (!asked) {
            if (dirty_.empty()) {
                if (!idle_checkpoint_due_) {
                    wake_.wait(lock);
                } else if (std::chrono::steady_clock::now() >= *idle_checkpoint_due_) {
                    checkpoint_when_idle(lock);
                } else {
                    wake_.wait_until(lock, *idle_checkpoint_due_);
                }
                continue;
            }
            if (!save_due(std::chrono::steady_clock::now())) {
                if (due_) {
                    wake_.wait_until(lock, *due_);
                } else {
                    wake_.wait(lock);
                }
                continue; // woken early: look again at what is asked
            }
        }
        save_pending(lock);
        if (stop_) {
            return;
        }
    }
}

void PrefStore::save_pending(std::unique_lock<std::mutex>& lock)
{
    uint64_t covers = flush_requested_;
    save_now_ = false;
    std::vector<Row> rows;
    rows.reserve(dirty_.size());
    for (Slot* slot : dirty_) {
        Entry& e = slot->second;
        e.dirty = false;
        rows.push_back(Row{slot->first, e.type, e.ivalue, e.fvalue, {}});
        if (e.type == PrefType::String) {
            rows.back().svalue = e.svalue;
        }
    }
    dirty_.clear();
    writing_ = !rows.empty();
    SavedHook hook = rows.empty() ? SavedHook{} : saved_hook_;
    lock.unlock();

    std::string why;
    bool ok = true;
    if (!rows.empty()) {
        if (state_ == FileState::Missing || state_ == FileState::Retry) {
            open_file(read_at_start_ ? Load::None : Load::Pending);
        }
        if (state_ == FileState::Open) {
            bool damaged = false;
            ok = write_rows(rows, why, damaged);
            if (!ok && damaged && set_aside(file_, why, true)) {
                // The file read well but cannot take a write (damage that the check on
                // opening does not see): it is set aside like an unreadable one, and every
                // value goes into a fresh file.
                std::string fresh_why;
                if (create_fresh(fresh_why)) {
                    state_ = FileState::Open;
                    lock.lock();
                    rows = all_rows();
                    writing_ = true;
                    lock.unlock();
                    ok = write_rows(rows, why, damaged);
                    if (ok) {
                        notify(replaced_notice(rows.size()));
                    }
                } else {
                    state_ = FileState::Missing;
                    why = fresh_why;
                }
            }
        } else {
            ok = false;
            why = "the store file is not available";
        }
    }

    // Told before the save counts as finished, so a flush() that returns has its line out.
    if (!ok && !failure_logged_) {
        failure_logged_ = true;
        why = plain_cause(file_, why);
        set_status(false, why);
        log("prefs: saving to " + path_text(file_) + " failed (" + why +
            "); the values stay in memory and are saved again later");
    } else if (ok && !rows.empty() && failure_logged_) {
        failure_logged_ = false;
        set_status(true, {});
        log("prefs: saving to " + path_text(file_) + " works again");
    }
    if (ok && hook) {
        hook();
    }

    lock.lock();
    writing_ = false;
    if (!ok) {
        // Keep the values for the next save; a key changed meanwhile is dirty already and
        // its newer value wins.
        for (const Row& row : rows) {
            auto it = values_.find(row.key);
            if (it != values_.end() && !it->second.dirty) {
                it->second.dirty = true;
                dirty_.push_back(&*it);
            }
        }
        due_ = std::chrono::steady_clock::now() + retry_delay_;
        retry_delay_ = std::min(retry_delay_ * 2, kMaxRetryDelay);
    } else if (dirty_.empty()) {
        due_.reset();
    } else {
        due_ = std::chrono::steady_clock::now() + kAutosaveDelay; // changed while saving
    }
    if (ok) {
        retry_delay_ = kFirstRetryDelay;
        if (!rows.empty()) {
            idle_checkpoint_due_ = std::chrono::steady_clock::now() + kIdleCheckpointDelay;
        }
    }
    last_save_ok_ = ok;
    flush_done_ = covers;
    saved_.notify_all();
}

void PrefStore::checkpoint_when_idle(std::unique_lock<std::mutex>& lock)
{
    idle_checkpoint_due_.reset();
    lock.unlock();
    if (state_ == FileState::Open && db_) {
        // Waits at most the busy timeout for another program's reader; while one holds on, the
        // journal stays until the writer is idle again after a later save.
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
    lock.lock();
}

SaveStatus PrefStore::save_status() const
{
    std::lock_guard lock(status_mutex_);
    return status_;
}

void PrefStore::set_status(bool saving, std::string reason)
{
    std::lock_guard lock(status_mutex_);
    status_.saving = saving;
    status_.reason = std::move(reason);
    status_.generation = status_generation_.load(std::memory_order_relaxed) + 1;
    status_generation_.store(status_.generation, std::memory_order_release);
}

// ---- The file (open() before the writer starts, then the writer thread only) ---------------

void PrefStore::open_file(Load load)
{
    if (file_.empty()) {
        state_ = FileState::Untouched;
        failure_logged_ = true;
        log("prefs: no store file given; preferences are kept in memory only");
        return;
    }
    // Said once: the first time the file cannot be written, not at every retry.
    auto not_saving = [&](const std::string& cause) {
        state_ = FileState::Retry;
        if (failure_logged_) {
            return;
        }
        failure_logged_ = true;
        const std::string why = plain_cause(file_, cause);
        set_status(false, why);
        std::string read_why;
        std::string line =
            "prefs: cannot open " + path_text(file_) + " for writing (" + why + "); ";
        if (load == Load::Now && read_only_load(read_why)) {
            line += "read the saved progress from it, but ";
        } else if (load == Load::Now) {
            read_at_start_ = false;
            line += "cannot read it either (" + read_why + "), so its progress is read later; ";
        }
        log(line + "progress is not being saved; trying again");
    };
    struct stat st;
    if (::stat(file_.c_str(), &st) != 0) {
        if (errno == ELOOP) {
            // Links that lead back to themselves: no wait will mend it, so the link goes
            // aside (the link itself; whatever it names is not touched) like a damaged file.
            if (!set_aside(file_, "it is a loop of symbolic links")) {
                return;
            }
            notify(recovered_notice(0));
        } else if (errno != ENOENT && errno != ENOTDIR) {
            not_saving(std::strerror(errno));
            return;
        }
    } else if (!S_ISREG(st.st_mode)) {
        if (!set_aside(file_, "it is not a file")) {
            return;
        }
        notify(recovered_notice(0));
    } else if (st.st_size == 0) {
        if (!set_aside(file_, "the file is empty")) {
            return;
        }
    } else {
        std::string why;
        bool corrupt = false;
        if (open_existing(load, why, corrupt)) {
            state_ = FileState::Open;
            return;
        }
        if (!corrupt) {
            // Locked by another program, a read-only folder, a full disk, an I/O error: the
            // file may hold good progress, so it is neither moved nor written over.
            not_saving(why);
            return;
        }
        // A newer game's file is kept whole for that game; from a damaged one, everything
        // that can still be read goes into the fresh file.
        Map kept = newer_schema_ ? Map{} : salvage();
        const size_t count = kept.size();
        if (!set_aside(file_, why, false, count)) {
            if (load == Load::Now) {
                values_ = std::move(kept); // played, though it cannot be saved
            }
            return;
        }
        notify(recovered_notice(count));
        std::string fresh_why;
        if (create_fresh(fresh_why)) {
            state_ = FileState::Open;
            adopt(std::move(kept), load);
            return;
        }
        adopt(std::move(kept), load); // kept in memory, saved once a file can be made
    }

    std::string why;
    if (create_fresh(why)) {
        state_ = FileState::Open;
        return;
    }
    close_db();
    state_ = FileState::Missing;
    if (!failure_logged_) {
        failure_logged_ = true;
        why = plain_cause(file_, why);
        set_status(false, why);
        log("prefs: cannot create " + path_text(file_) + " (" + why +
            "); the values stay in memory and saving is tried again later");
    }
}

bool PrefStore::make_entry(int64_t type, std::optional<int64_t> ivalue,
                           std::optional<std::string_view> svalue, Entry& e)
{
    if (type == static_cast<int64_t>(PrefType::Int) && ivalue &&
        *ivalue >= std::numeric_limits<int32_t>::min() &&
        *ivalue <= std::numeric_limits<int32_t>::max()) {
        e.type = PrefType::Int;
        e.ivalue = static_cast<int32_t>(*ivalue);
        return true;
    }
    if (type == static_cast<int64_t>(PrefType::Float) && ivalue && *ivalue >= 0 &&
        *ivalue <= std::numeric_limits<uint32_t>::max()) {
        e.type = PrefType::Float;
        e.fvalue = std::bit_cast<float>(static_cast<uint32_t>(*ivalue));
        return true;
    }
    if (type == static_cast<int64_t>(PrefType::String) && svalue) {
        e.type = PrefType::String;
        e.svalue.assign(*svalue);
        return true;
    }
    return false;
}

bool PrefStore::row_entry(sqlite3_stmt* stmt, int first, std::string& key, Entry& e)
{
    const unsigned char* k = sqlite3_column_text(stmt, first);
    if (!k || sqlite3_column_type(stmt, first + 1) != SQLITE_INTEGER) {
        return false;
    }
    key.assign(reinterpret_cast<const char*>(k),
               static_cast<size_t>(sqlite3_column_bytes(stmt, first)));
    std::optional<int64_t> ivalue;
    if (sqlite3_column_type(stmt, first + 2) == SQLITE_INTEGER) {
        ivalue = sqlite3_column_int64(stmt, first + 2);
    }
    std::optional<std::string_view> svalue;
    if (sqlite3_column_type(stmt, first + 3) == SQLITE_TEXT) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, first + 3));
        svalue.emplace(text, static_cast<size_t>(sqlite3_column_bytes(stmt, first + 3)));
    }
    return make_entry(sqlite3_column_int64(stmt, first + 1), ivalue, svalue, e);
}

bool PrefStore::load_rows(Map& loaded, std::string& why, bool& corrupt, bool full_check)
{
    newer_schema_ = false;
    auto fail = [&](int code, std::string text, bool is_corrupt) {
        why = std::move(text);
        corrupt = is_corrupt || is_corruption(code);
        return false;
    };
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, full_check ? "PRAGMA integrity_check" : "PRAGMA quick_check",
                                -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        return fail(rc, db_error(db_, rc), false);
    }
    rc = sqlite3_step(stmt);
    std::string check;
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        check = text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) {
        return fail(rc, db_error(db_, rc), false);
    }
    if (check != "ok") {
        return fail(SQLITE_CORRUPT, "damaged: " + check, true);
    }

    rc = sqlite3_prepare_v2(db_, "SELECT value FROM meta WHERE key = 'schema_version'", -1, &stmt,
                            nullptr);
    if (rc != SQLITE_OK) {
        return fail(rc, "not a preference store: " + db_error(db_, rc),
                    (rc & 0xff) == SQLITE_ERROR);
    }
    rc = sqlite3_step(stmt);
    std::optional<int64_t> version;
    if (rc == SQLITE_ROW && sqlite3_column_type(stmt, 0) == SQLITE_INTEGER) {
        version = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        return fail(rc, db_error(db_, rc), false);
    }
    if (version != kSchemaVersion) {
        newer_schema_ = version && *version > kSchemaVersion;
        return fail(SQLITE_OK,
                    version ? "unknown schema version " + std::to_string(*version)
                            : std::string("no schema version"),
                    true);
    }

    // The store makes no triggers: one in the file can refuse every save, or drop it quietly.
    rc = sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type = 'trigger'", -1, &stmt,
                            nullptr);
    if (rc != SQLITE_OK) {
        return fail(rc, db_error(db_, rc), false);
    }
    rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc == SQLITE_ROW) {
        return fail(SQLITE_OK, "it holds a trigger, which can refuse saves", true);
    }
    if (rc != SQLITE_DONE) {
        return fail(rc, db_error(db_, rc), false);
    }

    rc = sqlite3_prepare_v2(db_, "SELECT key, type, ivalue, svalue FROM prefs", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        return fail(rc, "not a preference store: " + db_error(db_, rc),
                    (rc & 0xff) == SQLITE_ERROR);
    }
    size_t skipped = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::string key;
        Entry e;
        if (!row_entry(stmt, 0, key, e)) {
            ++skipped;
            continue;
        }
        loaded.insert_or_assign(std::move(key), std::move(e));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        return fail(rc, db_error(db_, rc), false);
    }
    if (skipped > 0) {
        log("prefs: " + path_text(file_) + ": ignored " + std::to_string(skipped) +
            " unreadable entries");
    }
    return true;
}

bool PrefStore::open_existing(Load load, std::string& why, bool& corrupt)
{
    corrupt = false;
    const fs::path wal = with_suffix(file_, "-wal");
    std::error_code ec;
    const bool has_journal = fs::is_regular_file(wal, ec) && fs::file_size(wal, ec) > 0;
    const JournalScan journal = scan_journal(wal);
    int rc =
        sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        why = db_error(db_, rc);
        close_db();
        return false;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    Map loaded;
    if (!load_rows(loaded, why, corrupt, has_journal)) {
        if (corrupt && has_journal && !newer_schema_) {
            // The file with its journal replayed is damaged (a journal from another store, or
            // one that does not fit this file): the journal is not trusted, and nothing of it
            // may reach the file as this connection closes. The file as it was before the
            // journal is read instead.
            sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            close_db();
            if (!set_journal_aside(why)) {
                return false;
            }
            if (!open_existing(load, why, corrupt)) {
                return false;
            }
            notify(journal_notice(loaded_count_));
            return true;
        }
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        close_db();
        return false;
    }
    loaded_count_ = loaded.size();
    bool unreadable = false;
    if (!configure_connection(why, unreadable)) {
        corrupt = unreadable;
        close_db();
        return false;
    }
    // The reopen replayed what it could of the journal; move it into the database file now.
    int frames = 0;
    int copied = 0;
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied) ==
            SQLITE_OK &&
        frames >= 0) {
        const uint64_t lost = journal.lost_saves(static_cast<uint64_t>(frames));
        if (lost > 0) {
            log("prefs: " + path_text(file_) + ": the journal is damaged at frame " +
                std::to_string(frames + 1) + "; " + std::to_string(lost) +
                " later saves in it could not be read and were dropped (the store holds the "
                "last save before the damage)");
        }
    }
    if (load == Load::Now) {
        values_ = std::move(loaded);
    } else if (load == Load::Pending) {
        std::lock_guard lock(mutex_);
        pending_ = std::move(loaded);
        has_pending_ = true;
        read_at_start_ = true;
    }
    return true;
}

bool PrefStore::read_only_load(std::string& why)
{
    // Read-only first (sees the journal when its shared-memory file exists or can be made);
    // then the database file alone, for a folder where nothing can be created.
    for (const char* uri : {"file:%s?mode=ro", "file:%s?immutable=1"}) {
        std::string escaped;
        for (char c : file_.string()) {
            switch (c) {
            case '%':
                escaped += "%25";
                break;
            case '?':
                escaped += "%3f";
                break;
            case '#':
                escaped += "%23";
                break;
            default:
                escaped += c;
            }
        }
        std::string name(uri);
        name.replace(name.find("%s"), 2, escaped);
        int rc =
            sqlite3_open_v2(name.c_str(), &db_,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db_, kBusyTimeoutMs);
            Map loaded;
            bool corrupt = false;
            if (load_rows(loaded, why, corrupt, true)) {
                close_db();
                values_ = std::move(loaded);
                return true;
            }
        } else {
            why = db_error(db_, rc);
        }
        close_db();
    }
    return false;
}

// A new store is built under a temporary name and renamed into place, so the store file is
// always a complete database: an empty or half-made file at that name is never ours.
bool PrefStore::create_fresh(std::string& why)
{
    std::error_code ec;
    fs::path dir = file_.parent_path();
    if (!dir.empty()) {
        fs::create_directories(dir, ec);
        if (ec) {
            why = ec.message();
            return false;
        }
    }
    fs::path wal = with_suffix(file_, "-wal");
    if (path_exists(wal)) {
        // A journal without its database must not be replayed into the new one.
        if (!set_aside(wal, "a journal without its database")) {
            why = "cannot move the old journal aside";
            return false;
        }
    }
    fs::remove(with_suffix(file_, "-shm"), ec);

    fs::path temp = with_suffix(file_, ".new");
    fs::remove(temp, ec);
    fs::remove(with_suffix(temp, "-journal"), ec);
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(temp.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    bool ok = rc == SQLITE_OK;
    if (!ok) {
        why = db_error(db, rc);
    } else {
        ok = exec(db,
                  "PRAGMA synchronous = FULL;"
                  "BEGIN;"
                  "CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL,"
                  " ivalue INTEGER, fvalue REAL, svalue TEXT);"
                  "CREATE TABLE meta(key TEXT PRIMARY KEY, value);"
                  "INSERT INTO meta VALUES('schema_version', 1);"
                  "COMMIT;",
                  why);
    }
    rc = sqlite3_close(db);
    if (ok && rc != SQLITE_OK) {
        ok = false;
        why = sqlite3_errstr(rc);
    }
    if (ok) {
        fs::rename(temp, file_, ec);
        if (ec) {
            ok = false;
            why = ec.message();
        }
    }
    if (!ok) {
        fs::remove(temp, ec);
        return false;
    }
    sync_directory(dir);

    rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        why = db_error(db_, rc);
        close_db();
        return false;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    bool unreadable = false;
    if (!configure_connection(why, unreadable)) {
        close_db();
        return false;
    }
    return true;
}

// WAL with synchronous=FULL: a commit is on the device when it returns, so a crash or a power
// cut leaves exactly the last finished save; the main thread never waits for it anyway.
bool PrefStore::configure_connection(std::string& why, bool& unreadable)
{
    unreadable = false;
    // The statement first: it proves the tables are the store's before anything (the journal
    // mode) changes the file, so a file that is not ours is set aside exactly as it was.
    int rc = sqlite3_prepare_v2(db_,
                                "INSERT OR REPLACE INTO prefs(key, type, ivalue, fvalue, svalue)"
                                " VALUES(?1, ?2, ?3, ?4, ?5)",
                                -1, &upsert_, nullptr);
    if (rc != SQLITE_OK) {
        why = "not a preference store: " + db_error(db_, rc);
        unreadable = is_corruption(rc); // a prefs table without the store's columns
        return false;
    }
    int code = SQLITE_OK;
    // The journal is cut back to 64 KB whenever it starts over, so a long run keeps it small.
    if (!exec(db_,
              "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
              " PRAGMA journal_size_limit = 65536;",
              why, &code)) {
        unreadable = is_corruption(code) && (code & 0xff) != SQLITE_ERROR;
        return false;
    }
    return true;
}

bool PrefStore::set_aside(const fs::path& what, std::string_view why, bool on_save, size_t kept)
{
    close_db();
    std::string base = what.filename().string() + ".corrupt-" + timestamp_now();
    fs::path target = what.parent_path() / base;
    for (int n = 1; path_exists(target) || path_exists(with_suffix(target, "-wal")); ++n) {
        target = what.parent_path() / (base + "-" + std::to_string(n));
    }
    std::error_code ec;
    fs::rename(what, target, ec);
    if (ec) {
        state_ = FileState::Untouched;
        failure_logged_ = true;
        log("prefs: " + path_text(what) + " cannot be read (" + std::string(why) +
            ") and cannot be moved aside (" + ec.message() +
            "); left it untouched, and this run's preferences will not be saved");
        return false;
    }
    // The journal belongs to the set-aside file: keep the two together.
    fs::path wal = with_suffix(what, "-wal");
    if (path_exists(wal)) {
        fs::rename(wal, with_suffix(target, "-wal"), ec);
    }
    fs::remove(with_suffix(what, "-shm"), ec);
    sync_directory(what.parent_path());
    if (on_save) {
        log("prefs: " + path_text(what) + " cannot be written (" + std::string(why) +
            "); moved it to " + path_text(target) + " and saving every value to a new file");
    } else {
        log("prefs: " + path_text(what) + " cannot be read (" + std::string(why) +
            "); moved it to " + path_text(target) +
            (kept > 0 ? " and kept the " + std::to_string(kept) +
                            " values that could still be read from it"
                      : std::string(" and started with empty preferences")));
    }
    return true;
}

PrefStore::Map PrefStore::salvage()
{
    Map kept;
    // SQLite's own reads first: a table scan from each end reads every row up to the first
    // page it cannot read.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
        SQLITE_OK) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        for (const char* sql :
             {"SELECT key, type, ivalue, svalue FROM prefs ORDER BY rowid",
              "SELECT key, type, ivalue, svalue FROM prefs ORDER BY rowid DESC"}) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
                sqlite3_finalize(stmt);
                break; // the schema itself is unreadable: the pages tell the rest
            }
            std::string key;
            Entry e;
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                if (row_entry(stmt, 0, key, e)) {
                    kept.try_emplace(key, e);
                }
            }
            sqlite3_finalize(stmt);
        }
    }
    sqlite3_close(db);

    // Then the pages one by one, for the rows past a broken page or under a broken schema.
    // Of several copies of a key (an older one may linger on a freed page), the latest save.
    constexpr uintmax_t kMaxScan = 256u << 20; // a store is kilobytes; this is not one
    std::error_code ec;
    const uintmax_t size = fs::file_size(file_, ec);
    if (ec || size > kMaxScan) {
        return kept;
    }
    std::ifstream in(file_, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::unordered_map<std::string, std::pair<int64_t, Entry>> found;
    for (prefs::ScannedRow& row : prefs::scan_pages(bytes)) {
        Entry e;
        if (kept.contains(row.key) ||
            !make_entry(row.type, row.ivalue,
                        row.svalue ? std::optional<std::string_view>(*row.svalue) : std::nullopt,
                        e)) {
            continue;
        }
        auto [it, added] = found.try_emplace(row.key, row.rowid, e);
        if (!added && row.rowid > it->second.first) {
            it->second = {row.rowid, std::move(e)};
        }
    }
    for (auto& [key, newest] : found) {
        kept.try_emplace(key, std::move(newest.second));
    }
    return kept;
}

void PrefStore::adopt(Map kept, Load load)
{
    std::vector<Row> rows;
    std::unique_lock lock(mutex_);
    if (load == Load::Pending) {
        for (auto& [key, e] : kept) {
            rows.push_back(Row{key, e.type, e.ivalue, e.fvalue, e.svalue});
        }
        pending_ = std::move(kept);
        has_pending_ = true;
        read_at_start_ = true;
    } else {
        if (load == Load::Now) {
            values_ = std::move(kept);
        }
        rows = all_rows();
    }
    lock.unlock();
    std::string why;
    bool damaged = false;
    // Written at once: the damaged file is gone from its place, so until this commits the
    // recovered values live only in memory.
    if (state_ == FileState::Open && !rows.empty() && write_rows(rows, why, damaged)) {
        return;
    }
    if (load == Load::Pending) {
        return;
    }
    lock.lock();
    for (auto& slot : values_) {
        if (!slot.second.dirty) {
            slot.second.dirty = true;
            dirty_.push_back(&slot);
        }
    }
    if (!dirty_.empty() && !due_) {
        due_ = std::chrono::steady_clock::now();
    }
}

bool PrefStore::set_journal_aside(std::string_view why)
{
    const fs::path wal = with_suffix(file_, "-wal");
    std::string base = wal.filename().string() + ".corrupt-" + timestamp_now();
    fs::path target = wal.parent_path() / base;
    for (int n = 1; path_exists(target); ++n) {
        target = wal.parent_path() / (base + "-" + std::to_string(n));
    }
    std::error_code ec;
    fs::rename(wal, target, ec);
    if (ec) {
        return false;
    }
    fs::remove(with_suffix(file_, "-shm"), ec);
    sync_directory(file_.parent_path());
    log("prefs: " + path_text(file_) + ": its journal does not fit it (" + std::string(why) +
        "); moved the journal to " + path_text(target) +
        " and read the file as it was before the journal");
    return true;
}

void PrefStore::notify(std::string text)
{
    std::lock_guard lock(status_mutex_);
    notices_.push_back(std::move(text));
    status_.generation = status_generation_.load(std::memory_order_relaxed) + 1;
    status_generation_.store(status_.generation, std::memory_order_release);
}

std::vector<std::string> PrefStore::take_notices()
{
    std::lock_guard lock(status_mutex_);
    return std::exchange(notices_, {});
}

namespace {

std::string values_text(size_t n)
{
    return std::to_string(n) + (n == 1 ? " saved value" : " saved values");
}

} // namespace

// Short enough for one or two lines on a phone held upright.
std::string PrefStore::recovered_notice(size_t kept)
{
    if (kept == 0) {
        return "Save file unreadable: set aside, starting afresh";
    }
    return "Save file damaged: " + values_text(kept) + " recovered";
}

std::string PrefStore::journal_notice(size_t kept)
{
    return "Last saves did not fit the save file: " + values_text(kept) + " kept";
}

std::string PrefStore::replaced_notice(size_t kept)
{
    return "Save file refused saves: replaced, " + values_text(kept) + " kept";
}

void PrefStore::close_db()
{
    if (upsert_) {
        sqlite3_finalize(upsert_);
        upsert_ = nullptr;
    }
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

std::vector<PrefStore::Row> PrefStore::all_rows()
{
    std::vector<Row> rows;
    rows.reserve(values_.size());
    for (auto& [key, e] : values_) {
        rows.push_back(Row{key, e.type, e.ivalue, e.fvalue, {}});
        if (e.type == PrefType::String) {
            rows.back().svalue = e.svalue;
        }
        e.dirty = false;
    }
    dirty_.clear();
    return rows;
}

bool PrefStore::write_rows(const std::vector<Row>& rows, std::string& why, bool& damaged)
{
    damaged = false;
    // A constraint the store never made (a CHECK or a trigger put into the file) refuses the
    // save for ever: as much damage as a broken page, and mended the same way.
    auto is_damage = [&](int rc) {
        return is_corruption(rc) || (rc & 0xff) == SQLITE_CONSTRAINT ||
               file_refuses_writes(rc, file_);
    };
    int code = SQLITE_OK;
    if (!exec(db_, "BEGIN IMMEDIATE", why, &code)) {
        damaged = is_damage(code);
        return false;
    }
    for (const Row& row : rows) {
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
        sqlite3_bind_text(upsert_, 1, row.key.data(), static_cast<int>(row.key.size()),
                          SQLITE_STATIC);
        sqlite3_bind_int(upsert_, 2, static_cast<int>(row.type));
        switch (row.type) {
        case PrefType::Int:
            sqlite3_bind_int64(upsert_, 3, row.ivalue);
            break;
        case PrefType::Float:
            sqlite3_bind_int64(upsert_, 3, std::bit_cast<uint32_t>(row.fvalue));
            if (!std::isnan(row.fvalue)) {
                sqlite3_bind_double(upsert_, 4, row.fvalue);
            }
            break;
        case PrefType::String:
            sqlite3_bind_text(upsert_, 5, row.svalue.data(), static_cast<int>(row.svalue.size()),
                              SQLITE_STATIC);
            break;
        }
        int rc = sqlite3_step(upsert_);
        if (rc != SQLITE_DONE) {
            why = db_error(db_, rc);
            damaged = is_damage(rc);
            sqlite3_reset(upsert_);
            std::string ignored;
            exec(db_, "ROLLBACK", ignored);
            return false;
        }
    }
    sqlite3_reset(upsert_);
    if (!exec(db_, "COMMIT", why, &code)) {
        damaged = is_damage(code);
        std::string ignored;
        exec(db_, "ROLLBACK", ignored);
        return false;
    }
    // Into the database file at once, without waiting for readers of other programs: the
    // file holds the saves, and the journal starts over at the next save.
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return true;
}

} // namespace hm
