// The campaign tables on a document made of the fuzzer's bytes: the parser must never crash,
// a refusal always says what is wrong, and tables it accepts hold only finite numbers (the
// levels place objects and tractors with them).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>

#include "fuzz_document.hpp"
#include "scenes/campaign_data.hpp"

namespace {

// Ends in abort() because libFuzzer takes that signal as a crash and saves the input, whereas a
// plain return would count as a normal run.
[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz_campaign: %s\n", what.c_str());
    std::abort();
}

// NaN and both infinities fail here; any finite number passes, however large or negative, since
// ranges are not checked.
void finite(float v, const std::string& place)
{
    if (!std::isfinite(v)) {
        fail("accepted a value that is not finite at " + place);
    }
}

void finite(glm::vec2 v, const std::string& place)
{
    finite(v.x, place + ".x");
    // The second component is reported as z, not y: with place "water[0].size", a NaN in v.y is
    // reported at "water[0].size.z".
    finite(v.y, place + ".z");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto doc = fuzz::parse_document(data, size, "fuzz.json");
    // Not a finding: parse_document has already aborted if the reader gave no reason for its
    // refusal.
    if (!doc) {
        return 0;
    }
    std::string error;
    const auto campaign = scenes::parse_campaign(*doc, error);
    if (!campaign) {
        // error starts out empty, so any text in it was put there by parse_campaign.
        if (error.empty()) {
            fail("refused without a message");
        }
        return 0;
    }
    finite(campaign->patch_size, "patch_size");
    finite(campaign->letter_pause, "letter_pause");
    for (size_t i = 0; i < campaign->fields.size(); ++i) {
        const auto& f = campaign->fields[i];
        const std::string p = "fields[" + std::to_string(i) + "]";
        finite(f.center, p + ".center");
        finite(f.size, p + ".size");
        finite(f.storage, p + ".storage");
    }
    for (size_t i = 0; i < campaign->water.size(); ++i) {
        const std::string p = "water[" + std::to_string(i) + "]";
        finite(campaign->water[i].center, p + ".center");
        finite(campaign->water[i].size, p + ".size");
    }
    for (size_t i = 0; i < campaign->levels.size(); ++i) {
        const auto& l = campaign->levels[i];
        const std::string p = "levels[" + std::to_string(i) + "]";
        finite(l.start, p + ".start");
        finite(l.start_yaw, p + ".start.yaw");
        finite(l.implement_area, p + ".implement_area");
        // Each level has its own list, so a report needs both indices, as in "levels[0].bales[3]".
        for (size_t b = 0; b < l.bales.size(); ++b) {
            finite(l.bales[b], p + ".bales[" + std::to_string(b) + "]");
        }
    }
    return 0;
}
