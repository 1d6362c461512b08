// The game as a player runs it, headless: start to first frame, the scene load of "GamePlay",
// frames per second of the biggest campaign level with the autopilot driving, heap
// allocations in a steady-state frame, and peak resident memory. One line of figures each.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>

#include <sys/resource.h>
#include <unistd.h>

#include "autopilot/autopilot.hpp"
#include "app/game.hpp"
#include "missions/UIScript.hpp"
#include "progress/General.hpp"

namespace {

std::atomic<uint64_t> g_allocations{0};

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

app::Options headless_options(const std::filesystem::path& dir, const char* scene)
{
    app::Options o;
    o.headless = true;
    o.fixed_dt = 1.0f / 60.0f;
    o.data_dir = dir;
    o.scene = scene;
    return o;
}

long peak_rss_kb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

void* operator new(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

int main()
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("hm-game-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);

    // Start to the first interactive frame: the boot scene built and one frame run.
    {
        const auto t0 = Clock::now();
        app::Game game(headless_options(dir / "start", "Boot"));
        game.frame();
        std::printf("start_to_first_frame_ms=%.2f\n", seconds_since(t0) * 1000.0);
        game.shutdown();
    }

    // The biggest campaign level: level 24 (index 23), 396 patches, with the autopilot.
    General::CurrentLevel = 23;
    app::Game game(headless_options(dir / "level", "Menu"));
    game.frame();
    const auto t_load = Clock::now();
    game.engine().scenes().load("GamePlay");
    game.frame(); // the load takes effect at the end of this frame
    std::printf("scene_load_gameplay_ms=%.2f\n", seconds_since(t_load) * 1000.0);

    game.autopilot().set_enabled(true);
    // Past the objective and onto the field before measuring.
    for (int i = 0; i < 60 * 40; ++i) {
        game.frame();
    }
    const int frames = 60 * 60;
    const auto t_run = Clock::now();
    for (int i = 0; i < frames; ++i) {
        game.frame();
    }
    const double run = seconds_since(t_run);
    std::printf("level=24 frames=%d seconds=%.3f frames_per_second=%.1f us_per_frame=%.1f\n",
                frames, run, frames / run, run * 1e6 / frames);

    const uint64_t before = g_allocations.load();
    const int counted = 600;
    for (int i = 0; i < counted; ++i) {
        game.frame();
    }
    const uint64_t allocations = g_allocations.load() - before;
    std::printf("allocations_per_frame=%.2f (over %d frames of play)\n",
                static_cast<double>(allocations) / counted, counted);
    std::printf("peak_resident_mb=%.1f\n", peak_rss_kb() / 1024.0);
    game.shutdown();
    std::filesystem::remove_all(dir);
    return 0;
}
