/*
 * Hands the fuzzer's bytes, viewed as text without a copy, to the game's reader and drops its
 * error text once a refusal is known to have one.
 */
#include "fuzz_document.hpp"

#include <cstdlib>
#include <string>

#include "platform/core/data_files.hpp"

namespace fuzz {

std::optional<nlohmann::json> parse_document(const uint8_t* data, size_t size,
                                             std::string_view label)
{
    std::string error;
    auto doc = hm::parse_data_text(std::string_view(reinterpret_cast<const char*>(data), size),
                                   label, error);
    if (!doc && error.empty()) {
        std::abort(); // a refusal always says why
    }
    return doc;
}

} // namespace fuzz
