// The player's input.json on a document made of the fuzzer's bytes, read exactly as the game
// reads it: the reader must refuse with a message or give a document, and applying any
// document to the key bindings must leave every binding a key the game knows.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/input_config.hpp"
#include "fuzz_document.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto doc = fuzz::parse_document(data, size, "input.json");
    if (!doc) {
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
