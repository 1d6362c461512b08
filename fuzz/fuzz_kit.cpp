// The kit's tables (data/kit.json) on a document made of the fuzzer's bytes, read by
// parse_kit() as the game reads them: a table it cannot use must end in an error naming the
// place (the game then logs it and plays the built-in tables), never in a crash, an exception
// or undefined behaviour, and a table it takes must hold what the kit can play.
//
// The parser lives in scenes/kit_parts.cpp, beside the builders of the
// kit's models and dialogs, so this file compiles that source in. Those builders need the
// render, UI, physics and audio libraries, which a fuzzer has no use for: the link leaves
// their symbols unresolved (see CMakeLists.txt). Nothing here calls them; a call would fault
// at once and show as a crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "fuzz_document.hpp"

#include "../src/scenes/kit_parts.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto doc = fuzz::parse_document(data, size, "fuzz.json");
    if (!doc) {
        return 0;
    }
    std::string error;
    const auto tables = scenes::kit::parse_kit(*doc, error);
    if (!tables) {
        if (error.empty()) {
            std::abort(); // a refusal must say why
        }
        return 0; // refused: the game falls back to its built-in tables
    }
    if (tables->players.empty() || tables->levels.empty() || tables->box_rewards.size() != 6) {
        std::abort();
    }
    for (const auto& level : tables->levels) {
        if (level.points.empty() || level.points.size() > 64 || !(level.time >= 0.0f)) {
            std::abort(); // a level won at its start, or one that cannot be laid out
        }
    }
    return 0;
}
