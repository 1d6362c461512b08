// The store under crashes and failing disks: a process killed at any moment of a save leaves
// exactly the last finished flush in the file, and a game whose disk fails keeps playing,
// says so once, and saves what it kept as soon as the disk works again.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/game.hpp"
#include "hardening_support.hpp"
#include "platform/prefs/pref_store.hpp"
#include "progress/keys.hpp"

namespace fs = std::filesystem;

namespace {

// --- what flush number n writes ---------------------------------------------------------------

constexpr int kLevels = 25;

float volume_of(int32_t n)
{
    return static_cast<float>(n % 1000) + 0.5f;
}

/// Several pages long, so a kill can land in the middle of the rows of one flush.
std::string text_of(int32_t n)
{
    return "flush " + std::to_string(n) + " " +
           std::string(static_cast<size_t>(3000 + n % 5000), static_cast<char>('a' + n % 26));
}

/// Flush n writes the same keys with values derived from n, one numbered key of a growing
/// series, and a key that changes type at every flush.
void write_flush(hm::PrefStore& store, int32_t n)
{
    store.set_int(kTotalScore.name, n);
    store.set_float(kVolume.name, volume_of(n));
    store.set_string(kRewardsCompletionDateTime.name, text_of(n));
    store.set_int(kLevelLockState.name(n % kLevels), n);
    const std::string flip = kTestPref.name(0);
    if (n % 2 == 0) {
        store.set_int(flip, n);
    } else {
        store.set_string(flip, std::to_string(n));
    }
}

/// Empty when the store holds exactly what flush n wrote (and the flushes before it).
std::string differences_from_flush(const hm::PrefStore& store, int32_t n)
{
    std::string out;
    auto expect = [&out](bool ok, const std::string& what) {
        if (!ok) {
            out += what + "; ";
        }
    };
    expect(store.get_float(kVolume.name, -1.0f) == volume_of(n), "Volume");
    expect(store.get_string(kRewardsCompletionDateTime.name) == text_of(n), "text");
    for (int k = 0; k < kLevels; ++k) {
        // The latest flush m <= n with m % 25 == k wrote this key; none did when it is < 1.
        int32_t m = n - ((n - k) % kLevels + kLevels) % kLevels;
        int32_t want = m >= 1 ? m : -1;
        expect(store.get_int(kLevelLockState.name(k), -1) == want,
               kLevelLockState.name(k) + " is " +
                   std::to_string(store.get_int(kLevelLockState.name(k), -1)) + ", not " +
                   std::to_string(want));
    }
    const std::string flip = kTestPref.name(0);
    if (n % 2 == 0) {
        expect(store.get_int(flip, -1) == n, "int " + flip);
    } else {
        expect(store.get_string(flip) == std::to_string(n), "string " + flip);
    }
    return out;
}

/// The child: flushes numbered values for ever, reporting each finished flush on `report`.
[[noreturn]] void flush_forever(const fs::path& file, int report)
{
    auto store = hm::PrefStore::open(file);
    int32_t n = store->get_int(kTotalScore.name, 0);
    for (;;) {
        ++n;
        write_flush(*store, n);
        if (!store->flush()) {
            ::_exit(3);
        }
        if (::write(report, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) {
            ::_exit(4);
        }
    }
}

TEST(StoreKill, EveryKillLeavesExactlyTheLastFinishedFlush)
{
    hardening::TempDir dir("kill");
    ASSERT_FALSE(dir.path().empty());
    const fs::path file = dir.path() / "prefs.db";
    const int kills =
        static_cast<int>(hardening::env_int("HM_KILLS", hardening::soak_run() ? 1000 : 30));
    const uint64_t seed = hardening::test_seed(9);
    std::mt19937_64 rng(seed);
    // From a kill while the store opens to one after dozens of flushes.
    std::uniform_int_distribution<int> delay_us(0, 40000);

    int32_t known = 0; // the flush the file held at the last check
    int in_flight_kills = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < kills; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            flush_forever(file, fds[1]);
        }
        ::close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "round " << round << ": the child ended on its own (status " << status
            << "): a flush failed";

        int32_t reported = known;
        int32_t n = 0;
        while (::read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) {
            ASSERT_EQ(n, reported + 1) << "flushes are reported in order";
            reported = n;
        }
        ::close(fds[0]);

        std::vector<std::string> lines;
        auto store =
            hm::PrefStore::open(file, [&lines](std::string_view l) { lines.emplace_back(l); });
        const int32_t held = store->get_int(kTotalScore.name, 0);
        ASSERT_TRUE(held == reported || held == reported + 1)
            << "round " << round << " (seed " << seed << "): the file holds flush " << held
            << ", the last finished one was " << reported;
        ASSERT_TRUE(lines.empty()) << "round " << round << ": " << lines.front();
        if (held > 0) {
            ASSERT_EQ(differences_from_flush(*store, held), "")
                << "round " << round << " (seed " << seed << "), flush " << held;
            ASSERT_NE(differences_from_flush(*store, held + 1), "") << "nothing of the next";
        }
        in_flight_kills += held == reported + 1 ? 1 : 0;
        known = held;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("store kill: %d kills, %d flushes, %d kills right after a commit that was not "
                "yet reported, %.1f s, seed %llu\n",
                kills, known, in_flight_kills, seconds, static_cast<unsigned long long>(seed));
    EXPECT_GT(known, kills / 4) << "most children lived long enough to flush";
}

// --- failing disks, through the running game --------------------------------------------------

/// Counts the log lines that contain `text`.
size_t count_lines(const hm::Log& log, std::string_view text)
{
    size_t n = 0;
    for (const auto& l : log.lines()) {
        n += l.find(text) != std::string::npos ? 1 : 0;
    }
    return n;
}

/// How one test breaks the disk under the game and mends it again.
class DiskFault {
  public:
    virtual ~DiskFault() = default;
    virtual void break_disk() = 0;
    virtual void mend_disk() = 0;
};

/// The data folder is a small tmpfs; breaking fills it to the last byte.
class FullDisk : public DiskFault {
  public:
    explicit FullDisk(hardening::SmallDisk& disk) : disk_(disk) {}
    void break_disk() override { ASSERT_TRUE(disk_.fill()); }
    void mend_disk() override { disk_.empty_filler(); }

