// The player's input.json on a document made of the fuzzer's bytes, read exactly as the game
// reads it: the reader must refuse with a message or give a document, and applying any
// document to the key bindings must leave every binding a key the game knows.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/input_config.hpp"
#include "platform/core/data_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    const auto doc = hm::parse_data_text(
        std::string_view(reinterpret_cast<const char*>(data), size), "input.json", error);
    if (!doc) {
        if (error.empty()) {
            std::abort(); // a refusal always says why
        }
        return 0;
    }
    hm::Input::Bindings keys;
    app::apply_input_config(*doc, "input.json", keys);
    for (const hm::Key* action : {keys.forward, keys.back, keys.left, keys.right, keys.brake}) {
        for (int i = 0; i < 2; ++i) {
            if (action[i] != hm::Key::None && !hm::key_from_name(hm::key_name(action[i]))) {
                std::abort(); // a binding the game cannot name
            }
        }
    }
    return 0;
}
