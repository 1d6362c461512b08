#pragma once
// Scenarios: a file of commands that plays the game the way a player would (click, press,
// drive, wait) and checks what a player or the save file would show. The language is written
// down in docs/scenarios.md.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct ScenarioCommand {
    int line = 0;                   ///< 1-based line in the file
    std::string text;               ///< the line as written, for messages
    std::vector<std::string> words; ///< the command split into words; quotes removed
};

struct Scenario {
    std::vector<ScenarioCommand> commands;
    std::vector<std::string> errors; ///< "line N: what is wrong"
    /// Start arguments named by "# args: ..." lines before the first command.
    std::vector<std::string> args;
    /// Saved values named by "# prefs: int|float|string KEY VALUE" lines before the first
    /// command: written to the store before the first scene loads. Each is {type, key, value}.
    std::vector<std::vector<std::string>> prefs;
};

/// Splits one line into words: blanks separate, "double quotes" keep blanks, \" and \\ escape
/// inside quotes, '#' outside quotes starts a comment. Returns false on an open quote.
bool split_words(std::string_view line, std::vector<std::string>& words);

/// Parses a whole scenario and checks each command's shape (names and argument counts).
Scenario parse_scenario(std::string_view text);

/// The largest scenario file a run reads. A real scenario is a few kilobytes; the limit keeps
/// a wrong path (a device, a log file) from being read into memory.
inline constexpr uintmax_t kMaxScenarioBytes = 1024 * 1024;

/// Reads a scenario file. Refuses, with `error` saying why, what is not a regular file (a
/// directory, a device such as /dev/zero, a pipe), what is bigger than kMaxScenarioBytes and
/// what cannot be read.
bool read_scenario_file(const std::filesystem::path& file, std::string& text, std::string& error);

/// The longest stretch of game time one command may play (a wait, a hold, a drive, an
/// autopilot's limit): a day. More is a mistyped number, and would overflow the frame count.
inline constexpr double kMaxScenarioSeconds = 86400.0;
/// The furthest one `clock advance` may move the game's clock, either way: a hundred years.
inline constexpr double kMaxClockAdvanceSeconds = 100.0 * 365.25 * 86400.0;
/// The largest count a check may name (events, log lines, triggers, advert requests, patches).
inline constexpr int32_t kMaxScenarioCount = 1000000;

/// A value a scenario kept with `keep`, as text in the form a scenario writes it.
struct KeptValue {
    /// 'v' a readable property, 't' a text, 'i' 'f' 's' a saved int, float or string.
    char source = 'v';
    std::string text;
    bool number = false; ///< it reads as one number (sums take it)
};

/// Keeps the counts of a scenario across a restart of the program.
struct ScenarioProgress {
    size_t next = 0; ///< index of the next command
    int passed = 0;
    int failed = 0;
    /// The game's clock while a scenario sets it: milliseconds since 1970 (UTC).
    std::optional<int64_t> clock_ms;
    /// The game's clock stands still between frames (`clock freeze`).
    bool clock_frozen = false;
    /// Values kept by `keep`, by name.
    std::map<std::string, KeptValue> kept;
};
std::string encode_progress(const ScenarioProgress& p);
bool decode_progress(std::string_view text, ScenarioProgress& p);

} // namespace app
