// The engine log's free functions for the fuzzers. The game defines them in
// platform/core/engine.cpp, beside the whole engine; with no engine running they write to one
// process-wide log, which is what this does (without the echo to standard output, so a
// fuzzer's output stays its own).

#include "platform/core/log.hpp"

namespace hm {

Log& log()
{
    static Log fallback;
    static const bool quiet = (fallback.set_echo(false), true);
    (void)quiet;
    return fallback;
}

void log_line(std::string_view text)
{
    log().line(text);
}

} // namespace hm
