/*
 * Finds Xvfb on the PATH, runs it as a child and learns its display number through a pipe. Until
 * that number arrives no object exists, and a failed start cleans up after itself. From then on
 * the object owns the process, and its destructor stops and reaps it. The process environment is
 * shared state here: DISPLAY decides whether to start, is set on success and is removed at the
 * end.
 */
#include "platform/render/virtual_display.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hm {

namespace {

std::filesystem::path find_xvfb()
{
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        // Empty entries, as in "/bin::/usr/bin", are skipped rather than read as the current
        // directory.
        if (!dir.empty()) {
            const std::filesystem::path candidate = std::filesystem::path(dir) / "Xvfb";
            if (::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        if (colon == std::string_view::npos) {
            break;
        }
        dirs.remove_prefix(colon + 1);
    }
    return {};
}

} // namespace

bool VirtualDisplay::xvfb_installed()
{
    return !find_xvfb().empty();
}

std::unique_ptr<VirtualDisplay> VirtualDisplay::start_if_needed(std::string* error, int width,
                                                                int height)
{
    auto fail = [&](std::string why) {
        if (error) {
            *error = std::move(why);
        }
        return nullptr;
    };
    if (error) {
        error->clear();
    }
    // A DISPLAY that is set but empty counts as unset.
    if (const char* d = std::getenv("DISPLAY"); d && *d) {
        return nullptr;
    }
    const std::filesystem::path xvfb = find_xvfb();
    if (xvfb.empty()) {
        return fail("Xvfb is not installed");
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        return fail("no pipe for Xvfb");
    }
    // The arguments are built before fork, so the child has no strings to allocate before exec.
    // The defaults give "1280x720x24".
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd_text = std::to_string(fds[1]);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return fail("fork failed");
    }
    if (pid == 0) {
        // Child: Xvfb picks a free display number and writes it to the pipe.
        ::close(fds[0]);
        // Only the standard streams are redirected; the pipe's write end stays open across exec,
        // under the number passed in fd_text.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", screen.c_str(),
                "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Each round counts as 100 ms even if poll returns sooner, so there are at most 100 rounds and
    // the wait stays near ten seconds.
    for (int waited = 0; waited < 10000;) {
        const int r = ::poll(&p, 1, 100);
        waited += 100;
        if (r > 0) {
            char buf[32];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            // The parent has closed its own write end, so a child that exits early shows up here
            // as end of file instead of a full wait.
            if (n <= 0) {
                break;
            }
            number.append(buf, static_cast<size_t>(n));
            // The number may come in pieces; the newline marks it complete.
            if (number.find('\n') != std::string::npos) {
                break;
            }
        } else if (r < 0 && errno != EINTR) {
            break;
        }
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) {
        number.pop_back();
    }
    if (number.empty()) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        return fail("Xvfb did not start");
    }
    // The constructor is private, which rules out make_unique.
    auto display = std::unique_ptr<VirtualDisplay>(new VirtualDisplay());
    display->pid_ = pid;
    // DISPLAY is overwritten below, but LIBGL_ALWAYS_SOFTWARE is set without overwriting, so a
    // value the user chose stays.
    display->name_ = ":" + number;
    ::setenv("DISPLAY", display->name_.c_str(), 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    return display;
}

VirtualDisplay::~VirtualDisplay()
{
    // The guard matters: kill with -1, the default pid_, would signal every process it may reach.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // DISPLAY is removed only if it still names this display, so a later change by other code
    // survives.
    if (const char* d = std::getenv("DISPLAY"); d && name_ == d) {
        ::unsetenv("DISPLAY");
    }
}

} // namespace hm
