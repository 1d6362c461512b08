// The campaign tables on a document made of the fuzzer's bytes: the parser must never crash,
// and a refusal always says what is wrong.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "scenes/campaign_data.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto doc = nlohmann::json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded()) {
        return 0;
    }
    std::string error;
    const auto campaign = scenes::parse_campaign(doc, error);
    if (!campaign && error.empty()) {
        std::fprintf(stderr, "fuzz_campaign: refused without a message\n");
        std::abort();
    }
    return 0;
}
