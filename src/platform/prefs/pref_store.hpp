#pragma once
// The preference store: the game's persistent map from a string key to one int32, float or
// string. Reads and writes touch only memory; a writer thread owned by the store puts the
// changed keys into a SQLite file (WAL journal, synchronous=FULL) within two seconds of a
// change, at once when the game loses focus, and synchronously on flush() and close().
//
// Threads: every get_/set_ call comes from one thread, the game's main thread. Reads take no
// lock; a write takes a short mutex that the writer thread holds only while it copies the
// changed keys out. The disk is only ever touched by the writer thread.
//
// Without a writer thread (SaveThread::Caller, a build without threads, or a thread that could
// not start) the same saves run on the main thread instead: flush() and close() write at once,
// and tick(), called between frames, makes the periodic save when it is due. Each save writes
// only the keys changed since the last one, so a save never puts back a value the game did not
// change.
//
// Keys: the game's keys are plain names ("TotalScore", "lvl_lockstate10"). Keys that the engine
// and its services keep in the same store start with kEngineKeyPrefix ("hm.") so they can never
// collide with a game key.
//
// File format: table prefs(key TEXT PRIMARY KEY, type INTEGER, ivalue INTEGER, fvalue REAL,
// svalue TEXT) and table meta(key TEXT PRIMARY KEY, value) with meta 'schema_version' = 1.
// type 0 = int (ivalue), 1 = float (ivalue holds the IEEE-754 bits, so NaN payloads and -0.0
// survive; fvalue holds the value for people reading the file and is NULL for NaN),
// 2 = string (svalue).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace hm {

/// Receives the store's log lines; called from the thread that calls open() and from the
/// store's writer thread, so it must be safe to call from any thread.
using LogSink = std::function<void(std::string_view)>;

/// Keys of the engine and its services begin with this; game keys never do.
inline constexpr std::string_view kEngineKeyPrefix = "hm.";

enum class PrefType : int32_t { Int = 0, Float = 1, String = 2 };

/// Where the store's saves run.
enum class SaveThread {
    Writer, ///< a thread of the store's own (falls back to Caller when none can start)
    Caller  ///< the thread that calls flush(), tick() and close(): for builds without threads
};

/// Called after each save that committed at least one value, on the thread that made it (the
/// writer thread, or the caller of flush()/tick()/close()), before flush() returns. Must not
/// call back into the store.
using SavedHook = std::function<void()>;

/// Whether the store's saves reach its file.
struct SaveStatus {
    bool saving = true;
    std::string reason;      ///< the short cause while not saving ("database is locked")
    uint64_t generation = 0; ///< save_status_generation() when this state was set
};

class PrefStore {
  public:
    /// Opens (or creates) the store file; never throws. A file that cannot be read (corrupt,
    /// truncated, not a database, damaged schema, empty, not a file, a loop of links) or that
    /// holds a trigger (never the store's own, and able to refuse or drop any save) is moved
    /// aside under a new unique name "<name>.corrupt-<timestamp>[-n]", but first every row that
    /// can still be read (SQLite's table scans from both ends, then the pages one by one) goes
    /// into the fresh file that takes its place; one log line says where it went and how many
    /// values were kept, and a notice (take_notices()) tells the player. A file of a newer
    /// schema version is set aside whole, for the game that wrote it. A journal beside the
    /// file is trusted only when the file passes a full integrity check with it replayed;
    /// otherwise the journal alone is set aside and the file is read as it was before it. A file
    /// that exists but cannot be opened for writing (locked by another program, a read-only folder,
    /// a full disk, an I/O error) is never moved: its values are read read-only when they can be,
    /// one line says that progress is not being saved and why, and every save tries to open it
    /// again (kFirstRetryDelay doubling to kMaxRetryDelay) for the whole run; a line says so when
    /// saving works again. A file that could not even be read at start is read when it opens: its
    /// values fill in every key this run has not written (taken by tick(), between frames).
    ///
    /// After each save the journal is checkpointed into the database file, so the file holds
    /// the saves and the journal stays small; kIdleCheckpointDelay after the last save the
    /// writer thread empties it to nothing; a store reopened after a crash says in the log
    /// when damage in its journal cost saves that had been committed.
    static std::unique_ptr<PrefStore> open(const std::filesystem::path& file, LogSink sink = {},
                                           SaveThread where = SaveThread::Writer);
    /// A store without a file, for tests of game code; flush() only marks it clean.
    static std::unique_ptr<PrefStore> in_memory();

    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;
    /// Same as close().
    ~PrefStore();

    /// The stored int, or `fallback` when the key is absent or holds another type.
    int32_t get_int(std::string_view key, int32_t fallback = 0) const;
    /// The stored float, or `fallback` when the key is absent or holds another type.
    float get_float(std::string_view key, float fallback = 0.0f) const;
    /// The stored string, or `fallback` when the key is absent or holds another type.
    std::string get_string(std::string_view key, std::string_view fallback = {}) const;

