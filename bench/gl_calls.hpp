#pragma once
// Counts the GL calls the game's thread makes, and the time it spends inside them, by putting a
// counting wrapper in front of each entry point the dispatch library gives the game: every call
// the renderer makes goes through one of these pointers, so nothing the renderer does is missed
// and nothing in it has to count. Installed once a context is current; the wrappers call the
// driver's own entry points, asked of SDL by name.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include <SDL.h>
#include <epoxy/gl.h>

namespace gl_calls {

struct Totals {
    uint64_t calls = 0;
    uint64_t draws = 0; ///< glDraw* calls among them
    double seconds = 0.0;
};

inline Totals& totals()
{
    static Totals t;
    return t;
}

template <auto& Var> inline void* real = nullptr;

/// Calls and seconds of each entry point, for --gl-detail.
struct Entry {
    const char* name = nullptr;
    uint64_t calls = 0;
    double seconds = 0.0;
};
inline Entry entries[128];
inline int entry_count = 0;
template <auto& Var> inline Entry* entry = nullptr;

template <auto& Var, bool Draw, class R, class... A> R counted(A... a)
{
    using Fn = R (*)(A...);
    Totals& t = totals();
    Entry& e = *entry<Var>;
    ++t.calls;
    ++e.calls;
    if constexpr (Draw) {
        ++t.draws;
    }
    const auto start = std::chrono::steady_clock::now();
    if constexpr (std::is_void_v<R>) {
        reinterpret_cast<Fn>(real<Var>)(a...);
        const double d =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        t.seconds += d;
        e.seconds += d;
    } else {
        R r = reinterpret_cast<Fn>(real<Var>)(a...);
        const double d =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        t.seconds += d;
        e.seconds += d;
        return r;
    }
}

template <auto& Var, bool Draw, class R, class... A> bool hook(R (*)(A...), const char* name)
{
    void* p = SDL_GL_GetProcAddress(name);
    if (!p) {
        return false;
    }
    real<Var> = p;
    if (entry_count < 128) {
        entry<Var> = &entries[entry_count++];
        entry<Var>->name = name;
    }
    Var = &counted<Var, Draw, R, A...>;
    return true;
}

#define HM_GL_HOOK(name) ok = hook<epoxy_##name, false>(epoxy_##name, #name) && ok
#define HM_GL_HOOK_DRAW(name) ok = hook<epoxy_##name, true>(epoxy_##name, #name) && ok

/// Every GL entry point the renderer calls; false if the driver lacks one of them.
inline bool install()
{
    bool ok = true;
    HM_GL_HOOK_DRAW(glDrawElementsInstanced);
    HM_GL_HOOK_DRAW(glDrawArrays);
    HM_GL_HOOK_DRAW(glDrawElements);
    HM_GL_HOOK(glActiveTexture);
    HM_GL_HOOK(glAttachShader);
    HM_GL_HOOK(glBeginQuery);
    HM_GL_HOOK(glBindBuffer);
    HM_GL_HOOK(glBindBufferBase);
    HM_GL_HOOK(glBindFramebuffer);
    HM_GL_HOOK(glBindTexture);
    HM_GL_HOOK(glBindVertexArray);
    HM_GL_HOOK(glBlendFuncSeparate);
    HM_GL_HOOK(glBufferData);
    HM_GL_HOOK(glBufferSubData);
    HM_GL_HOOK(glClear);
    HM_GL_HOOK(glClearColor);
    HM_GL_HOOK(glCompileShader);
    HM_GL_HOOK(glCreateProgram);
    HM_GL_HOOK(glCreateShader);
    HM_GL_HOOK(glCullFace);
    HM_GL_HOOK(glDeleteBuffers);
    HM_GL_HOOK(glDeleteFramebuffers);
    HM_GL_HOOK(glDeleteProgram);
    HM_GL_HOOK(glDeleteQueries);
    HM_GL_HOOK(glDeleteShader);
    HM_GL_HOOK(glDeleteTextures);
    HM_GL_HOOK(glDeleteVertexArrays);
    HM_GL_HOOK(glDepthFunc);
    HM_GL_HOOK(glDepthMask);
    HM_GL_HOOK(glDisable);
    HM_GL_HOOK(glDrawBuffers);
    HM_GL_HOOK(glEnable);
    HM_GL_HOOK(glEnableVertexAttribArray);
    HM_GL_HOOK(glEndQuery);
    HM_GL_HOOK(glFramebufferTexture2D);
    HM_GL_HOOK(glFrontFace);
    HM_GL_HOOK(glGenBuffers);
    HM_GL_HOOK(glGenFramebuffers);
    HM_GL_HOOK(glGenQueries);
    HM_GL_HOOK(glGenTextures);
    HM_GL_HOOK(glGenVertexArrays);
    HM_GL_HOOK(glGenerateMipmap);
    HM_GL_HOOK(glGetError);
    HM_GL_HOOK(glGetProgramInfoLog);
    HM_GL_HOOK(glGetProgramiv);
    HM_GL_HOOK(glGetQueryObjectui64v);
    HM_GL_HOOK(glGetShaderInfoLog);
    HM_GL_HOOK(glGetShaderiv);
    HM_GL_HOOK(glGetUniformBlockIndex);
    HM_GL_HOOK(glGetUniformLocation);
    HM_GL_HOOK(glLinkProgram);
    HM_GL_HOOK(glPixelStorei);
    HM_GL_HOOK(glPolygonOffset);
    HM_GL_HOOK(glReadBuffer);
    HM_GL_HOOK(glReadPixels);
    HM_GL_HOOK(glScissor);
    HM_GL_HOOK(glShaderSource);
    HM_GL_HOOK(glTexImage2D);
    HM_GL_HOOK(glTexParameterf);
    HM_GL_HOOK(glTexParameteri);
    HM_GL_HOOK(glTexSubImage2D);
    HM_GL_HOOK(glUniform1f);
    HM_GL_HOOK(glUniform1i);
    HM_GL_HOOK(glUniform2f);
    HM_GL_HOOK(glUniform3f);
    HM_GL_HOOK(glUniform3fv);
    HM_GL_HOOK(glUniform4f);
    HM_GL_HOOK(glUniform4fv);
    HM_GL_HOOK(glUniformBlockBinding);
    HM_GL_HOOK(glUniformMatrix4fv);
    HM_GL_HOOK(glUseProgram);
    HM_GL_HOOK(glVertexAttrib4f);
    HM_GL_HOOK(glVertexAttribDivisor);
    HM_GL_HOOK(glVertexAttribPointer);
    HM_GL_HOOK(glViewport);
    return ok;
}

inline void reset_detail()
{
    for (int i = 0; i < entry_count; ++i) {
        entries[i].calls = 0;
        entries[i].seconds = 0.0;
    }
}

/// The entry points that took the most time since install, one a line, to stderr.
inline void print_detail(uint64_t frames)
{
    std::sort(entries, entries + entry_count,
              [](const Entry& a, const Entry& b) { return a.seconds > b.seconds; });
    for (int i = 0; i < entry_count && i < 12; ++i) {
        std::fprintf(stderr, "  %-28s %8.2f calls/frame %8.4f ms/frame\n", entries[i].name,
                     static_cast<double>(entries[i].calls) / static_cast<double>(frames),
                     entries[i].seconds * 1000.0 / static_cast<double>(frames));
    }
}

#undef HM_GL_HOOK
#undef HM_GL_HOOK_DRAW

} // namespace gl_calls
