// The kit's tables (data/kit.json) on a document made of the fuzzer's bytes. The game reads
// them with a parser private to the kit's scene parts; a table it cannot use must end in an
// exception (the game then logs it and plays the built-in tables), never in a crash or
// undefined behaviour.
//
// The parser lives in an unnamed namespace of scenes/kit_parts.cpp, beside the builders of the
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
    try {
        (void)scenes::kit::parse(*doc);
    } catch (const std::exception&) {
        // Refused: the game falls back to its built-in tables.
    }
    return 0;
}
