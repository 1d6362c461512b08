#include "platform/core/data_files.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/core/log.hpp"

namespace hm {

std::filesystem::path data_folder()
{
    if (const char* env = std::getenv("HM_DATA_DIR"); env && *env) {
        return env;
    }
    return HM_SOURCE_DATA_DIR;
}

std::filesystem::path data_file(std::string_view name) { return data_folder() / name; }

std::optional<nlohmann::json> read_json_data(std::string_view name)
{
    const auto path = data_file(name);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log_line("data: cannot open " + path.string());
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        return nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& e) {
        log_line("data: " + path.string() + " does not parse at byte " + std::to_string(e.byte) +
                 ": " + e.what());
        return std::nullopt;
    }
}

} // namespace hm
