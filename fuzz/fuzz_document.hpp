#pragma once
// The first step of every fuzz target that reads a data file: the fuzzer's bytes parsed
// exactly as the game reads the file, limits and all.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace fuzz {

/// The document made of the bytes, or nothing when the reader refuses them. A refusal that
/// does not say why aborts: the game's reader always gives a reason.
std::optional<nlohmann::json> parse_document(const uint8_t* data, size_t size,
                                             std::string_view label);

} // namespace fuzz
