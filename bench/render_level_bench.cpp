// A campaign level drawn in a window of 1280 x 720 while the autopilot plays it: the game at its
// fixed frame time of 1/60 s (so every run shows the same picture), as fast as the GL driver
// lets it. 2 s of warm-up after the objective's OK, then 10 s measured.
//
//   render level=N frames=F seconds=S fps=X triangles=T
//   render level=N draw_calls=D cpu_ms=C main_thread_ms=G rss_mb=M peak_rss_mb=P renderer=NAME
//   render level=N heap_mb=H anon_mb=A code_mb=K files_mb=F shared_mb=X largest=LIB:MB,...
//   render level=N gl_calls_per_draw=C fragments_per_pixel=F driver_ms=D shadows=Q
//
// Triangles and draw calls are the means per frame of the measured run; cpu_ms is the CPU time
// of a frame in all the process's threads (the software rasteriser's among them), and
// main_thread_ms the part of it in the game's own thread; rss_mb is the resident memory at the
// end of the run, peak_rss_mb the most it ever was. The third line splits the resident memory at
// the end by where it lives (from /proc/self/smaps): the heap, other anonymous memory (thread
// stacks and arenas, compiled shader code), code and data of the program and its libraries,
// other mapped files, memory shared with the display server; and names the three libraries
// holding the most. The fourth counts every GL call of the game's thread (a wrapper in front of
// each entry point) over the draw calls among them, the fragments the main pass shaded (the
// driver's pipeline statistics; -1 where it has none) over the window's pixels, and the time the
// game's thread spent inside GL calls a frame, with the shadows at quality Q. Starts its own Xvfb
// when DISPLAY is unset. Usage: bench_render_level_bench N [--seconds S] [--warmup S]
// [--frames N] [--screenshot FILE] [--shadows off|low|high]. --frames measures that many frames
// instead of a time, so two builds can be compared on the same picture.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "app/game.hpp"
#include "autopilot/autopilot.hpp"
#include "gl_calls.hpp"
#include "missions/UIScript.hpp"
#include "platform/render/render_system.hpp"
#include "platform/render/virtual_display.hpp"
#include "platform/ui/button.hpp"
#include "progress/General.hpp"
#include "progress/keys.hpp"

namespace {

using Clock = std::chrono::steady_clock;

/// CPU seconds used so far by the whole process (the GL driver's threads too) or by the
/// calling thread alone: on a shared machine they tell the cost of a frame better than the
/// wall clock, which counts the time spent waiting for a core.
/// Resident memory now, in MB (VmRSS), or -1 where it cannot be read.
double resident_mb()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) {
        return -1.0;
    }
    char line[256];
    double kb = -1.0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            kb = std::atof(line + 6);
            break;
        }
    }
    std::fclose(f);
    return kb < 0.0 ? -1.0 : kb / 1024.0;
}

/// Resident memory at this moment by where it lives, in MB, as the third line prints it.
std::string memory_breakdown()
{
    std::FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f) {
        return "unreadable";
    }
    double heap = 0.0, anon = 0.0, code = 0.0, files = 0.0, shared = 0.0;
    std::vector<std::pair<std::string, double>> libraries;
    std::string name;
    std::error_code no_link;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", no_link).string();
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
        unsigned long from = 0, to = 0;
        char perms[8] = {};
        char path[4096] = {};
        // A mapping's header: "from-to perms offset dev inode [path]".
        if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %4095[^\n]", &from, &to, perms, path) >= 3) {
            name = path;
            continue;
        }
        if (std::strncmp(line, "Rss:", 4) != 0) {
            continue;
        }
        const double mb = std::atof(line + 4) / 1024.0;
        if (name == "[heap]") {
            heap += mb;
        } else if (name.empty() || name[0] == '[') {
            anon += mb;
        } else if (name.find("/SYSV") == 0 || name.find("/dev/shm") == 0 ||
                   name.find("(deleted)") != std::string::npos) {
            shared += mb;
        } else if (name.find(".so") != std::string::npos || name == program) {
            code += mb;
            const std::string base = std::filesystem::path(name).filename().string();
            auto it = std::find_if(libraries.begin(), libraries.end(),
                                   [&](const auto& l) { return l.first == base; });
            if (it == libraries.end()) {
                libraries.emplace_back(base, mb);
            } else {
                it->second += mb;
            }
        } else {
            files += mb;
        }
    }
    std::fclose(f);
    std::sort(libraries.begin(), libraries.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    char out[256];
    std::snprintf(out, sizeof out,
                  "heap_mb=%.1f anon_mb=%.1f code_mb=%.1f files_mb=%.1f shared_mb=%.1f largest=",
                  heap, anon, code, files, shared);
    std::string text = out;
    for (size_t i = 0; i < libraries.size() && i < 3; ++i) {
        std::snprintf(out, sizeof out, "%s%s:%.1f", i ? "," : "", libraries[i].first.c_str(),
                      libraries[i].second);
        text += out;
    }
    return text;
}

