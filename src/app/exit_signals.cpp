#include "app/exit_signals.hpp"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "platform/prefs/pref_store.hpp"

namespace app {

namespace {

volatile std::sig_atomic_t g_signal = 0;
std::atomic<hm::PrefStore*> g_exit_store{nullptr};

extern "C" void note_signal(int sig)
{
    g_signal = sig;
}

extern "C" void flush_on_exit()
{
    if (hm::PrefStore* store = g_exit_store.exchange(nullptr)) {
        store->flush();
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

void flush_at_exit(hm::PrefStore* store)
{
    g_exit_store = store;
}

} // namespace app
