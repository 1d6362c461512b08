#pragma once
// The game's JSON data files: the tables in data/ (campaign.json, kit.json, links.json), read
// from $HM_DATA_DIR when set, else from the installed data beside the program
// (<prefix>/share/harrowmere/data for <prefix>/bin), else from the data folder of the source
// tree the program was built from; and the player's input.json. Every one is read by
// read_data_file(): a file larger than kMaxDataFileBytes or nested deeper than kMaxDataFileDepth is
// refused before it can take the game's memory or stack, and every refusal names the file and the
// place (line and column) so the player or the author can mend it. What the game then plays with is
// each file's own fallback (built-in tables, the built-in address, the default keys).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace hm {

/// Larger than any table the game ships (the campaign is about 20 KB) by far.
inline constexpr size_t kMaxDataFileBytes = 4 * 1024 * 1024;
/// Arrays and objects inside one another; the game's tables need four.
inline constexpr int kMaxDataFileDepth = 64;

/// The folder holding campaign.json, kit.json, links.json.
std::filesystem::path data_folder();
/// data_folder() / name.
std::filesystem::path data_file(std::string_view name);

/// Parses a data file's text with the limits above. On failure returns nullopt and sets
/// `error` to "<label>:<line>:<column>: what is wrong". Never throws.
std::optional<nlohmann::json> parse_data_text(std::string_view text, std::string_view label,
                                              std::string& error);
/// Reads and parses one data file (a regular file of at most kMaxDataFileBytes). On failure
/// returns nullopt and sets `error`; `missing` tells a file that does not exist from one that
/// is bad. Never throws.
std::optional<nlohmann::json> read_data_file(const std::filesystem::path& file, std::string& error,
                                             bool* missing = nullptr);

/// read_data_file(data_file(name)); on failure logs the error as one line.
std::optional<nlohmann::json> read_json_data(std::string_view name);

} // namespace hm