    /// Sets the value in memory at once (replacing value and type); never waits for the disk.
    void set_int(std::string_view key, int32_t value);
    void set_float(std::string_view key, float value);
    void set_string(std::string_view key, std::string_view value);

    /// True while some value in memory is not yet in the file (changed, being written, or
    /// kept after a failed save).
    bool has_changes() const;
    /// Writes every changed key in one SQLite transaction and waits for it; true when all
    /// values are in the file. On failure the values stay in memory for the next save.
    bool flush();
    /// Hands the changed keys to the writer thread and returns at once; without a writer
    /// thread it saves at once, as flush() does.
    void request_save();
    /// Between frames, on the main thread: without a writer thread, makes the periodic save
    /// (kAutosaveDelay after a change, kRetryDelay after a failed save). Cheap when nothing is
    /// due; does nothing while a writer thread saves.
    void tick();
    /// True when the saves run on the caller's thread (see SaveThread).
    bool saves_on_caller() const { return !threaded_; }
    /// Sets the hook run after each committed save (empty: none). Safe at any time.
    void set_saved_hook(SavedHook hook);
    /// Saves now, off the main thread (the game may be killed while in the background).
    void on_focus_lost();
    /// Orderly exit: final flush, writer thread joined, file closed. Later reads still answer
    /// from memory; later writes stay in memory only. Safe to call twice.
    void close();

    /// Whether saves reach the file. It turns false when the log says progress is not being
    /// saved and true again when it says saving works again, so the game can tell the player
    /// both; a store kept in memory on purpose always says saving. Safe from any thread.
    SaveStatus save_status() const;
    /// What the player must be told about the file once (values recovered from a damaged
    /// file, a journal set aside); each is handed out once. Safe from any thread.
    std::vector<std::string> take_notices();
    /// Grows by one whenever the saving state changes or a notice comes; a lock-free read, so a
    /// caller that asks every frame takes the status (a lock and a copy of the reason) only when it
    /// changed.
    uint64_t save_status_generation() const
    {
        return status_generation_.load(std::memory_order_acquire);
    }

    /// The store file (empty for in_memory()).
    const std::filesystem::path& file() const { return file_; }

    /// How long a change waits for the writer thread to save it. Under two seconds, and long
    /// enough that a value written every frame costs one transaction a second, not sixty.
    static constexpr std::chrono::milliseconds kAutosaveDelay{1000};
    /// How long the store waits before it tries again after a failed save or open; each
    /// further failure doubles the wait, up to kMaxRetryDelay.
    static constexpr std::chrono::milliseconds kFirstRetryDelay{100};
    static constexpr std::chrono::milliseconds kMaxRetryDelay{5000};
    /// The notices: values recovered from a damaged file (with the count), a journal set
    /// aside (with the count of values of the file before it), a file replaced because it
    /// refused saves (with the count).
    static std::string recovered_notice(size_t kept);
    static std::string journal_notice(size_t kept);
    static std::string replaced_notice(size_t kept);

    /// How long the writer thread waits after the last save before it empties the journal
    /// into the database file and cuts it to nothing (each save only copies what it can
    /// without waiting for readers). Long enough that a burst of saves is one checkpoint.
    static constexpr std::chrono::milliseconds kIdleCheckpointDelay{3000};

