// The scenario reader on text made of the fuzzer's bytes: parsing never crashes, every command
// it keeps has words and a line inside the text, and a saved run position reads back as it
// was written.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/scenario.hpp"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_scenario: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const app::Scenario s = app::parse_scenario(text);
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    int last = 0;
    for (const auto& cmd : s.commands) {
        if (cmd.words.empty()) {
            fail("a command without words");
        }
        if (cmd.line <= last || cmd.line > lines) {
            fail("a command's line number is out of order or past the end");
        }
        last = cmd.line;
    }

    std::vector<std::string> words;
    (void)app::split_words(text, words);

    app::ScenarioProgress p;
    if (app::decode_progress(text, p)) {
        app::ScenarioProgress back;
        if (!app::decode_progress(app::encode_progress(p), back) || back.next != p.next ||
            back.passed != p.passed || back.failed != p.failed) {
            fail("a run position does not read back as written");
        }
    }
    return 0;
}
