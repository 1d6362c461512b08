// The windowed game, ended by SIGHUP (the desktop session gone) or by losing its X server, still
// saves the value it wrote just before. The real program runs on an X server of the test's own;
// a scenario writes the value and prints a marker, and the test ends the game the moment it
// sees the marker, well before the store's own autosave would have saved it.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hardening_support.hpp"
#include "platform/prefs/pref_store.hpp"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

/// The program's path through PATH, or nothing.
std::optional<fs::path> find_program(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        end = end == std::string::npos ? dirs.size() : end;
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

/// A process the test started; killed and reaped however the test ends.
struct Process {
    pid_t pid = -1;
    std::optional<int> status; ///< set once reaped

    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process()
    {
        if (pid > 0 && !status) {
            ::kill(pid, SIGKILL);
            int s = 0;
            ::waitpid(pid, &s, 0);
        }
    }
    /// Starts `args` with `extra_env` added; `out` (when >= 0) takes its stdout and stderr, and
    /// `keep` stays open in it under the same number.
    bool start(const std::vector<std::string>& args, const std::vector<std::string>& extra_env,
               int out, int keep = -1)
    {
        std::vector<char*> argv;
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<std::string> env_text(extra_env);
        for (char** e = environ; *e; ++e) {
            env_text.emplace_back(*e); // the first of two same names wins in getenv
        }
        std::vector<char*> envp;
        for (auto& e : env_text) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (out >= 0) {
            posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
            posix_spawn_file_actions_adddup2(&actions, out, STDERR_FILENO);
        }
        if (keep >= 0) {
            posix_spawn_file_actions_adddup2(&actions, keep, keep); // clears close-on-exec
        }
        const int rc =
            ::posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            pid = -1;
        }
        return rc == 0;
    }
    /// Waits until it ends or `limit` passes, reading `out` meanwhile so it never blocks on a
    /// full pipe; true when it ended.
    bool wait(std::chrono::seconds limit, int out, std::string& output)
    {
        const auto until = Clock::now() + limit;
        while (Clock::now() < until) {
            int s = 0;
            if (::waitpid(pid, &s, WNOHANG) == pid) {
                status = s;
                drain(out, output, 0);
                return true;
            }
            drain(out, output, 50);
        }
        return false;
    }
    /// Reads what `fd` has within `ms` milliseconds.
    static void drain(int fd, std::string& output, int ms)
    {
        pollfd p{fd, POLLIN, 0};
        char buffer[4096];
        while (::poll(&p, 1, ms) > 0 && (p.revents & (POLLIN | POLLHUP))) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                return;
            }
            output.append(buffer, static_cast<size_t>(n));
            ms = 0;
        }
    }
};

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe()
    {
        close_write();
        if (read >= 0) {
            ::close(read);
        }
    }
    void close_write()
    {
        if (write >= 0) {
            ::close(write);
            write = -1;
        }
    }
};

enum class Ending { Sighup, XServerLost };

struct Case {
    Ending ending;
    int exit_code;        ///< what the game exits with
    const char* log_line; ///< what its log says on the way out
};

/// Starts an X server on a free display, the windowed game on a fresh data folder with a
/// scenario that writes 4242 coins, ends it as `c` says once the value is written, and checks
/// the ending was orderly and the coins are on disk.
void end_the_windowed_game(const Case& c)
{
    const auto xvfb = find_program("Xvfb");
    if (!xvfb) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/packages.txt lists xvfb for CI)";
    }
    hardening::TempDir dir("windowend");
    ASSERT_FALSE(dir.path().empty());
    const fs::path data = dir.path() / "data";
    const fs::path scenario = dir.path() / "write_then_wait.scn";
    std::ofstream(scenario) << "pref set int TotalScore 4242\n"
                               "log \"value written\"\n"
                               "frames 100000000\n";

    // The server writes the display it chose to `display`, then serves until it is killed.
    Pipe display;
    ASSERT_GE(display.read, 0);
    Process server;
    ASSERT_TRUE(server.start({xvfb->string(), "-displayfd", std::to_string(display.write),
                              "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"},
                             {}, -1, display.write));
    display.close_write();
    std::string number;
    Process::drain(display.read, number, 10000);
    for (int i = 0; i < 50 && number.find('\n') == std::string::npos; ++i) {
        Process::drain(display.read, number, 200);
    }
    ASSERT_NE(number.find('\n'), std::string::npos) << "the X server did not start";
    number.resize(number.find('\n'));

    Pipe out;
    ASSERT_GE(out.read, 0);
    Process game;
    ASSERT_TRUE(game.start({HM_GAME_PROGRAM, "--scenario", scenario.string(), "--data-dir",
                            data.string(), "--width", "640", "--height", "360"},
                           {"DISPLAY=:" + number, "SDL_AUDIODRIVER=dummy"}, out.write));
    out.close_write();

    std::string output;
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (output.find("value written") == std::string::npos && Clock::now() < until) {
        int s = 0;
        if (::waitpid(game.pid, &s, WNOHANG) == game.pid) {
            game.status = s;
            break;
        }
        Process::drain(out.read, output, 50);
    }
    ASSERT_NE(output.find("value written"), std::string::npos) << output;
    ASSERT_FALSE(game.status) << "the game ended by itself\n" << output;

    ::kill(c.ending == Ending::Sighup ? game.pid : server.pid,
           c.ending == Ending::Sighup ? SIGHUP : SIGKILL);
    ASSERT_TRUE(game.wait(std::chrono::seconds(30), out.read, output)) << "the game did not end\n"
                                                                       << output;
    ASSERT_TRUE(WIFEXITED(*game.status)) << "ended by signal " << WTERMSIG(*game.status) << "\n"
                                         << output;
    EXPECT_EQ(WEXITSTATUS(*game.status), c.exit_code) << output;

    std::ifstream log_file(data / "harrowmere.log");
    const std::string log((std::istreambuf_iterator<char>(log_file)), {});
    EXPECT_NE(log.find(c.log_line), std::string::npos) << log;
    auto saved = hm::PrefStore::open(data / "prefs.db", [](std::string_view) {});
    EXPECT_EQ(saved->get_int("TotalScore"), 4242);
}

TEST(WindowEnd, SighupSavesTheLastValueAndExitsNormally)
{
    end_the_windowed_game({Ending::Sighup, 0, "harrowmere: ending on signal 1; saving first"});
}

TEST(WindowEnd, ALostXServerSavesTheLastValue)
{
    // The display library ends the process with exit(1) when its connection breaks.
    end_the_windowed_game({Ending::XServerLost, 1,
                           "ended by exit() from inside a library (the display connection "
                           "lost?); the store is saved"});
}

} // namespace
