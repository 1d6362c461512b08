#pragma once
// The patterns of scenario checks (`expect log-match`, `log-count`, `pref-match`). They run on
// a linear-time engine: matching takes time in proportion to the text, whatever the pattern,
// and nothing recurses per character, so no pattern or value a tester writes or a save holds
// can crash or stall a run.

#include <memory>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
} // namespace re2

namespace app {

class ScenarioPattern {
  public:
    /// Compiles `pattern`; on failure valid() is false and error() says why.
    explicit ScenarioPattern(const std::string& pattern);
    ~ScenarioPattern();
    ScenarioPattern(const ScenarioPattern&) = delete;
    ScenarioPattern& operator=(const ScenarioPattern&) = delete;

    bool valid() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    /// Whether the pattern finds a match anywhere in the text (`^` and `$` anchor).
    bool search(std::string_view text) const;

  private:
    std::unique_ptr<re2::RE2> re_;
    std::string error_;
};

/// "" when the pattern compiles, else why not.
std::string pattern_error(const std::string& pattern);

} // namespace app
