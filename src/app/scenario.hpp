#pragma once
// Scenarios: a file of commands that plays the game the way a player would (click, press,
// drive, wait) and checks what a player or the save file would show. The language is written
// down in docs/scenarios.md.

#include <cstddef>
#include <cstdint>
#include <filesystem>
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

/// Keeps the counts of a scenario across a restart of the program.
struct ScenarioProgress {
    size_t next = 0; ///< index of the next command
    int passed = 0;
    int failed = 0;
    /// The game's clock while a scenario sets it: milliseconds since 1970 (UTC).
    std::optional<int64_t> clock_ms;
};
std::string encode_progress(const ScenarioProgress& p);
bool decode_progress(std::string_view text, ScenarioProgress& p);

} // namespace app
