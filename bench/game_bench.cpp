// The game as a player runs it, headless, with the autopilot really playing: start to first
// frame, then levels 1, 21 and 24, the bale level 25 and a synthetic 64 x 64 harvester field,
// each in a process of its own (so each level's resident memory is its own). One line each:
//
//   start ms=X
//   game level=N patches=P worked=W frames=F us_per_frame=X allocs_per_frame=A rss_mb=M
//        [result_allocs_per_frame=R]
//
// The autopilot is switched on only once the level's objective shows with its OK pressable, so
// it never starts driving before the level has begun. A level is played until its result shows
// or the frame cap; frames, time and allocations count from that switch to the end. The run
// fails (exit 1) when a level worked no patch or loaded no bale: a bench that plays nothing
// measures nothing. A level that ended then holds its result for 600 frames, the game paused:
// R is what such a frame, where nothing changes, allocates.
//
// Options: --level N (one level, 1..25), --field CxR (the synthetic harvester field on level
// 24's place, C and R up to 64), --frames F (the cap; default 20,000, the synthetic field 3,000),
// --trace-allocs (each allocation of a played frame writes its call stack to stderr, as
// addresses in the program to read with addr2line -f -C -e PROGRAM).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <unistd.h>

#include "app/game.hpp"
#include "autopilot/autopilot.hpp"
#include "child_process.hpp"
#include "missions/Manager.hpp"
#include "missions/TransportManager.hpp"
#include "missions/UIScript.hpp"
#include "platform/core/data_files.hpp"
#include "platform/ui/button.hpp"
#include "progress/General.hpp"
#include "progress/campaign.hpp"

namespace {

std::atomic<uint64_t> g_allocations{0};
/// Set while the played frames run with --trace-allocs.
std::atomic<bool> g_trace{false};
bool g_trace_wanted = false;
thread_local bool t_in_trace = false;

void trace_allocation(std::size_t n)
{
    // backtrace may allocate the first time (it loads the unwinder): not traced again.
    t_in_trace = true;
    void* frames[24];
    const int depth = backtrace(frames, 24);
    char line[64];
    const int len = std::snprintf(line, sizeof line, "alloc %zu bytes:\n", n);
    if (write(2, line, static_cast<size_t>(len)) < 0) {
        // nothing to do: the trace is best effort
    }
    backtrace_symbols_fd(frames + 1, depth - 1, 2);
    t_in_trace = false;
}

using Clock = std::chrono::steady_clock;

constexpr int kDialogEntrance = 180; ///< frames the result dialog takes to come in
constexpr int kHeldFrames = 600;     ///< frames counted on the result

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

struct Run {
    int level = 0; ///< as the player counts, 1..25
    int cols = 0;  ///< > 0: the synthetic field of cols x rows on this level's place
    int rows = 0;
    int frame_cap = 0; ///< 0: the default for the kind of run
};

bool objective_ready(const UIScript& level)
{
    if (!level.objective || !level.objective->active_in_hierarchy() || !level.btn_okay) {
        return false;
    }
    const auto* ok = level.btn_okay->get<hm::Button>();
    return ok && ok->interactable && level.btn_okay->active_in_hierarchy();
}

/// A copy of the data folder whose level has a field of cols x rows patches.
std::filesystem::path synthetic_data(const std::filesystem::path& dir, int level, int cols,
                                     int rows)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(hm::data_folder())) {
        if (entry.is_regular_file()) {
            fs::copy_file(entry.path(), dir / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        }
    }
    std::ifstream in(dir / "campaign.json");
    nlohmann::json doc = nlohmann::json::parse(in);
    auto& field = doc["levels"][static_cast<size_t>(level - 1)]["field"];
    field["cols"] = cols;
    field["rows"] = rows;
    // The mode's field (its soil and its fence) grows to hold the patches, as the tables
    // require and as the tractor, stopped by the fence, needs to reach them all.
    const float patch = doc["patch_size"].get<float>();
    auto& size = doc["fields"][static_cast<size_t>(campaign::mode_of(level - 1))]["size"];
    size[0] = std::max(size[0].get<float>(), static_cast<float>(cols) * patch);
    size[1] = std::max(size[1].get<float>(), static_cast<float>(rows) * patch);
    std::ofstream(dir / "campaign.json") << doc.dump(1);
    return dir;
}

