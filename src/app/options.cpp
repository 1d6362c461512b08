/*
 * Turns the command line into a checked Options value and works out the folders for the game's
 * data and settings. parse_options() leaves reading and the checks of single options to CLI11,
 * then handles what needs a finished parse: the safe-area rectangle, the default data folder and a
 * pair of options that exclude each other. Values that need converting, or whose absence matters,
 * land in locals first and reach the result only after a good parse. Each failing path sets
 * exit_code before it returns nothing.
 */
#include "app/options.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

namespace app {

namespace {

// The stream skips blanks, so "80, 0, 2200, 1080" is read like the form without spaces. X and Y
// may be negative; a width or height of zero or less gives nothing.
std::optional<glm::vec4> parse_rect(const std::string& text)
{
    std::stringstream in(text);
    glm::vec4 r{};
    char comma = 0;
    if (!(in >> r.x >> comma) || comma != ',' || !(in >> r.y >> comma) || comma != ',' ||
        !(in >> r.z >> comma) || comma != ',' || !(in >> r.w) || r.z <= 0.0f || r.w <= 0.0f) {
        return std::nullopt;
    }
    // Four numbers and nothing after them: a fifth would be dropped without a word.
    in >> std::ws;
    // Reading a last number that ends the text has already set the end flag, and std::ws may then
    // set the fail flag too, so eof() alone tells whether something is left over.
    if (!in.eof()) {
        return std::nullopt;
    }
    // The size test above stops neither a NaN, which is not below or equal to zero, nor an
    // infinite width.
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(r[i])) {
            return std::nullopt;
        }
    }
    return r;
}

// Takes the first usable base: the variable, then HOME, then the working directory. It only builds
// the path; no folder is created here.
std::filesystem::path env_dir(const char* var, const char* fallback_below_home)
{
    // A relative value counts as unset, as the XDG rules ask; with one, the folder would depend on
    // where the game was started.
    if (const char* v = std::getenv(var); v && *v == '/') {
        return std::filesystem::path(v) / "harrowmere";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / fallback_below_home / "harrowmere";
    }
    return std::filesystem::current_path() / "harrowmere-data";
}

/// True when `var` or HOME gives env_dir() a home to put the folder in.
bool home_known(const char* var)
{
    // These tests have to stay the same as those in env_dir(), or the warning in parse_options()
    // no longer matches the folder chosen.
    const char* v = std::getenv(var);
    const char* home = std::getenv("HOME");
    return (v && *v == '/') || (home && *home);
}

} // namespace

std::filesystem::path default_data_dir()
{
    return env_dir("XDG_DATA_HOME", ".local/share");
}
std::filesystem::path default_config_dir()
{
    return env_dir("XDG_CONFIG_HOME", ".config");
}

