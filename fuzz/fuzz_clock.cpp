// The date-time text reader on text made of the fuzzer's bytes: it never crashes, and a time
// it reads writes out as text that reads back as the same time. Runs in a zone with summer
// time (the UK's rule, spelt out so no zone files are needed), so the hour skipped in March
// and the hour seen twice in October are read too.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/services/local_clock.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::setenv("TZ", "GMT0BST,M3.5.0/1,M10.5.0", 1);
    ::tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto tp = hm::LocalClock::from_text(text);
    if (!tp) {
        return 0;
    }
    const std::string written = hm::LocalClock::to_text(*tp);
    const auto back = hm::LocalClock::from_text(written);
    if (!back || *back != *tp) {
        std::fprintf(stderr,
                     "fuzz_clock: \"%s\" does not read back as the time it was written from\n",
                     written.c_str());
        std::abort();
    }
    return 0;
}
