#pragma once
// The driving keys, remappable in input.json in the user's config directory:
//   {"forward": ["w", "up"], "back": ["s", "down"], "left": ["a", "left"],
//    "right": ["d", "right"], "brake": ["space"]}
// Each action takes one or two key names (see hm::key_from_name). A missing file is written
// with the defaults, so players find it; a bad entry keeps that action's default and logs one
// line naming the file, the action and what is wrong; a file that cannot be read or parsed
// (see read_data_file) keeps every default.

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/input/input.hpp"

namespace app {

void load_input_config(const std::filesystem::path& file, hm::Input::Bindings& bindings);
/// Applies a parsed input.json (`file` names it in log lines) to the bindings.
void apply_input_config(const nlohmann::json& doc, const std::string& file,
                        hm::Input::Bindings& bindings);

} // namespace app
