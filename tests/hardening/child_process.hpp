#pragma once
// Programs a test starts (the game itself, an X server): started with posix_spawn and an
// environment of the test's choosing, their output read through a pipe, and killed and reaped
// however the test ends.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace hardening {
/// The program's path through PATH, or nothing.
inline std::optional<std::filesystem::path> find_program(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        end = end == std::string::npos ? dirs.size() : end;
        const std::filesystem::path candidate =
            std::filesystem::path(dirs.substr(start, end - start)) / name;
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
    /// Starts `args` with `extra_env` ("NAME=value") set over this process's environment; `out`
    /// (when >= 0) takes its stdout and stderr, and `keep` stays open in it under the same number.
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
            const std::string_view entry(*e);
            const auto name = entry.substr(0, entry.find('=') + 1);
            bool replaced = false;
            for (const auto& x : extra_env) {
                replaced = replaced || x.starts_with(name);
            }
            if (!replaced) {
                env_text.emplace_back(entry);
            }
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
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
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
    /// Reads `out` until `marker` shows in `output`; false when the process ended first or
    /// `limit` passed.
    bool read_until(int out, std::string_view marker, std::chrono::seconds limit,
                    std::string& output)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (output.find(marker) == std::string::npos &&
               std::chrono::steady_clock::now() < until) {
            int s = 0;
            if (::waitpid(pid, &s, WNOHANG) == pid) {
                status = s;
                drain(out, output, 0);
                break;
            }
            drain(out, output, 50);
        }
        return output.find(marker) != std::string::npos && !status;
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

} // namespace hardening