double cpu_seconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

bool objective_ready(const UIScript& level)
{
    if (!level.objective || !level.objective->active_in_hierarchy() || !level.btn_okay) {
        return false;
    }
    const auto* ok = level.btn_okay->get<hm::Button>();
    return ok && ok->interactable && level.btn_okay->active_in_hierarchy();
}

} // namespace

int main(int argc, char** argv)
{
    int level = 0;
    double warmup = 2.0;
    double measured = 10.0;
    long frame_limit = 0;
    std::string screenshot;
    std::string shadows = "high";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc) {
            measured = std::atof(argv[++i]);
        } else if (a == "--warmup" && i + 1 < argc) {
            warmup = std::atof(argv[++i]);
        } else if (a == "--frames" && i + 1 < argc) {
            frame_limit = std::atol(argv[++i]);
        } else if (a == "--screenshot" && i + 1 < argc) {
            screenshot = argv[++i];
        } else if (a == "--shadows" && i + 1 < argc) {
            shadows = argv[++i];
        } else {
            level = std::atoi(a.c_str());
        }
    }
    if (level < 1 || level > 25 || (shadows != "off" && shadows != "low" && shadows != "high")) {
        std::fprintf(stderr,
                     "usage: %s LEVEL(1..25) [--seconds S] [--warmup S] "
                     "[--frames N] [--screenshot FILE] [--shadows off|low|high]\n",
                     argv[0]);
        return 2;
    }
    std::string error;
    auto display = hm::VirtualDisplay::start_if_needed(&error);
    if (!error.empty()) {
        std::fprintf(stderr, "render level: %s\n", error.c_str());
        return 1;
    }

    const auto dir =
        std::filesystem::temp_directory_path() / ("hm-render-level-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    int status = 0;
    {
        app::Options o;
        o.headless = false;
        o.fixed_dt = 1.0f / 60.0f;
        o.data_dir = dir;
        o.scene = "Menu";
        o.width = 1280;
        o.height = 720;
        app::Game game(o);
        auto* render = game.engine().system<hm::RenderSystem>();
        if (!render || !render->window_open()) {
            std::fprintf(stderr, "render level: no OpenGL window\n");
            return 1;
        }
        if (!gl_calls::install()) {
            std::fprintf(stderr, "render level: the driver lacks a GL entry point counted\n");
            return 1;
        }
        game.frame();
        // Set after the start, which puts the game-wide statics back to their first values.
        General::CurrentLevel = level - 1;
        game.engine().scenes().load("GamePlay");
        game.frame();
        for (int i = 0; i < 60 * 30; ++i) {
            if (UIScript* l = UIScript::instance.get(); l && objective_ready(*l)) {
                break;
            }
            game.frame();
        }
        game.autopilot().set_enabled(true);
        // The player's setting, which the game applies each frame.
        kShadows.set(shadows == "off"   ? frontend::ShadowChoice::Off
                     : shadows == "low" ? frontend::ShadowChoice::Low
                                        : frontend::ShadowChoice::High);
        render->count_fragments(true);

        // With a frame count the warm-up is counted in frames too (at 60 frames a second).
        const long warmup_frames = std::lround(warmup * 60.0);
        const auto start = Clock::now();
        long frames = 0;
        double triangles = 0.0;
        double draw_calls = 0.0;
        double measured_start = -1.0;
        double cpu_start = 0.0;
        double main_start = 0.0;
        gl_calls::Totals gl_start;
        double fragments = 0.0;
        long fragment_frames = 0;
        for (;;) {
            const double t = std::chrono::duration<double>(Clock::now() - start).count();
            if (measured_start < 0.0 && (frame_limit > 0 ? frames >= warmup_frames : t >= warmup)) {
                measured_start = t;
                cpu_start = cpu_seconds(RUSAGE_SELF);
                main_start = cpu_seconds(RUSAGE_THREAD);
                frames = 0;
                triangles = 0.0;
                draw_calls = 0.0;
                gl_start = gl_calls::totals();
                gl_calls::reset_detail();
                fragments = 0.0;
                fragment_frames = 0;
            }
            const bool done =
                frame_limit > 0 ? frames >= frame_limit : t - measured_start >= measured;
            if (measured_start >= 0.0 && done) {
                const double seconds = t - measured_start;
                std::printf("render level=%d frames=%ld seconds=%.2f fps=%.1f triangles=%.0f\n",
                            level, frames, seconds, static_cast<double>(frames) / seconds,
                            triangles / static_cast<double>(frames));
                const double per_frame = 1000.0 / static_cast<double>(frames);
                const double cpu_ms = (cpu_seconds(RUSAGE_SELF) - cpu_start) * per_frame;
                const double main_ms = (cpu_seconds(RUSAGE_THREAD) - main_start) * per_frame;
                rusage u{};
                getrusage(RUSAGE_SELF, &u);
                std::printf("render level=%d draw_calls=%.0f cpu_ms=%.2f main_thread_ms=%.2f "
                            "rss_mb=%.1f peak_rss_mb=%.1f renderer=%s\n",
                            level, draw_calls / static_cast<double>(frames), cpu_ms, main_ms,
                            resident_mb(), static_cast<double>(u.ru_maxrss) / 1024.0,
                            render->gl_renderer().c_str());
                std::printf("render level=%d %s\n", level, memory_breakdown().c_str());
                const gl_calls::Totals& gl = gl_calls::totals();
                const auto pixels = static_cast<double>(render->drawable_size().x) *
                                    static_cast<double>(render->drawable_size().y);
                std::printf(
                    "render level=%d gl_calls_per_draw=%.2f fragments_per_pixel=%.3f "
                    "driver_ms=%.3f shadows=%s\n",
                    level,
                    static_cast<double>(gl.calls - gl_start.calls) /
                        static_cast<double>(std::max<uint64_t>(gl.draws - gl_start.draws, 1)),
                    fragment_frames > 0 ? fragments / static_cast<double>(fragment_frames) / pixels
                                        : -1.0,
                    (gl.seconds - gl_start.seconds) * per_frame, shadows.c_str());
                if (std::getenv("HM_GL_DETAIL")) {
                    gl_calls::print_detail(static_cast<uint64_t>(frames));
                }
                std::fflush(stdout);
                if (!screenshot.empty() && !render->screenshot(screenshot)) {
                    std::fprintf(stderr, "render level: cannot write %s\n", screenshot.c_str());
                    status = 1;
                }
                break;
            }
            game.frame();
            ++frames;
            const hm::RenderStats& s = render->stats_last_frame();
            triangles += s.triangles;
            draw_calls += s.draw_calls;
            if (s.fragments >= 0) {
                fragments += static_cast<double>(s.fragments);
                ++fragment_frames;
            }
            if (game.engine().platform().quit_requested()) {
                break;
            }
        }
        game.shutdown();
    }
    std::filesystem::remove_all(dir);
    return status;
}
