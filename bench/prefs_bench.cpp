// The preference store's main-thread costs: reads and writes must stay in memory (under 50 ns
// and 100 ns), and a flush of a busy frame's worth of changes shows the disk cost that the
// writer thread pays.

#include "platform/prefs/pref_store.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// A store file in a fresh temporary folder, removed afterwards.
struct TempStore {
    TempStore()
    {
        std::string pattern = (fs::temp_directory_path() / "hm-prefs-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        dir = pattern;
        store = hm::PrefStore::open(dir / "prefs.db");
        // A store the size of a played-through game: every campaign and kit key.
        for (int n = 0; n < 25; ++n) {
            store->set_int("lvl_lockstate" + std::to_string(n), 0);
        }
        for (int n = 0; n < 40; ++n) {
            store->set_int("UnlockedPlayer" + std::to_string(n), 1);
        }
        store->set_int("TotalScore", 15000);
        store->set_float("Volume", 1.0f);
        store->set_float("Music", 0.8f);
        store->set_string("RewardsCompletionDateTime", "2024-05-01 12:30:00");
        store->flush();
    }
    ~TempStore()
    {
        store->close();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    std::unique_ptr<hm::PrefStore> store;
};

void BM_GetInt(benchmark::State& state)
{
    TempStore t;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.store->get_int("TotalScore"));
    }
}
BENCHMARK(BM_GetInt);

void BM_GetIntAbsent(benchmark::State& state)
{
    TempStore t;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.store->get_int("Unlocked3"));
    }
}
BENCHMARK(BM_GetIntAbsent);

void BM_GetFloat(benchmark::State& state)
{
    TempStore t;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.store->get_float("Volume"));
    }
}
BENCHMARK(BM_GetFloat);

void BM_GetString(benchmark::State& state)
{
    TempStore t;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.store->get_string("RewardsCompletionDateTime"));
    }
}
BENCHMARK(BM_GetString);

// A new value every time, so each write takes the lock and marks the key changed; the writer
// thread saves in the background meanwhile, as in the game.
void BM_SetInt(benchmark::State& state)
{
    TempStore t;
    int32_t v = 0;
    for (auto _ : state) {
        t.store->set_int("TotalScore", ++v);
    }
}
BENCHMARK(BM_SetInt);

void BM_SetFloat(benchmark::State& state)
{
    TempStore t;
    float v = 0.0f;
    for (auto _ : state) {
        v += 1.0f;
        t.store->set_float("Volume", v);
    }
}
BENCHMARK(BM_SetFloat);

void BM_SetString(benchmark::State& state)
{
    TempStore t;
    const std::string a = "2024-05-01 12:30:00";
    const std::string b = "2024-05-02 12:30:00";
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        t.store->set_string("RewardsCompletionDateTime", flip ? a : b);
    }
}
BENCHMARK(BM_SetString);

// The menu's every-frame write of an unchanged volume.
void BM_SetFloatUnchanged(benchmark::State& state)
{
    TempStore t;
    for (auto _ : state) {
        t.store->set_float("Volume", 1.0f);
    }
}
BENCHMARK(BM_SetFloatUnchanged);

void BM_Flush100ChangedKeys(benchmark::State& state)
{
    TempStore t;
    std::vector<std::string> keys;
    for (int n = 0; n < 100; ++n) {
        keys.push_back("bench_key" + std::to_string(n));
    }
    int32_t v = 0;
    for (auto _ : state) {
        ++v;
        for (const std::string& key : keys) {
            t.store->set_int(key, v);
        }
        t.store->flush();
    }
}
BENCHMARK(BM_Flush100ChangedKeys)->Unit(benchmark::kMicrosecond);

std::string file_bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Opening the played-through store at start: intact (state.range(0) == 0), or one page short
/// (1), which reads nothing through SQLite, so every value comes from the page scan and goes
/// into a fresh file before the damaged one is set aside.
void BM_OpenAtStart(benchmark::State& state)
{
    TempStore t;
    t.store->close();
    const fs::path file = t.dir / "prefs.db";
    std::string bytes = file_bytes(file);
    if (state.range(0) == 1) {
        bytes.resize(bytes.size() - 4096);
    }
    const fs::path run = t.dir / "run";
    bool read = true;
    bool told = true;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(run);
        fs::create_directories(run);
        std::ofstream(run / "prefs.db", std::ios::binary) << bytes;
        state.ResumeTiming();
        auto store = hm::PrefStore::open(run / "prefs.db", [](std::string_view) {});
        read = read && store->get_int("TotalScore") == 15000 &&
               store->get_int("UnlockedPlayer39") == 1;
        told = told && !store->take_notices().empty();
        store->close();
    }
    // What the time bought: the values read back, and whether a salvage was told.
    state.counters["values_read"] = read ? 1 : 0;
    state.counters["salvage_told"] = told ? 1 : 0;
}
BENCHMARK(BM_OpenAtStart)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
