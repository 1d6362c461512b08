#include "platform/web/web_page.hpp"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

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
void hm_web_frame_done(int drawn, float ratio);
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

/// The drawing buffer's pixels per CSS pixel, and how it follows the frames: a phone's
/// screen has up to three device pixels per CSS pixel, nine times the pixels of one, which a
/// phone's GPU cannot fill at 60 frames a second; past two the eye sees little more. So the
/// buffer is at most twice the page's size, lowered a step while frames run long and raised a
/// step again while they keep time, never under the page's size.
struct DrawScale {
    static constexpr double kCeiling = 2.0;
    static constexpr double kStep = 0.25;
    static constexpr double kSlowMs = 1000.0 / 50.0; ///< a drawn frame slower than 50 a second
    static constexpr double kQuickMs = 1000.0 / 57.0;
    static constexpr int kJudge = 30; ///< drawn frames judged together
    double ratio = kCeiling;          ///< now
    double last_draw_ms = 0.0;        ///< when the last drawn frame began
    double sum_ms = 0.0;              ///< intervals of drawn frames judged so far
    int judged = 0;
    double failed_above = 1.0e9; ///< the ratio last lowered from
    int wait_before_raise = 2;   ///< judgements of quick frames before a raise
    int quick_runs = 0;
} scale;

double frame_began_ms = 0.0;

/// The frame-rate cap: never more than 60 drawn frames a second, whatever the display's
/// rate (a 120 Hz phone would draw twice as often for nothing the eye keeps).
constexpr double kMinDrawIntervalMs = 1000.0 / 60.0 - 2.5;

/// Sizes the canvas's drawing buffer to the page's size times the ratio, when it is not so.
void size_canvas(Engine& engine)
{
    double css_w = 0.0, css_h = 0.0;
    if (emscripten_get_element_css_size("#canvas", &css_w, &css_h) != EMSCRIPTEN_RESULT_SUCCESS ||
        css_w <= 0.0 || css_h <= 0.0) {
        return;
    }
    const double device = emscripten_get_device_pixel_ratio();
    const double top = std::max(1.0, std::min(device, DrawScale::kCeiling));
    scale.ratio = std::clamp(scale.ratio, 1.0, top);
    const int want_w = static_cast<int>(std::lround(css_w * scale.ratio));
    const int want_h = static_cast<int>(std::lround(css_h * scale.ratio));
    int w = 0, h = 0;
    emscripten_get_canvas_element_size("#canvas", &w, &h);
    if (w == want_w && h == want_h) {
        return;
    }
    emscripten_set_canvas_element_size("#canvas", want_w, want_h);
    if (auto* render = engine.system<RenderSystem>()) {
        render->refresh_drawable();
    }
}

bool held_by_cap = false; ///< this frame was held for the frame-rate cap
bool rested = false;      ///< a frame since the last drawn one had nothing new to draw

/// After a frame: judges the last stretch of drawn frames and moves the ratio a step.
void judge_frame(double began_ms, bool drew)
{
    if (!drew) {
        rested = rested || !held_by_cap;
        return;
    }
    const double interval = began_ms - scale.last_draw_ms;
    scale.last_draw_ms = began_ms;
    // Only frames drawn one after the other (or held by the cap between) tell how long
    // drawing takes: after a rest the gap is the rest's.
    const bool after_rest = rested;
    rested = false;
    if (after_rest || interval <= 0.0 || interval > 250.0) {
        return;
    }
    scale.sum_ms += interval;
    if (++scale.judged < DrawScale::kJudge) {
        return;
    }
    const double mean = scale.sum_ms / scale.judged;
    scale.sum_ms = 0.0;
    scale.judged = 0;
    if (mean > DrawScale::kSlowMs && scale.ratio > 1.0) {
        scale.failed_above = scale.ratio;
        scale.ratio = std::max(1.0, scale.ratio - DrawScale::kStep);
        // A ratio that ran slow is tried again only after a longer wait each time.
        scale.wait_before_raise = std::min(scale.wait_before_raise * 2, 64);
        scale.quick_runs = 0;
    } else if (mean < DrawScale::kQuickMs) {
        const bool was_slow_there = scale.ratio + DrawScale::kStep >= scale.failed_above;
        if (++scale.quick_runs >= (was_slow_there ? scale.wait_before_raise : 2)) {
            scale.ratio += DrawScale::kStep; // clamped to the ceiling when the canvas is sized
            scale.quick_runs = 0;
        }
    } else {
        scale.quick_runs = 0;
    }
}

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
    // The canvas keeps its last picture: a frame that would draw the same is not drawn.
    if (auto* render = engine.system<RenderSystem>()) {
        render->set_skip_unchanged(true);
    }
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
    frame_began_ms = emscripten_get_now();
    if (auto* render = engine.system<RenderSystem>(); render && !render->headless()) {
        size_canvas(engine);
        held_by_cap = frame_began_ms - scale.last_draw_ms < kMinDrawIntervalMs;
        if (held_by_cap) {
            render->hold_next_frame();
        }
    }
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

void frame_done(Engine& engine)
{
    auto* render = engine.system<RenderSystem>();
    const bool drew = render && render->drew_last_frame();
    judge_frame(frame_began_ms, drew);
    hm_web_frame_done(drew ? 1 : 0, static_cast<float>(scale.ratio));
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
