// harrowmere: the game in a window, or headless for tests, scenarios and benchmarks.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/exit_signals.hpp"
#include "app/game.hpp"
#include "app/options.hpp"
#include "app/scenario.hpp"
#include "app/scenario_runner.hpp"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>

#include <fmt/format.h>

#include "platform/ui/ui_system.hpp"
#include "platform/web/web_page.hpp"
#endif

namespace {

#if defined(__EMSCRIPTEN__)
app::Game* page_game = nullptr;

/// The browser owns the loop: one turn per animation frame, never blocking it.
void browser_frame(void* arg)
{
    auto* game = static_cast<app::Game*>(arg);
    // Headless runs draw nothing, so they play as many frames as fit in one animation frame.
    const double until = emscripten_get_now() + (game->options().headless ? 12.0 : 0.0);
    std::optional<int> code;
    do {
        hm::web::before_frame(game->engine());
        code = game->step();
        hm::web::frame_done(game->engine());
    } while (!code && emscripten_get_now() < until);
    if (!code) {
        return;
    }
    emscripten_cancel_main_loop();
    // The player's YES on the quit dialog (not a scenario's end): the page then shows that the
    // game has ended, as an app that closes, instead of its last picture looking live.
    const bool left = game->engine().platform().quit_requested();
    std::string resume;
    if ((*code == -1 || *code == -2) && game->scenario()) {
        resume = app::encode_progress(game->scenario()->progress());
    }
    if (*code != -2) {
        game->shutdown(); // an abrupt restart leaves the store as a crash would
    }
    std::fflush(stdout);
    if (*code == -1 || *code == -2) {
        hm::web::restart(resume);
    } else {
        hm::web::sync_saves();
        hm::web::finished(*code, left);
    }
}
#endif

#if !defined(__EMSCRIPTEN__)
/// A scenario's `restart`: the program starts again on the same data directory and goes on
/// with the next command, as a player who quits and opens the game again.
[[noreturn]] void restart_program(int argc, char** argv, const std::string& resume)
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--scenario-resume") {
            ++i; // replaced below
            continue;
        }
        if (a.rfind("--scenario-resume=", 0) == 0) {
            continue;
        }
        args.push_back(a);
    }
    args.push_back("--scenario-resume");
    args.push_back(resume);
    std::vector<char*> raw;
    for (auto& a : args) {
        raw.push_back(a.data());
    }
    raw.push_back(nullptr);
    std::fflush(stdout);
    execv("/proc/self/exe", raw.data());
    std::perror("harrowmere: restart failed");
    std::_Exit(1);
}
#endif

} // namespace

