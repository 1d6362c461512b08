/*
 * Makes a uniquely named folder and deletes it with its contents on destruction.
 */
#include "support/temp_dir.hpp"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace hm::test {

TempDir::TempDir(std::string_view tag)
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("hm-" + std::string(tag) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data())) {
        path_ = pattern;
    }
}

TempDir::~TempDir()
{
    std::error_code ec;
    if (!path_.empty()) {
        // The error_code overload keeps a failed removal from throwing here.
        std::filesystem::remove_all(path_, ec);
    }
}

} // namespace hm::test
