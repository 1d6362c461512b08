#include "app/scenario_pattern.hpp"

#include <re2/re2.h>

namespace app {

namespace {

re2::RE2::Options options()
{
    re2::RE2::Options o;
    o.set_log_errors(false); // the scenario names the fault on its own line
    // A bound on the compiled program: a pattern that would build more than this is refused
    // as too large instead of taking the run's memory.
    o.set_max_mem(8 << 20);
    return o;
}

} // namespace

ScenarioPattern::ScenarioPattern(const std::string& pattern)
    : re_(std::make_unique<re2::RE2>(pattern, options()))
{
    if (!re_->ok()) {
        error_ = re_->error();
        if (error_.empty()) {
            error_ = "it does not compile";
        }
    }
}

ScenarioPattern::~ScenarioPattern() = default;

bool ScenarioPattern::search(std::string_view text) const
{
    return valid() && re2::RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *re_);
}

std::string pattern_error(const std::string& pattern)
{
    return ScenarioPattern(pattern).error();
}

} // namespace app
