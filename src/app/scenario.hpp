#pragma once
// Scenarios: a file of commands that plays the game the way a player would (click, press,
// drive, wait) and checks what a player or the save file would show. The language is written
// down in docs/scenarios.md.

#include <cstddef>
#include <cstdint>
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
};

/// Splits one line into words: blanks separate, "double quotes" keep blanks, \" and \\ escape
/// inside quotes, '#' outside quotes starts a comment. Returns false on an open quote.
bool split_words(std::string_view line, std::vector<std::string>& words);

/// Parses a whole scenario and checks each command's shape (names and argument counts).
Scenario parse_scenario(std::string_view text);

/// Keeps the counts of a scenario across a restart of the program.
struct ScenarioProgress {
    size_t next = 0; ///< index of the next command
    int passed = 0;
    int failed = 0;
};
std::string encode_progress(const ScenarioProgress& p);
bool decode_progress(std::string_view text, ScenarioProgress& p);

} // namespace app
