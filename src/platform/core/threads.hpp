#pragma once
// Whether this build can start threads. The browser build is single-threaded (no shared
// memory, so the page needs no cross-origin isolation); work that runs beside the main thread
// elsewhere runs on it there, between or within frames.

#include <mutex>

namespace hm {

/// SDL keeps its subsystems' counts without a lock: whoever starts or stops one (the window on
/// the main thread, the sound device on the thread that opens it) holds this.
inline std::mutex& sdl_subsystems()
{
    static std::mutex m;
    return m;
}

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kHasThreads = false;
#else
inline constexpr bool kHasThreads = true;
#endif

} // namespace hm
