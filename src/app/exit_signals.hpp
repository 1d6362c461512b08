#pragma once
// Orderly ends on a signal. SIGTERM (a session logging out, a service manager), SIGINT (Ctrl+C)
// and SIGHUP (the terminal or the desktop session gone) would end the process at once and lose
// what the store had not yet written. The handler only notes the signal; the main loop reads
// it between frames and leaves by the normal exit path, which flushes and closes the store.
// An exit() from inside a library (the X connection lost) runs the store's final flush too.

namespace hm {
class Log;
class PrefStore;
} // namespace hm

namespace app {

/// Installs the handlers (once per process; later calls do nothing).
void catch_exit_signals();
/// The signal that asked the game to end, or 0.
int exit_signal();
/// Forgets a noted signal (for a new run in the same process, as tests do).
void clear_exit_signal();
/// The store that exit() flushes on the way out (nullptr: none), and the log that then says
/// so. The game sets them while its store is open.
void flush_at_exit(hm::PrefStore* store, hm::Log* log = nullptr);

} // namespace app