#if defined(__EMSCRIPTEN__)
extern "C" {

/// Where a UI object of the running game is (a scene path, as scenarios name it), so the page
/// and its tests can touch what the game shows wherever the layout put it: "x y w h" as
/// fractions of the game's drawable from its top left, or "" when it is not on screen.
EMSCRIPTEN_KEEPALIVE const char* hm_web_ui_rect(const char* path)
{
    static std::string answer;
    answer.clear();
    if (!page_game || !path) {
        return answer.c_str();
    }
    hm::Engine& engine = page_game->engine();
    hm::GameObject* obj = app::find_path(engine, path);
    auto* ui = engine.system<hm::UiSystem>();
    const hm::Screen& screen = engine.screen();
    if (!obj || !ui || !obj->active_in_hierarchy() || screen.width <= 0 || screen.height <= 0) {
        return answer.c_str();
    }
    if (const auto r = ui->rect_of(*obj)) {
        const auto w = static_cast<float>(screen.width);
        const auto h = static_cast<float>(screen.height);
        answer = fmt::format("{} {} {} {}", r->x / w, r->y / h, r->z / w, r->w / h);
    }
    return answer.c_str();
}

/// A place for the page's full-screen button that covers nothing the game shows: "x y" of
/// its top left as fractions of the drawable, or "" when no place is free. `w` and `h` are the
/// button's size and `margin` its room from the edges, as fractions of the drawable's width.
/// The places are tried in order: the right edge from a third down, the left edge, the top and
/// bottom middles; one is free when no title, button, panel or picture smaller than half the
/// screen (a backdrop) crosses it.
EMSCRIPTEN_KEEPALIVE const char* hm_web_free_spot(float w, float h, float margin)
{
    static std::string answer;
    answer.clear();
    if (!page_game) {
        return answer.c_str();
    }
    hm::Engine& engine = page_game->engine();
    auto* ui = engine.system<hm::UiSystem>();
    const hm::Screen& screen = engine.screen();
    const auto sw = static_cast<float>(screen.width);
    const auto sh = static_cast<float>(screen.height);
    if (!ui || sw <= 0.0f || sh <= 0.0f) {
        return answer.c_str();
    }
    const glm::vec2 size{w * sw, h * sw};
    const float room = margin * sw;
    // The safe area, from the top left.
    const glm::vec4& safe = screen.safe_area;
    const bool whole = safe.z <= 0.0f || safe.w <= 0.0f;
    const glm::vec4 area = whole ? glm::vec4(0.0f, 0.0f, sw, sh)
                                 : glm::vec4(safe.x, sh - safe.y - safe.w, safe.z, safe.w);
    std::vector<glm::vec2> places;
    for (float down : {0.34f, 0.46f, 0.58f, 0.22f, 0.70f}) {
        const float y = area.y + area.w * down;
        places.push_back({area.x + area.z - room - size.x, y});
        places.push_back({area.x + room, y});
    }
    places.push_back({area.x + (area.z - size.x) * 0.5f, area.y + room});
    places.push_back({area.x + (area.z - size.x) * 0.5f, area.y + area.w - room - size.y});
    const auto shown = ui->list_active(true);
    for (const glm::vec2& at : places) {
        const glm::vec4 r{at.x - room, at.y - room, size.x + 2.0f * room, size.y + 2.0f * room};
        const bool taken = std::any_of(shown.begin(), shown.end(), [&](const hm::UiEntry& e) {
            const glm::vec4& b = e.rect;
            const bool backdrop = b.z * b.w > 0.5f * sw * sh;
            return !backdrop && b.z > 0.0f && b.w > 0.0f && r.x < b.x + b.z && b.x < r.x + r.z &&
                   r.y < b.y + b.w && b.y < r.y + r.w;
        });
        if (!taken) {
            answer = fmt::format("{} {}", at.x / sw, at.y / sh);
            break;
        }
    }
    return answer.c_str();
}

} // extern "C"
#endif

int main(int argc, char** argv)
{
    int exit_code = 0;
    auto options = app::parse_options(argc, argv, exit_code);
    if (!options) {
        return exit_code;
    }
    if (!options->scenario.empty()) {
        // A scenario that cannot be read stops the run before the game starts; one that names
        // its own start arguments ("# args: --kit") runs with them after the command line's.
        std::string text, why;
        if (!app::read_scenario_file(options->scenario, text, why)) {
            std::fprintf(stderr, "harrowmere: cannot play the scenario %s: %s\n",
                         options->scenario.string().c_str(), why.c_str());
            return 2;
        }
        const app::Scenario header = app::parse_scenario(text);
        if (!header.args.empty()) {
            std::vector<std::string> words(argv, argv + argc);
            words.insert(words.end(), header.args.begin(), header.args.end());
            std::vector<char*> raw;
            for (auto& w : words) {
                raw.push_back(w.data());
            }
            options = app::parse_options(static_cast<int>(raw.size()), raw.data(), exit_code);
            if (!options) {
                std::fprintf(stderr, "harrowmere: the scenario's \"# args:\" line is refused\n");
                return exit_code == 0 ? 2 : exit_code;
            }
        }
    }
#if defined(__EMSCRIPTEN__)
    // The game lives as long as the page; the page's saves folder holds its data.
    auto* game = new app::Game(*options);
    page_game = game;
    hm::web::attach(game->engine());
    emscripten_set_main_loop_arg(browser_frame, game, 0, false);
    return 0;
#else
    app::catch_exit_signals();
    std::string resume;
    int code = 0;
    {
        app::Game game(*options);
        code = game.run();
        if ((code == -1 || code == -2) && game.scenario()) {
            resume = app::encode_progress(game.scenario()->progress());
        }
        if (code == -2) {
            // As a crash ends it: no shutdown, the store's unsaved values lost with the process
            // (its files and the folder lock close on exec).
            restart_program(argc, argv, resume);
        }
        game.shutdown();
    }
    if (code == -1) {
        restart_program(argc, argv, resume);
    }
    return code;
#endif
}
