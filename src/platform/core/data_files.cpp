#include "platform/core/data_files.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/core/log.hpp"

namespace hm {

namespace {

std::filesystem::path installed_data_folder(const std::filesystem::path& program)
{
    return program.parent_path().parent_path() / "share" / "harrowmere" / "data";
}

} // namespace

std::filesystem::path data_folder()
{
    if (const char* env = std::getenv("HM_DATA_DIR"); env && *env) {
        return env;
    }
    // An installed program sits in <prefix>/bin with its data in <prefix>/share, wherever the
    // prefix is (a package, /usr/local, a DESTDIR); a program in a build tree has none there.
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path installed = installed_data_folder(program);
        if (std::filesystem::is_directory(installed, ec)) {
            return installed;
        }
    }
    return HM_SOURCE_DATA_DIR;
}

std::filesystem::path data_file(std::string_view name)
{
    return data_folder() / name;
}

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