  private:
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept
        {
            return std::hash<std::string_view>{}(s);
        }
    };
    struct Entry {
        PrefType type = PrefType::Int;
        bool dirty = false;
        int32_t ivalue = 0;
        float fvalue = 0.0f;
        std::string svalue;
    };
    using Map = std::unordered_map<std::string, Entry, StringHash, std::equal_to<>>;
    using Slot = Map::value_type; // key and entry; never moves while the map lives
    /// One changed key as the writer thread saves it.
    struct Row {
        std::string key;
        PrefType type;
        int32_t ivalue;
        float fvalue;
        std::string svalue;
    };
    /// What the store may do with its file.
    enum class FileState {
        None,     ///< in_memory(): nothing to write
        Open,     ///< db_ is open and valid
        Missing,  ///< could not be created yet; every save tries again
        Retry,    ///< exists but cannot be opened for writing yet; every save tries again
        Untouched ///< no file given, or an unreadable one that cannot be moved: never written
    };

    PrefStore() = default;
    Slot& slot_for_write(std::string_view key, PrefType type);
    void mark_dirty(Slot& slot);
    void log(std::string_view line) const;
    void set_status(bool saving, std::string reason);

    // Writer side: everything below runs on the writer thread, or in open() before it starts.
    /// How the file's values are taken when it opens.
    enum class Load {
        None,   ///< values_ already holds the file's values (a reopen)
        Now,    ///< into values_ (open(), before any other thread runs)
        Pending ///< into pending_ for tick() (the file could not be read at start)
    };
    void open_file(Load load);
    bool open_existing(Load load, std::string& why, bool& corrupt);
    /// Reads the values of a file that cannot be opened for writing; false when it cannot be
    /// read either.
    bool read_only_load(std::string& why);
    /// Loads the rows of the open db_ into `out`; false with `why` on failure. `full_check`: a
    /// full integrity check (a journal was replayed) instead of the quick one.
    bool load_rows(Map& out, std::string& why, bool& corrupt, bool full_check);
    /// One row of the prefs table as the store reads it; false for a row it cannot use.
    static bool make_entry(int64_t type, std::optional<int64_t> ivalue,
                           std::optional<std::string_view> svalue, Entry& e);
    /// The row of a statement whose columns from `first` are key, type, ivalue, svalue.
    static bool row_entry(sqlite3_stmt* stmt, int first, std::string& key, Entry& e);
    bool create_fresh(std::string& why);
    /// Every row of the damaged file that can still be read, newest save of a key first.
    Map salvage();
    /// After a fresh file replaced a damaged one: `kept` becomes the store's values the way
    /// `load` says, and goes into the new file.
    void adopt(Map kept, Load load);
    /// Moves a journal aside whose replay leaves the file damaged; the file alone is read next.
    bool set_journal_aside(std::string_view why);
    void notify(std::string text);
    /// `unreadable` tells a file whose tables are not the store's from a passing failure.
    bool configure_connection(std::string& why, bool& unreadable);
    /// `on_save`: the file read well but could not take a save; the values are kept.
    /// `kept`: how many values of it were recovered into the fresh file (for the log line).
    bool set_aside(const std::filesystem::path& what, std::string_view why, bool on_save = false,
                   size_t kept = 0);
    void close_db();
    /// `damaged`: the failure says the file itself is broken, not busy or full.
    bool write_rows(const std::vector<Row>& rows, std::string& why, bool& damaged);
    /// Every value, dirty or not (under the mutex), for a fresh file.
    std::vector<Row> all_rows();
    void writer_main();
    /// Saves the changed keys (unlocks `lock` while it writes) and records the result.
    void save_pending(std::unique_lock<std::mutex>& lock);
    /// True when a save is due at `now` without being asked for.
    bool save_due(std::chrono::steady_clock::time_point now) const;
    /// The writer thread, idle since kIdleCheckpointDelay: moves the whole journal into the
    /// database file and truncates it (unlocks `lock` while it works).
    void checkpoint_when_idle(std::unique_lock<std::mutex>& lock);

    std::filesystem::path file_;
    LogSink sink_;
    Map values_;

    mutable std::mutex mutex_;      // guards everything below
    std::condition_variable wake_;  // wakes the writer thread
    std::condition_variable saved_; // signals the end of a save
    std::vector<Slot*> dirty_;      // slots with dirty == true, in order of change
    bool writing_ = false;          // a save holds rows that are not yet committed
    bool save_now_ = false;         // request_save() / on_focus_lost()
    bool stop_ = false;             // close(): the writer ends after its last save
    uint64_t flush_requested_ = 0;  // flush() calls so far
    uint64_t flush_done_ = 0;       // highest flush request that a finished save covered
    bool last_save_ok_ = true;      // result of the latest finished save
    std::chrono::milliseconds retry_delay_{kFirstRetryDelay}; // the wait after the next failure
    std::optional<Map> pending_;            // values read late from the file, for tick() to merge
    std::atomic<bool> has_pending_ = false; // pending_ holds values; tick() looks without a lock
    std::optional<std::chrono::steady_clock::time_point> due_; // when the changes must be saved
    /// When the writer thread truncates the journal, unless another save comes first.
    std::optional<std::chrono::steady_clock::time_point> idle_checkpoint_due_;
    SavedHook saved_hook_;
    std::thread writer_;
    bool threaded_ = false; // a writer thread runs the saves; set once in open()
    bool closed_ = false;

    // The saving thread only (the writer, or the caller without one).
    FileState state_ = FileState::None;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    bool failure_logged_ = false;
    bool newer_schema_ = false; // the last load found a schema version above ours
    size_t loaded_count_ = 0;   // values the last successful open_existing() read
    bool read_at_start_ = true; // false: the file's values are loaded when it opens

    mutable std::mutex status_mutex_; // guards status_ alone: asked from the main thread
    SaveStatus status_;
    std::vector<std::string> notices_;
    std::atomic<uint64_t> status_generation_ = 0; // status_.generation, readable without a lock
};

} // namespace hm