std::optional<Options> parse_options(int argc, char** argv, int& exit_code)
{
    Options o;
    CLI::App cli{"Harrowmere: a tractor-farming game"};
    std::string data_dir, screenshot, scenario, safe_area;
    uint64_t seed = 0;
    cli.add_flag("--headless", o.headless, "Run without a window or sound, at a fixed frame time");
    // The check refuses negative numbers, so the default of -1 (run until quit) is had only by
    // leaving the option out.
    cli.add_option("--frames", o.frames, "Stop after N frames")->check(CLI::NonNegativeNumber);
    cli.add_option("--fixed-dt", o.fixed_dt, "Frame time of headless runs, in seconds")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                // A range check alone lets "nan" through (no comparison with it holds), and
                // a NaN frame time stops the game's clock for ever.
                float dt = 0.0f;
                // The bounds are float literals like dt itself, so 0.001 and 0.5 typed exactly are
                // accepted.
                if (!CLI::detail::lexical_cast(text, dt) || !std::isfinite(dt) || dt < 0.001f ||
                    dt > 0.5f) {
                    return "the frame time must be a number from 0.001 to 0.5 seconds";
                }
                return {};
            },
            "0.001..0.5"));
    cli.add_option("--data-dir", data_dir, "Where saves, the log and analytics live");
    cli.add_option("--scene", o.scene, "Start on this scene instead of the boot scene");
    cli.add_option("--level", o.level, "The level that --scene GamePlay starts on, as shown (1-25)")
        ->check(CLI::Range(1, 25));
    cli.add_option("--screenshot", screenshot, "Write a PNG of the last frame, then exit");
    cli.add_option("--safe-area", safe_area, "Simulate a phone's safe area: X,Y,W,H in pixels");
    cli.add_flag("--touch", o.touch,
                 "Play as on a touch screen: the hints name the on-screen controls, not keys");
    cli.add_option("--scenario", scenario, "Play a scenario file and check what it expects");
    cli.add_option("--scenario-resume", o.resume)->group(""); // set by a scenario's restart
    std::string stats;
    cli.add_option("--stats", stats,
                   "Write fps, frame time, draw calls, triangles and memory to FILE once a second");
    cli.add_flag("--list-ui", o.list_ui, "Print the active UI objects with their paths at the end");
    cli.add_flag("--autopilot", o.autopilot, "Let the autopilot drive every level");
    cli.add_flag("--kit", o.kit, "Start at the level kit's splash");
    auto* seed_opt =
        cli.add_option("--seed", seed, "Seed for the game's random numbers")
            ->check(CLI::Validator(
                [](std::string& text) -> std::string {
                    // Digits only, within 64 bits: a larger number must not wrap or saturate
                    // into some other seed without a word.
                    uint64_t n = 0;
                    const char* end = text.data() + text.size();
                    auto [at, err] = std::from_chars(text.data(), end, n);
                    // from_chars takes neither sign nor blank for an unsigned number, so "-1"
                    // fails; "12x" stops before the end; 18446744073709551616 is one too large and
                    // comes back as out of range.
                    if (text.empty() || err != std::errc() || at != end) {
                        return "the seed must be a whole number from 0 to 18446744073709551615";
                    }
                    return {};
                },
                "0..18446744073709551615"));
    cli.add_option("--width", o.width, "Window width")->check(CLI::Range(320, 7680));
    cli.add_option("--height", o.height, "Window height")->check(CLI::Range(240, 4320));
    cli.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen (F11 toggles)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A request for help arrives here as a ParseError too; exit() prints the help or the
        // message and gives 0 for help, another code for an error.
        exit_code = cli.exit(e);
        return std::nullopt;
    }
    if (!safe_area.empty()) {
        o.safe_area = parse_rect(safe_area);
        if (!o.safe_area) {
            std::cerr << "harrowmere: --safe-area wants X,Y,W,H with a positive width and height, "
                         "for example 80,0,2200,1080\n";
            exit_code = 2;
            return std::nullopt;
        }
    }
    o.data_dir = data_dir.empty() ? default_data_dir() : std::filesystem::path(data_dir);
    if (data_dir.empty() && !home_known("XDG_DATA_HOME")) {
        // Neither variable names a home: the saves go beside wherever the game was started,
        // which the player must be told, or the progress seems lost at the next start.
        std::cerr << "harrowmere: neither HOME nor XDG_DATA_HOME is set; saves, log and analytics "
                     "go to "
                  << o.data_dir.string() << "\n";
    }
    o.screenshot = screenshot;
    o.scenario = scenario;
    o.stats = stats;
    // The local is 0 both for --seed 0 and for no seed, so the option itself is asked whether it
    // was given.
    if (*seed_opt) {
        o.seed = seed;
    }
    if (!o.screenshot.empty() && o.headless) {
        std::cerr << "harrowmere: a screenshot needs a window; leave out --headless\n";
        exit_code = 2;
        return std::nullopt;
    }
    exit_code = 0;
    return o;
}

} // namespace app
