#include "app/exit_signals.hpp"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "platform/core/log.hpp"
#include "platform/prefs/pref_store.hpp"

namespace app {

namespace {

volatile std::sig_atomic_t g_signal = 0;
std::atomic<hm::PrefStore*> g_exit_store{nullptr};
std::atomic<hm::Log*> g_exit_log{nullptr};

extern "C" void note_signal(int sig)
{
    g_signal = sig;
}

extern "C" void flush_on_exit()
{
    hm::Log* log = g_exit_log.exchange(nullptr);
    if (hm::PrefStore* store = g_exit_store.exchange(nullptr)) {
        // Nobody else says why the game stopped: the library that called exit() (the display
        // library when the X connection is lost) printed its own words to stderr at most.
        const bool saved = store->flush();
        if (log) {
            log->line(saved ? "harrowmere: ended by exit() from inside a library (the display "
                              "connection lost?); the store is saved"
                            : "harrowmere: ended by exit() from inside a library (the display "
                              "connection lost?); the store could not be saved");
        }
    }
}

} // namespace

void catch_exit_signals()
{
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(sig, &action, nullptr);
    }
    std::atexit(flush_on_exit);
}

int exit_signal()
{
    return g_signal;
}

void clear_exit_signal()
{
    g_signal = 0;
}

void flush_at_exit(hm::PrefStore* store, hm::Log* log)
{
    g_exit_log = store ? log : nullptr;
    g_exit_store = store;
}

} // namespace app