  private:
    hardening::SmallDisk& disk_;
};

/// Another program holds the store's write lock (the fault a test can make without root).
class LockedFile : public DiskFault {
  public:
    explicit LockedFile(fs::path file) : file_(std::move(file)) {}
    ~LockedFile() override { mend_disk(); }
    void break_disk() override
    {
        ASSERT_EQ(sqlite3_open(file_.c_str(), &db_), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void mend_disk() override
    {
        if (db_) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }

  private:
    fs::path file_;
    sqlite3* db_ = nullptr;
};

/// Plays while the disk is broken: values written, flushes failing, frames going on. Then the
/// disk mends and the next flush saves everything.
void play_through_fault(const fs::path& data_dir, DiskFault& fault)
{
    const std::string big(100 * 1024, 'q'); // needs fresh blocks, whatever the journal holds
    {
        app::Game game(hardening::headless_game(data_dir));
        for (int i = 0; i < 30; ++i) {
            game.frame();
        }
        ASSERT_TRUE(game.engine().prefs().flush()) << "the disk works before the fault";
        fault.break_disk();
        if (::testing::Test::HasFatalFailure()) {
            return;
        }

        auto& prefs = game.engine().prefs();
        prefs.set_int(kTotalScore.name, 4242);
        prefs.set_float(kMusic.name, 0.4f);
        prefs.set_string(kRewardsCompletionDateTime.name, big);
        EXPECT_FALSE(prefs.flush());
        // The writer tries again on its own every couple of seconds; the game plays on.
        const auto until = std::chrono::steady_clock::now() + hm::PrefStore::kMaxRetryDelay +
                           std::chrono::milliseconds(500);
        int frames = 0;
        while (std::chrono::steady_clock::now() < until || frames < 120) {
            game.frame();
            ++frames;
            if (frames % 40 == 0) {
                prefs.set_int(kTotalScore.name, 4242 + frames);
                EXPECT_FALSE(prefs.flush());
            }
        }
        const int32_t last_score = prefs.get_int(kTotalScore.name);
        game.drain_store_log();
        const hm::Log& log = game.engine().log();
        EXPECT_EQ(count_lines(log, "the values stay in memory"), 1u)
            << "saving failed is told once";
        EXPECT_EQ(prefs.get_string(kRewardsCompletionDateTime.name), big) << "kept in memory";
        EXPECT_TRUE(prefs.has_changes());

        fault.mend_disk();
        EXPECT_TRUE(prefs.flush()) << "the first flush after the disk recovers saves";
        EXPECT_FALSE(prefs.has_changes());
        game.drain_store_log();
        EXPECT_EQ(count_lines(log, "works again"), 1u);
        EXPECT_EQ(count_lines(log, "the values stay in memory"), 1u);
        game.frame();
        EXPECT_EQ(prefs.get_int(kTotalScore.name), last_score);
        // Stopped hard after the flush: nothing else may carry the values to the file.
        auto saved = hm::PrefStore::open(data_dir / "prefs.db");
        EXPECT_EQ(saved->get_int(kTotalScore.name), last_score);
        EXPECT_EQ(saved->get_float(kMusic.name), 0.4f);
        EXPECT_EQ(saved->get_string(kRewardsCompletionDateTime.name), big);
    }
}

TEST(StoreFault, FullDiskKeepsTheGameRunningAndSavesWhenThereIsRoomAgain)
{
    hardening::TempDir dir("fulldisk");
    ASSERT_FALSE(dir.path().empty());
    hardening::SmallDisk disk(dir.path() / "disk", "4m"); // unmounted before dir goes
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.why_not() << "; LockedStore covers a store that cannot save";
    }
    FullDisk fault(disk);
    play_through_fault(disk.path() / "data", fault);
}

TEST(StoreFault, LockedStoreKeepsTheGameRunningAndSavesWhenItIsFree)
{
    hardening::TempDir dir("locked");
    ASSERT_FALSE(dir.path().empty());
    LockedFile fault(dir.path() / "data" / "prefs.db");
    play_through_fault(dir.path() / "data", fault);
}

} // namespace
