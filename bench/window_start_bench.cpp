// The start of the game in a window of 1280 x 720: from constructing the game to its first frame
// drawn and shown, each run in a fresh child process (so no run finds what an earlier one made),
// on a data folder an earlier start left. Prints each run and the median:
//
//   window start runs=N ms=A,B,... median_ms=M audio=DRIVER
//
// Starts its own Xvfb when DISPLAY is unset. With no sound device (as on this project's
// machines) the audio driver is whatever SDL finds; SDL_AUDIODRIVER chooses one. Usage:
// bench_window_start_bench [RUNS].

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "app/game.hpp"
#include "platform/render/virtual_display.hpp"

namespace {

app::Options window_options(const std::filesystem::path& dir)
{
    app::Options o;
    o.headless = false;
    o.fixed_dt = 1.0f / 60.0f;
    o.data_dir = dir;
    o.width = 1280;
    o.height = 720;
    return o;
}

/// One start in a child: writes its milliseconds to the pipe.
int one_start(const std::filesystem::path& dir, int out)
{
    const auto t0 = std::chrono::steady_clock::now();
    double ms = -1.0;
    {
        app::Game game(window_options(dir));
        game.frame();
        game.frame(); // the first frame drawn is shown as the second begins
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                 .count();
        game.shutdown();
    }
    return write(out, &ms, sizeof ms) == sizeof ms ? 0 : 1;
}

double run_child(const std::filesystem::path& dir)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return -1.0;
    }
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::_Exit(one_start(dir, fds[1]));
    }
    close(fds[1]);
    double ms = -1.0;
    if (read(fds[0], &ms, sizeof ms) != sizeof ms) {
        ms = -1.0;
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::string error;
    auto display = hm::VirtualDisplay::start_if_needed(&error);
    if (!error.empty()) {
        std::fprintf(stderr, "window start: %s\n", error.c_str());
        return 1;
    }
    const auto dir =
        std::filesystem::temp_directory_path() / ("hm-window-start-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    run_child(dir); // the first start makes the data folder; the rest start as a player's would
    std::vector<double> ms;
    std::string list;
    for (int i = 0; i < runs; ++i) {
        const double t = run_child(dir);
        if (t < 0.0) {
            std::fprintf(stderr, "window start: run %d failed\n", i + 1);
            std::filesystem::remove_all(dir);
            return 1;
        }
        ms.push_back(t);
        char one[32];
        std::snprintf(one, sizeof one, "%s%.1f", i ? "," : "", t);
        list += one;
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    std::printf("window start runs=%d ms=%s median_ms=%.1f audio=%s\n", runs, list.c_str(),
                sorted[sorted.size() / 2], driver ? driver : "any");
    std::filesystem::remove_all(dir);
    return 0;
}
