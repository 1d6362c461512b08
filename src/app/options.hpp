#pragma once
// The command line of the harrowmere program.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <glm/vec4.hpp>

namespace app {

struct Options {
    bool headless = false;
    int frames = -1;                    ///< stop after this many frames (-1: run until quit)
    float fixed_dt = 1.0f / 60.0f;      ///< frame time of headless runs
    std::filesystem::path data_dir;     ///< saves, log and analytics; empty: the XDG default
    std::string scene;                  ///< first scene; empty: the boot scene (or the kit's)
    int level = 1;                      ///< the campaign level a first scene "GamePlay" plays
    std::filesystem::path screenshot;   ///< write a PNG of the last frame and exit
    std::optional<glm::vec4> safe_area; ///< x, y, w, h of a simulated phone's safe area
    bool touch = false;                 ///< play as on a touch screen (a simulated phone)
    std::filesystem::path scenario;     ///< run this scenario file
    std::string resume;                 ///< internal: "LINE:PASSED:FAILED" after a restart
    bool list_ui = false;               ///< print the active UI objects at the end
    std::filesystem::path stats;        ///< write the frame figures here once a second
    bool autopilot = false;             ///< drive every level a player enters
    bool kit = false;                   ///< start at the level kit's splash
    std::optional<uint64_t> seed;       ///< seeds the game's random numbers
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
};

/// Parses argv. Returns nullopt after printing help or an error; `exit_code` says which.
std::optional<Options> parse_options(int argc, char** argv, int& exit_code);

/// $XDG_DATA_HOME/harrowmere, else ~/.local/share/harrowmere, else ./harrowmere-data.
std::filesystem::path default_data_dir();
/// $XDG_CONFIG_HOME/harrowmere, else ~/.config/harrowmere.
std::filesystem::path default_config_dir();

} // namespace app
