// harrowmere: the game in a window, or headless for tests, scenarios and benchmarks.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/game.hpp"
#include "app/options.hpp"
#include "app/scenario_runner.hpp"

namespace {

/// A scenario's `restart`: the program starts again on the same data directory and goes on
/// with the next command, as a player who quits and opens the game again.
[[noreturn]] void restart_program(int argc, char** argv, const std::string& resume)
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--scenario-resume") {
            ++i; // replaced below
            continue;
        }
        if (a.rfind("--scenario-resume=", 0) == 0) {
            continue;
        }
        args.push_back(a);
    }
    args.push_back("--scenario-resume");
    args.push_back(resume);
    std::vector<char*> raw;
    for (auto& a : args) {
        raw.push_back(a.data());
    }
    raw.push_back(nullptr);
    std::fflush(stdout);
    execv("/proc/self/exe", raw.data());
    std::perror("harrowmere: restart failed");
    std::_Exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    int exit_code = 0;
    auto options = app::parse_options(argc, argv, exit_code);
    if (!options) {
        return exit_code;
    }
    std::string resume;
    int code = 0;
    {
        app::Game game(*options);
        code = game.run();
        if (code == -1 && game.scenario()) {
            resume = app::encode_progress(game.scenario()->progress());
        }
        game.shutdown();
    }
    if (code == -1) {
        restart_program(argc, argv, resume);
    }
    return code;
}