/// Plays one level in this process; prints its line. Returns the process exit code.
int play(const Run& run, const std::filesystem::path& dir)
{
    std::string label = std::to_string(run.level);
    if (run.cols > 0) {
        label = std::to_string(run.cols) + "x" + std::to_string(run.rows);
        const auto data = synthetic_data(dir / "data", run.level, run.cols, run.rows);
        setenv("HM_DATA_DIR", data.c_str(), 1);
    }
    app::Game game(headless_options(dir / "save", "Menu"));
    game.frame();
    // Set after the start, which puts the game-wide statics back to their first values.
    General::CurrentLevel = run.level - 1;
    game.engine().scenes().load("GamePlay");
    game.frame(); // the load takes effect at the end of this frame

    // The level types its objective, then its OK becomes pressable: only then does the
    // autopilot take over, as a player would read and press OK.
    for (int i = 0; i < 60 * 30; ++i) {
        UIScript* level = UIScript::instance.get();
        if (level && objective_ready(*level)) {
            break;
        }
        game.frame();
    }
    UIScript* level = UIScript::instance.get();
    if (!level || !objective_ready(*level)) {
        std::printf("game level=%s: the objective never became pressable\n", label.c_str());
        return 1;
    }
    game.autopilot().set_enabled(true);

    const int cap = run.frame_cap > 0 ? run.frame_cap : (run.cols > 0 ? 3000 : 20000);
    const uint64_t allocations_before = g_allocations.load();
    const auto t0 = Clock::now();
    int frames = 0;
    g_trace = g_trace_wanted;
    while (frames < cap && !game.autopilot().level_over()) {
        game.frame();
        ++frames;
    }
    g_trace = false;
    const double seconds = seconds_since(t0);
    const uint64_t allocations = g_allocations.load() - allocations_before;

    // The result on screen, the game paused under it: a frame where nothing changes, which
    // should take nothing from the heap. Counted once the dialog's entrance has played.
    std::string held;
    if (game.autopilot().level_over()) {
        for (int i = 0; i < kDialogEntrance; ++i) {
            game.frame();
        }
        const uint64_t before = g_allocations.load();
        g_trace = g_trace_wanted;
        for (int i = 0; i < kHeldFrames; ++i) {
            game.frame();
        }
        g_trace = false;
        char field[64];
        std::snprintf(field, sizeof field, " result_allocs_per_frame=%.2f",
                      static_cast<double>(g_allocations.load() - before) / kHeldFrames);
        held = field;
    }

    int patches = 0;
    int worked = 0;
    if (run.level % 5 == 0) {
        if (TransportManager* bales = TransportManager::instance.get()) {
            patches = bales->totalBundles;
            worked = bales->bundlesCollected;
        }
    } else if (Manager* field = Manager::instance.get()) {
        patches = static_cast<int>(field->totalPatches);
        worked = static_cast<int>(field->patchesDone);
    }
    std::printf("game level=%s patches=%d worked=%d frames=%d us_per_frame=%.1f "
                "allocs_per_frame=%.2f rss_mb=%.1f%s\n",
                label.c_str(), patches, worked, frames, seconds * 1e6 / frames,
                static_cast<double>(allocations) / frames, peak_rss_kb() / 1024.0, held.c_str());
    std::fflush(stdout);
    game.shutdown();
    if (worked == 0) {
        std::fprintf(stderr, "game level=%s: the autopilot worked nothing in %d frames\n",
                     label.c_str(), frames);
        return 1;
    }
    return 0;
}

int start_to_first_frame(const std::filesystem::path& dir)
{
    const auto t0 = Clock::now();
    app::Game game(headless_options(dir, "Boot"));
    game.frame();
    std::printf("start ms=%.2f\n", seconds_since(t0) * 1000.0);
    std::fflush(stdout);
    game.shutdown();
    return 0;
}

bool parse_field(const char* text, int& cols, int& rows)
{
    return std::sscanf(text, "%dx%d", &cols, &rows) == 2 && cols >= 1 && cols <= 64 && rows >= 1 &&
           rows <= 64;
}

} // namespace

// Counting every allocation of the process. Out of line, so the compiler never pairs an inlined
// malloc with a delete it cannot see.
[[gnu::noinline]] void* operator new(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_trace.load(std::memory_order_relaxed) && !t_in_trace) {
        trace_allocation(n);
    }
    if (void* p = std::malloc(n ? n : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

int main(int argc, char** argv)
{
    std::vector<Run> runs;
    int cap = 0;
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (!std::strcmp(argv[i], "--level") && has_value) {
            const int n = std::atoi(argv[++i]);
            if (n < 1 || n > 25) {
                std::fprintf(stderr, "game bench: --level wants 1..25\n");
                return 2;
            }
            runs.push_back({n, 0, 0, 0});
        } else if (!std::strcmp(argv[i], "--field") && has_value) {
            Run r{24, 0, 0, 0};
            if (!parse_field(argv[++i], r.cols, r.rows)) {
                std::fprintf(stderr, "game bench: --field wants CxR, each 1..64\n");
                return 2;
            }
            runs.push_back(r);
        } else if (!std::strcmp(argv[i], "--frames") && has_value) {
            cap = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--trace-allocs")) {
            g_trace_wanted = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--level N] [--field CxR] [--frames F] [--trace-allocs]\n",
                         argv[0]);
            return 2;
        }
    }
    const bool all = runs.empty();
    if (all) {
        runs = {{1, 0, 0, 0}, {21, 0, 0, 0}, {24, 0, 0, 0}, {25, 0, 0, 0}, {24, 64, 64, 0}};
    }
    for (Run& r : runs) {
        r.frame_cap = cap;
    }

    const auto dir =
        std::filesystem::temp_directory_path() / ("hm-game-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    int status = 0;
    if (all) {
        status |= in_child([&] { return start_to_first_frame(dir / "start"); });
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        status |= in_child([&] { return play(runs[i], dir / ("run" + std::to_string(i))); });
    }
    std::filesystem::remove_all(dir);
    return status == 0 ? 0 : 1;
}
