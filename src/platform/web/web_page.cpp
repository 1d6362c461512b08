#include "platform/web/web_page.hpp"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <emscripten/emscripten.h>

#include "platform/core/engine.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/render/render_system.hpp"

// The page's side, in web/harrowmere_library.js.
extern "C" {
void hm_web_sync_saves();
void hm_web_open_url(const char* url);
void hm_web_share(const char* subject, const char* text);
void hm_web_safe_insets(float* top_right_bottom_left);
void hm_web_finished(int code, int left);
void hm_web_frame_done();
void hm_web_runtime_helpers();
void hm_web_restart(const char* resume);
}

// The page's main pointer is a finger (a phone or a tablet), asked of the browser itself: a
// phone's player is told of the on-screen controls before a finger has touched the game.
EM_JS(int, hm_web_coarse_pointer, (), {
    return typeof matchMedia == "function" && matchMedia("(pointer: coarse)").matches ? 1 : 0;
});

namespace hm::web {

namespace {

Engine* attached = nullptr;

/// Presses and releases one key as the window's own events would, so the game reads it in
/// its next frame exactly as a key of the keyboard.
void push_key(SDL_Keycode key)
{
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
}

} // namespace

void attach(Engine& engine)
{
    hm_web_runtime_helpers(); // links in the helpers SDL2's audio needs
    attached = &engine;
    engine.input().set_touch_screen(hm_web_coarse_pointer() != 0);
    engine.platform().url_opener = [](const std::string& url) { hm_web_open_url(url.c_str()); };
    engine.platform().sharer = [](const std::string& subject, const std::string& text) {
        share(subject, text);
    };
    // Right after each commit the database file is whole (no journal beside it): the moment
    // to copy it, so a closed tab loses at most the store's autosave delay.
    engine.prefs().set_saved_hook([] { sync_saves(); });
}

void before_frame(Engine& engine)
{
    Screen& screen = engine.screen();
    if (screen.safe_area_overridden) {
        return; // a simulated phone's safe area from the address wins
    }
    float insets[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // top, right, bottom, left
    hm_web_safe_insets(insets);
    // The drawable may be a little smaller than the page's pixels: insets never cross.
    const auto w = static_cast<float>(screen.width);
    const auto h = static_cast<float>(screen.height);
    const float left = std::clamp(std::round(insets[3]), 0.0f, w / 2.0f);
    const float right = std::clamp(std::round(insets[1]), 0.0f, w / 2.0f);
    const float top = std::clamp(std::round(insets[0]), 0.0f, h / 2.0f);
    const float bottom = std::clamp(std::round(insets[2]), 0.0f, h / 2.0f);
    // The safe area's origin is the bottom-left corner of the screen.
    screen.safe_area = {left, bottom, w - left - right, h - top - bottom};
}

void frame_done()
{
    hm_web_frame_done();
}

void sync_saves()
{
    hm_web_sync_saves();
}

void share(const std::string& subject, const std::string& text)
{
    hm_web_share(subject.c_str(), text.c_str());
}

void finished(int code, bool left)
{
    hm_web_finished(code, left ? 1 : 0);
}

void restart(const std::string& resume)
{
    hm_web_restart(resume.c_str());
}

} // namespace hm::web

extern "C" {

/// The page's back key (the browser's back button or gesture): the game's back key, while
/// the page stays where it is.
EMSCRIPTEN_KEEPALIVE void hm_web_back()
{
    hm::web::push_key(SDLK_AC_BACK);
}

/// The page copied a share's message to the clipboard (the browser had no share sheet, or it
/// failed): now the game may say it was copied.
EMSCRIPTEN_KEEPALIVE void hm_web_share_copied()
{
    hm::log_line("Share: the page copied the message to the clipboard");
    if (hm::web::attached) {
        hm::web::attached->platform().share_copied();
    }
}

/// The page was hidden (another tab, the phone's home screen, the tab closing): everything
/// changed is saved and copied to IndexedDB now, because the page may never run again.
EMSCRIPTEN_KEEPALIVE void hm_web_page_hidden()
{
    if (hm::web::attached) {
        hm::web::attached->prefs().flush();
    }
    hm::web::sync_saves();
}

/// The browser took the page's GL context away (a tab in the background, a GPU reset, memory
/// running short). The game plays on undrawn; once the browser gives the context back, a frame
/// finds it there and uploads everything again.
EMSCRIPTEN_KEEPALIVE void hm_web_gl_lost()
{
    if (hm::web::attached) {
        if (auto* render = hm::web::attached->system<hm::RenderSystem>()) {
            render->context_lost();
        }
    }
}

} // extern "C"
