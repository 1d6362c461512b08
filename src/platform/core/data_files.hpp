#pragma once
// Where the game's own data files (data/*.json) are read from: $HM_DATA_DIR when set, else the
// installed data beside the program (<prefix>/share/harrowmere/data for <prefix>/bin), else
// the data folder of the source tree the program was built from.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace hm {

/// The folder holding campaign.json, kit.json, links.json.
std::filesystem::path data_folder();
/// data_folder() / name.
std::filesystem::path data_file(std::string_view name);

/// Reads and parses a data file. On failure logs one line naming the file, the place and what
/// is wrong, and returns nullopt.
std::optional<nlohmann::json> read_json_data(std::string_view name);

} // namespace hm
