#pragma once
// Small helpers shared by the fault, bad-data and soak tests of the whole game.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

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

} // namespace hardening
