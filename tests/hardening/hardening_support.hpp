#pragma once
// Small helpers shared by the fault, bad-data and soak tests of the whole game.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include "app/options.hpp"
#include "support/temp_dir.hpp"

namespace hardening {

/// True in the long runs of scripts/soak (HM_SOAK=1).
inline bool soak_run()
{
    const char* v = std::getenv("HM_SOAK");
    return v && std::string_view(v) == "1";
}

/// An integer from the environment, or `fallback` when unset or not a number.
inline int64_t env_int(const char* name, int64_t fallback)
{
    const char* v = std::getenv(name);
    if (!v || !*v) {
        return fallback;
    }
    char* end = nullptr;
    long long n = std::strtoll(v, &end, 10);
    return (end && *end == '\0') ? n : fallback;
}

/// The seed of a randomised test: HM_SEED when set, else `fallback`.
inline uint64_t test_seed(uint64_t fallback)
{
    return static_cast<uint64_t>(env_int("HM_SEED", static_cast<int64_t>(fallback)));
}

/// Resident memory of this process in KiB (from /proc/self/statm), 0 when unknown.
inline long rss_kib()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) {
        return 0;
    }
    long pages = 0, resident = 0;
    int got = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return got == 2 ? resident * (::sysconf(_SC_PAGESIZE) / 1024) : 0;
}

/// A fresh folder per test (shared with every other test program).
using hm::test::TempDir;

/// The whole game headless on `data_dir`, starting on the boot scene with a fixed seed.
inline app::Options headless_game(const std::filesystem::path& data_dir)
{
    app::Options o;
    o.headless = true;
    o.data_dir = data_dir;
    o.scene = "Boot";
    o.seed = 1;
    return o;
}

/// A small tmpfs mounted on an empty folder for the life of the object, so a test can fill a
/// real file system to the last byte or turn it read-only under the game. Only root may mount;
/// a test without the right skips with why_not(). Unmounted however the test ends.
class SmallDisk {
  public:
    SmallDisk(const std::filesystem::path& at, std::string_view size) : at_(at)
    {
        std::error_code ec;
        std::filesystem::create_directories(at_, ec);
        const std::string options = "size=" + std::string(size);
        if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
            mounted_ = true;
        } else {
            why_not_ = "cannot mount a small tmpfs on " + at_.string() + " (" +
                       std::strerror(errno) + "; mounting needs root)";
        }
    }
    ~SmallDisk()
    {
        if (mounted_) {
            ::umount2(at_.c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why_not() const { return why_not_; }
    const std::filesystem::path& path() const { return at_; }

    /// Takes every free byte with one file; false when the disk did not end up full.
    bool fill()
    {
        int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            return false;
        }
        std::vector<char> block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, block.data(), 1) > 0) { // the last partial block too
        }
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }
    /// Gives the filled bytes back.
    void empty_filler()
    {
        std::error_code ec;
        std::filesystem::remove(filler(), ec);
    }
    /// Turns the whole file system read-only (true) or writable again; false with errno when
    /// the kernel refuses (a file open for writing keeps it writable).
    bool set_read_only(bool read_only)
    {
        const unsigned long flags = MS_REMOUNT | (read_only ? MS_RDONLY : 0);
        return ::mount("tmpfs", at_.c_str(), "tmpfs", flags, nullptr) == 0;
    }

  private:
    std::filesystem::path filler() const { return at_ / "filler"; }

    std::filesystem::path at_;
    bool mounted_ = false;
    std::string why_not_;
};

} // namespace hardening
