/*
 * Turns the text of a scenario into a list of checked commands, and packs a run's progress into
 * one word and back. Parsing goes line by line: split_words() cuts a line into words,
 * check_shape() tests them, and check_expect() takes over for expect lines. A single set of kept
 * names passes through all lines in order, so a keep has to stand above the checks that use its
 * name. Nothing is played here; a wrong line becomes a numbered message and parsing goes on.
 * read_scenario_file() fetches the text beforehand under a size limit, and encode_progress() and
 * decode_progress() have to agree on one format.
 */
#include "app/scenario.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "app/scenario_components.hpp"
#include "app/scenario_pattern.hpp"
#include "platform/services/local_clock.hpp"

namespace app {

namespace {

// True when strtof uses up the whole text and the result is finite, so "5x", "nan" and "1e39",
// which overflows a float, are all refused.
bool is_number(const std::string& s)
{
    // On empty text strtof stops where it began, which is also the end, so without this test an
    // empty word would pass as 0.
    if (s.empty()) {
        return false;
    }
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(v);
}

// from_chars reports overflow instead of clamping: 2147483647 passes and 2147483648 does not. A
// leading minus is read, a leading plus or blank is not. Callers rely on this test before they use
// std::stoi, which would throw on such text.
bool is_int(const std::string& s)
{
    int32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
}

// The three words are matched exactly; another spelling such as "INF" falls to is_number(), which
// refuses what is not finite.
bool is_float_word(const std::string& s)
{
    return s == "nan" || s == "inf" || s == "-inf" || is_number(s);
}

/// A tolerance: a number of zero or more.
bool is_tolerance(const std::string& s)
{
    return is_number(s) && std::strtof(s.c_str(), nullptr) >= 0.0f;
}

// At least one character must stand before the first '='. "level=" passes with an empty value,
// "=3" does not.
bool is_param(const std::string& s)
{
    const size_t eq = s.find('=');
    return eq != std::string::npos && eq > 0;
}

/// Seconds a command may play: a number from 0 to a day, read in double so that a wait of
/// 3e38 or 40,000,000 seconds is named as wrong instead of overflowing the frame count.
std::string seconds_error(const std::string& s, const std::string& what)
{
    char* end = nullptr;
    const double v = s.empty() ? -1.0 : std::strtod(s.c_str(), &end);
    // The empty test comes first because strtod was not called then and `end` is still null. The
    // limit itself is allowed.
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v) || v < 0.0 ||
        v > kMaxScenarioSeconds) {
        return what + " wants seconds from 0 to 86400 (a day of game time), not '" + s + "'";
    }
    return "";
}

/// A count a check names: a whole number from 0 to kMaxScenarioCount.
bool is_count(const std::string& s)
{
    // is_int() has to come first: it keeps std::stoi from throwing on words or on numbers that do
    // not fit.
    return is_int(s) && std::stoi(s) >= 0 && std::stoi(s) <= kMaxScenarioCount;
}
const char* const kCountRule = "a count is a whole number from 0 to 1000000";

/// "" when the pattern compiles on the scenario's pattern engine. A run of more than 9 digits
/// is refused first: the engine would read such a count as literal text, which no tester
/// means.
std::string regex_error(const std::string& pattern)
{
    size_t digits = 0;
    for (char c : pattern) {
        // Counts the current run only, so "12345-67890" passes with two runs of five, while ten
        // digits in a row are refused at the tenth, wherever they stand in the pattern.
        digits = std::isdigit(static_cast<unsigned char>(c)) ? digits + 1 : 0;
        if (digits > 9) {
            return "a pattern holds no number of more than 9 digits: " + pattern;
        }
    }
    const std::string why = pattern_error(pattern);
    return why.empty() ? "" : "not a pattern the runner can use (" + why + "): " + pattern;
}

/// A name `keep` gives a value: a letter or _, then letters, digits, _ or -.
bool is_kept_name(const std::string& s)
{
    // No kept name can start with '-', which leaves that sign free for `expect sum` to mark a term
    // to subtract. The cast matters because isalpha() is undefined for a negative char.
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) {
        return false;
    }
    for (char c : s) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

/// The names kept so far in the file, so a check against a name nothing keeps is a wrong line.
using KeptNames = std::set<std::string>;

// Tests the form of the name before looking it up, so a mistyped name gets the message about its
// spelling and a well-formed one the message about the missing keep.
std::string kept_error(const std::string& name, const KeptNames& kept)
{
    if (!is_kept_name(name)) {
        return "'" + name + "' is not a kept name (a letter, then letters, digits, _ or -)";
    }
    return kept.count(name) ? "" : "nothing is kept as '" + name + "' before this line";
}

// Checks the words of an expect line, where w[0] is "expect" and w[1] the kind of check. Only the
// form is judged: whether a path, scene or key exists is not asked here. Each branch settles the
// word count before it reads words by index, and a new branch must do the same.
std::string check_expect(const std::vector<std::string>& w, const KeptNames& kept)
{
    const size_t n = w.size();
    if (n < 2) {
        return "expected: expect WHAT ...";
    }
    const std::string& what = w[1];
    // The count includes "expect" itself, so a check with one operand wants 3.
    auto want = [&](size_t count, const char* usage) -> std::string {
        return n == count ? "" : std::string("expected: ") + usage;
    };
    if (what == "scene") {
        return want(3, "expect scene NAME");
    }
    if (what == "active" || what == "inactive") {
        return want(3, "expect active|inactive PATH");
    }
    if (what == "clickable" || what == "not-clickable" || what == "interactable" ||
        what == "not-interactable") {
        return want(3, "expect clickable|not-clickable|interactable|not-interactable PATH");
    }
    if (what == "text") {
        // A quoted text is one word, so five words can only be the comparison with a kept name.
        // Unquoted `expect text A hello there` also has five, but its w[3] is "hello", and it
        // falls through to the usage message.
        if (n == 5 && (w[3] == "same" || w[3] == "differs")) {
            return kept_error(w[4], kept);
        }
        return want(4, "expect text PATH \"TEXT\" or expect text PATH same|differs NAME");
    }
    if (what == "pref") {
        // A type in w[2] wins over the untyped form: in `expect pref string same abc` the key is
        // "same" and the value "abc". Without a type, w[2] is the key and w[3] the comparison.
        const bool typed = n > 2 && (w[2] == "int" || w[2] == "float" || w[2] == "string");
        if (!typed && n == 5 && (w[3] == "same" || w[3] == "differs")) {
            return kept_error(w[4], kept); // expect pref KEY same|differs NAME
        }
        if (typed && n == 7 && w[4] == "between") {
            if (w[2] == "string") {
                return "a saved string has no range: between takes int or float";
            }
            // The bounds are compared as doubles because floats would merge large whole numbers:
            // 16777217 and 16777216 are equal as floats, and the reversed range would slip
            // through.
            if (!is_number(w[5]) || !is_number(w[6]) ||
                std::strtod(w[5].c_str(), nullptr) > std::strtod(w[6].c_str(), nullptr)) {
                return "expected: expect pref int|float KEY between LOW HIGH (LOW <= HIGH)";
            }
            return "";
        }
        if ((n != 5 && n != 6) || (w[2] != "int" && w[2] != "float" && w[2] != "string")) {
            return "expected: expect pref int|float|string KEY VALUE [TOLERANCE]";
        }
        // An int is compared without a tolerance, so a sixth word is refused here, as it is for a
        // string below.
        if (w[2] == "int" && (n != 5 || !is_int(w[4]))) {
            return "expect pref int wants a 32-bit integer value";
        }
        if (w[2] == "float" && (!is_float_word(w[4]) || (n == 6 && !is_tolerance(w[5])))) {
            return "expect pref float wants a number (or nan, inf, -inf) and a tolerance of 0 "
                   "or more";
        }
        if (w[2] == "string" && n != 5) {
            return "expected: expect pref string KEY \"TEXT\"";
        }
        return "";
    }
    if (what == "no-pref") {
        return want(3, "expect no-pref KEY");
    }
    if (what == "pref-match" || what == "log-match") {
        const char* usage =
            what == "log-match" ? "expect log-match REGEX" : "expect pref-match KEY REGEX";
        if (n != (what == "log-match" ? 3u : 4u)) {
            return std::string("expected: ") + usage;
        }
        // The count was checked just above, so the last word is the pattern in both forms.
        return regex_error(w.back());
    }
    if (what == "log-count") {
        if (n != 4) {
            return "expected: expect log-count REGEX N";
        }
        if (!is_count(w[3])) {
            return kCountRule;
        }
        return regex_error(w[2]);
    }
    if (what == "log-order") {
        return want(4, "expect log-order \"FIRST\" \"THEN\"");
    }
    if (what == "sum") {
        // expect sum TERM... equals TERM [TOLERANCE]: kept names or numbers, -NAME subtracts.
        size_t eq = 2;
        while (eq < n && w[eq] != "equals") {
            ++eq;
        }
        // Refuses a line with no term, with no "equals" (eq then equals n), with nothing after it,
        // or with more than a value and a tolerance. For `expect sum a -b equals 0 0.5`, n is 7
        // and eq is 4, so n - eq is 3 and w[6] is the tolerance.
        if (eq == 2 || eq >= n - 1 || n - eq > 3) {
            return "expected: expect sum TERM... equals TERM [TOLERANCE]";
        }
        if (n - eq == 3 && !is_tolerance(w[n - 1])) {
            return "a tolerance is a number of 0 or more";
        }
        // Runs one past "equals" so that the value on the right is checked like the terms; it may
        // be a kept name too.
        for (size_t i = 2; i <= eq + 1; ++i) {
            // Numbers are sorted out before the sign is looked at, so "-5" is the number and not
            // the kept name "5" subtracted.
            if (i == eq || is_number(w[i])) {
                continue;
            }
            const std::string name = w[i][0] == '-' ? w[i].substr(1) : w[i];
            if (std::string why = kept_error(name, kept); !why.empty()) {
                return why;
            }
        }
        return "";
    }
    if (what == "timescale") {
        return n == 3 && is_number(w[2]) ? "" : "expected: expect timescale VALUE";
    }
    if (what == "event" || what == "no-event") {
        if (n == 3 || (n == 4 && is_param(w[3]))) {
            return "";
        }
        return "expected: expect " + what + " NAME [PARAM=VALUE]";
    }
    if (what == "event-count") {
        if (n != 4 && !(n == 5 && is_param(w[4]))) {
            return "expected: expect event-count NAME N [PARAM=VALUE]";
        }
        return is_count(w[3]) ? "" : kCountRule;
    }
    if (what == "log" || what == "no-log") {
        return want(3, "expect log|no-log \"LINE\"");
    }
    if (what == "url") {
        return want(3, "expect url \"URL\"");
    }
    if (what == "no-url") {
        return n == 2 || n == 3 ? "" : "expected: expect no-url [\"URL\"]";
    }
    if (what == "value") {
        // expect value PATH NAME V [TOLERANCE]; "enabled" names its component first. In place
        // of V: "same NAME [TOLERANCE]", "differs NAME [TOLERANCE]" or "between LOW HIGH".
        const size_t base = n > 3 && w[3] == "enabled" ? 5 : 4;
        const char* usage = "expected: expect value PATH NAME VALUE [TOLERANCE] (or same|differs "
                            "KEPT [TOLERANCE], or between LOW HIGH; enabled takes COMPONENT first)";
        // `base` is the index of the first word of the expected value: 4 in `expect value PATH
        // NAME V`, 5 when enabled puts its component at w[4]. This test makes w[3], w[4] and
        // w[base] exist for everything below.
        if (n < base + 1) {
            return usage;
        }
        if (!is_readable_property(w[3])) {
            return "unknown property '" + w[3] + "'";
        }
        if (base == 5 && !is_component_name(w[4])) {
            return "unknown component '" + w[4] + "'";
        }
        // A range stands in place of value and tolerance together, so exactly two numbers must
        // follow and nothing else.
        if (w[base] == "between") {
            if (n != base + 3 || !is_number(w[base + 1]) || !is_number(w[base + 2]) ||
                std::strtod(w[base + 1].c_str(), nullptr) >
                    std::strtod(w[base + 2].c_str(), nullptr)) {
                return "expected: expect value PATH NAME between LOW HIGH (LOW <= HIGH)";
            }
            return "";
        }
        const bool against_kept = w[base] == "same" || w[base] == "differs";
        // Index of the optional tolerance. In `expect value P x same start 0.1`, base is 4 and
        // "start" is w[5], so this is 6 and n is 7. With "start" left out n is 5, less than 6,
        // which the next test refuses before w[base + 1] is read.
        const size_t tolerance_at = base + (against_kept ? 2 : 1);
        if (n < tolerance_at || n > tolerance_at + 1) {
            return usage;
        }
        if (n == tolerance_at + 1 && !is_tolerance(w[tolerance_at])) {
            return "a tolerance is a number of 0 or more";
        }
        return against_kept ? kept_error(w[base + 1], kept) : "";
    }
    if (what == "sound") {
        return n == 4 && (w[3] == "playing" || w[3] == "stopped")
                   ? ""
                   : "expected: expect sound CLIP playing|stopped";
    }
    if (what == "trigger") {
        if (n != 4 && n != 5) {
            return "expected: expect trigger PATH NAME [TIMES]";
        }
        return n == 4 || is_count(w[4]) ? "" : kCountRule;
    }
    if (what == "no-trigger") {
        return want(4, "expect no-trigger PATH NAME");
    }
    if (what == "intent") {
        // expect intent ACTION [type TYPE] [extra KEY VALUE]... [chooser TITLE]
        if (n < 3) {
            return "expected: expect intent ACTION [type TYPE] [extra KEY VALUE]... [chooser "
                   "TITLE]";
        }
        size_t i = 3;
        while (i < n) {
            // Each keyword must have its operands within the line; if not, it falls to the last
            // branch and is named in the message. Operands are stepped over unread, so a title may
            // itself be the word "type". The parts may come in any order.
            if ((w[i] == "type" || w[i] == "chooser") && i + 1 < n) {
                i += 2;
            } else if (w[i] == "extra" && i + 2 < n) {
                i += 3;
            } else {
                return "expect intent: '" + w[i] +
                       "' is not 'type TYPE', 'extra KEY VALUE' or 'chooser TITLE'";
            }
        }
        return "";
    }
    if (what == "ad-request" || what == "no-ad-request") {
        if (n != 3) {
            return "expected: expect " + what + " KIND";
        }
        return is_ad_kind(w[2]) ? "" : "unknown advert kind '" + w[2] + "'";
    }
    if (what == "ad-request-count") {
        if (n != 4) {
            return "expected: expect ad-request-count KIND N";
        }
        if (!is_ad_kind(w[2])) {
            return "unknown advert kind '" + w[2] + "'";
        }
        return is_count(w[3]) ? "" : kCountRule;
    }
    if (what == "quit") {
        return want(2, "expect quit");
    }
    return "unknown check '" + what + "'";
}

/// The words of a `pref set` or a "# prefs:" line after "pref set": TYPE KEY VALUE.
std::string check_pref_value(const std::string& type, const std::string& value)
{
    if (type != "int" && type != "float" && type != "string") {
        return "expected: pref set int|float|string KEY VALUE";
    }
    if (type == "int" && !is_int(value)) {
        return "pref set int wants a 32-bit integer value";
    }
    if (type == "float" && !is_float_word(value)) {
        return "pref set float wants a number (or nan, inf, -inf)";
    }
    return "";
}

/// Checks the words of one command; returns "" when they are well formed. `kept` gathers the
/// names `keep` gives, for the checks further down that compare with them.
std::string check_shape(const std::vector<std::string>& w, KeptNames& kept)
{
    // Needs at least one word; parse_scenario() handles blank and comment lines before it calls
    // this.
    const std::string& c = w[0];
    const size_t n = w.size();
    auto want = [&](size_t count, const char* usage) -> std::string {
        return n == count ? "" : std::string("expected: ") + usage;
    };
    if (c == "wait") {
        return n == 2 ? seconds_error(w[1], "wait") : "expected: wait SECONDS";
    }
    if (c == "frames") {
        // Any 32-bit count: a run that plays until it is stopped from outside names a large one.
        if (n == 2 && is_int(w[1]) && std::stoi(w[1]) >= 0) {
            return "";
        }
        return "expected: frames N, a whole number from 0 to 2147483647";
    }
    if (c == "press" || c == "hold") {
        if (c == "hold") {
            return n == 3 ? seconds_error(w[2], "hold") : "expected: hold KEY SECONDS";
        }
        return want(2, "press KEY");
    }
    if (c == "click") {
        return want(2, "click OBJECT-PATH");
    }
    if (c == "load") {
        return want(2, "load SCENE");
    }
    if (c == "drive") {
        // Throttle and steer only have to be finite numbers; no range is enforced on them here.
        if (n != 4 || !is_number(w[1]) || !is_number(w[2])) {
            return "expected: drive THROTTLE STEER SECONDS";
        }
        return seconds_error(w[3], "drive");
    }
    if (c == "drive-guided") {
        return n == 2 ? seconds_error(w[1], "drive-guided") : "expected: drive-guided SECONDS";
    }
    if (c == "autopilot") {
        if (n >= 2 && w[1] == "until") {
            const char* usage = "expected: autopilot until EVENT [MAX-SECONDS], autopilot until "
                                "patches N [MAX-SECONDS] or autopilot until seconds N";
            if (n < 3) {
                return usage;
            }
            if (w[2] == "seconds") {
                return n == 4 ? seconds_error(w[3], "autopilot until seconds") : usage;
            }
            // Index at which the optional time limit stands. `autopilot until patches 3 60` has it
            // at 4, after the count; `autopilot until EVENT 60` has it at 3. "seconds" was dealt
            // with above, since its number is required and is itself the limit.
            size_t limit_at = 3;
            if (w[2] == "patches") {
                if (n < 4) {
                    return usage;
                }
                if (!is_count(w[3])) {
                    return kCountRule;
                }
                limit_at = 4;
            } else if (!is_autopilot_event(w[2])) {
                // "seconds" and "patches" are matched before this lookup, so an event of either
                // name could not be reached.
                return "unknown autopilot event '" + w[2] + "'";
            }
            if (n == limit_at) {
                return "";
            }
            return n == limit_at + 1 ? seconds_error(w[limit_at], "autopilot") : usage;
        }
        if (n == 1) {
            return "";
        }
        return n == 2 ? seconds_error(w[1], "autopilot") : "expected: autopilot [MAX-SECONDS]";
    }
    if (c == "autopilot-offer" || c == "autopilot-drive") {
        return n == 2 && (w[1] == "on" || w[1] == "off") ? "" : "expected: " + c + " on|off";
    }
    if (c == "restart") {
        return n == 1 || (n == 2 && w[1] == "abrupt") ? "" : "expected: restart [abrupt]";
    }
    if (c == "log") {
        return want(2, "log \"TEXT\"");
    }
    if (c == "pref") {
        if (n != 5 || w[1] != "set") {
            return "expected: pref set int|float|string KEY VALUE";
        }
        return check_pref_value(w[2], w[4]);
    }
    if (c == "clock") {
        if (n == 3 && w[1] == "set") {
            return hm::LocalClock::from_text(w[2]) ? ""
                                                   : "clock set wants a local time such as "
                                                     "2026-03-01T09:30:00";
        }
        if (n == 3 && w[1] == "advance") {
            char* end = nullptr;
            const double by = std::strtod(w[2].c_str(), &end);
            // A negative number is allowed and only its size is limited. The empty test is needed
            // because strtod on empty text also stops at the end of the text and gives 0.
            if (w[2].empty() || end != w[2].c_str() + w[2].size() || !std::isfinite(by) ||
                std::fabs(by) > kMaxClockAdvanceSeconds) {
                return "clock advance wants seconds within a hundred years either way (at most "
                       "3155760000), not '" +
                       w[2] + "'";
            }
            return "";
        }
        if (n == 2 && (w[1] == "freeze" || w[1] == "run")) {
            return "";
        }
        return "expected: clock set ISO-TIME, clock advance SECONDS, clock freeze or clock run";
    }
    if (c == "sun") {
        return n == 3 && is_number(w[1]) && is_number(w[2]) ? ""
                                                            : "expected: sun ELEVATION AZIMUTH";
    }
    if (c == "teleport") {
        // The word count is tested first so that the coordinates exist, and w[5] is looked at only
        // when a sixth word is there.
        return (n == 5 || n == 6) && is_number(w[2]) && is_number(w[3]) && is_number(w[4]) &&
                       (n == 5 || is_number(w[5]))
                   ? ""
                   : "expected: teleport PATH X Y Z [YAW]";
    }
    if (c == "set") {
        if (n != 5 || w[1] != "enabled" || (w[4] != "true" && w[4] != "false")) {
            return "expected: set enabled PATH COMPONENT true|false";
        }
        return is_component_name(w[3]) ? "" : "unknown component '" + w[3] + "'";
    }
    if (c == "keep") {
        // keep NAME value PATH PROPERTY [COMPONENT], keep NAME text PATH, keep NAME pref KEY
        const char* usage = "expected: keep NAME value PATH PROPERTY, keep NAME text PATH or keep "
                            "NAME pref KEY";
        if (n < 4) {
            return usage;
        }
        if (!is_kept_name(w[1])) {
            return "'" + w[1] + "' is not a name to keep (a letter, then letters, digits, _ or -)";
        }
        std::string why;
        if (w[2] == "value") {
            // The count is tested before w[4] is read, and once more below to pick the message.
            if (n < 5 || !is_readable_property(w[4])) {
                why = n < 5 ? usage : "unknown property '" + w[4] + "'";
            } else if (w[4] == "enabled") {
                // enabled belongs to one component and not to the object as a whole, so this form
                // alone takes a sixth word.
                why = n != 6 ? "expected: keep NAME value PATH enabled COMPONENT"
                      : !is_component_name(w[5]) ? "unknown component '" + w[5] + "'"
                                                 : "";
            } else if (n != 5) {
                why = usage;
            }
        } else if (w[2] != "text" && w[2] != "pref") {
            why = usage;
        } else if (n != 4) {
            why = usage;
        }
        // The name counts as kept only when the whole line is right. After a wrong keep, later
        // checks that use the name are reported as well, unless another line keeps it. Keeping the
        // same name twice is allowed.
        if (why.empty()) {
            kept.insert(w[1]);
        }
        return why;
    }
    if (c == "call") {
        if (n != 3 && n != 4) {
            return "expected: call PATH COMPONENT.METHOD [ARGUMENT]";
        }
        // A null pointer stands for no argument, which stays distinct from an argument given as an
        // empty quoted word.
        return check_call(w[2], n == 4 ? &w[3] : nullptr);
    }
    if (c == "load-speed") {
        return n == 2 ? seconds_error(w[1], "load-speed") : "expected: load-speed SECONDS";
    }
    if (c == "expect") {
        return check_expect(w, kept);
    }
    return "unknown command '" + c + "'";
}

} // namespace

// Cuts a line at blanks, tabs and carriage returns; quotes hold a word with blanks together.
// Returns false only for a quote left open, and `words` then has just the words before it. Both
// '#' and '"' are special only where a word starts: `Panel#2` stays one word, while `click "My
// Button" # go` gives "click" and "My Button".
bool split_words(std::string_view line, std::vector<std::string>& words)
{
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        const char ch = line[i];
        if (ch == ' ' || ch == '\t' || ch == '\r') {
            ++i;
            continue;
        }
        if (ch == '#') {
            break;
        }
        std::string word;
        if (ch == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    word += line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    word += c;
                }
            }
            if (!closed) {
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                word += line[i++];
            }
        }
        // A word may be empty: two quotes with nothing between them are how an empty text is
        // given.
        words.push_back(std::move(word));
    }
    return true;
}

// Collects an error for each wrong line instead of stopping at the first, and leaves such lines
// out of the commands. A caller therefore has to look at `errors` before it plays the list, which
// may have gaps.
Scenario parse_scenario(std::string_view text)
{
    Scenario s;
    KeptNames kept;
    int number = 0;
    size_t pos = 0;
    // pos may equal the size: text that is empty or ends in a newline still yields one last empty
    // line, for which substr() is valid. After the last line pos is one past the size and the loop
    // ends.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        ++number;
        pos = end + 1;
        ScenarioCommand cmd;
        cmd.line = number;
        cmd.text = std::string(line);
        // Trims only the copy kept as the command's text; split_words() gets the raw line and
        // skips a carriage return by itself.
        while (!cmd.text.empty() && (cmd.text.back() == '\r' || cmd.text.back() == ' ')) {
            cmd.text.pop_back();
        }
        if (!split_words(line, cmd.words)) {
            s.errors.push_back("line " + std::to_string(number) + ": a quote is not closed");
            continue;
        }
        if (cmd.words.empty()) {
            // "# args: --kit --seed 3" before the first command names the run's start arguments.
            const size_t hash = line.find_first_not_of(" \t");
            constexpr std::string_view kArgs = "# args:";
            // Only accepted commands end this header part, because a refused line never enters the
            // list. Afterwards the same text is an ordinary comment. Several such lines add their
            // arguments one after another.
            if (s.commands.empty() && hash != std::string_view::npos &&
                line.substr(hash, kArgs.size()) == kArgs) {
                std::vector<std::string> args;
                split_words(line.substr(hash + kArgs.size()), args);
                s.args.insert(s.args.end(), args.begin(), args.end());
            }
            // "# prefs: int TotalScore 5000" before the first command: a saved value the first
            // scene already reads.
            constexpr std::string_view kPrefs = "# prefs:";
            if (s.commands.empty() && hash != std::string_view::npos &&
                line.substr(hash, kPrefs.size()) == kPrefs) {
                std::vector<std::string> pref;
                // Starts as the usage message, which stays unless there are exactly three words.
                // For `int TotalScore 5000` the type is pref[0] and the value pref[2]; the key in
                // between is not checked.
                std::string why = "expected: # prefs: int|float|string KEY VALUE";
                if (!split_words(line.substr(hash + kPrefs.size()), pref)) {
                    why = "a quote is not closed";
                } else if (pref.size() == 3) {
                    why = check_pref_value(pref[0], pref[2]);
                }
                if (why.empty()) {
                    s.prefs.push_back(std::move(pref));
                } else {
                    s.errors.push_back("line " + std::to_string(number) + ": " + why);
                }
            }
            continue;
        }
        // Must run on the lines in file order, since it adds each kept name to `kept` for the
        // lines after it.
        if (std::string why = check_shape(cmd.words, kept); !why.empty()) {
            s.errors.push_back("line " + std::to_string(number) + ": " + why);
            continue;
        }
        s.commands.push_back(std::move(cmd));
        if (end == text.size()) {
            break;
        }
    }
    return s;
}

// Fills `text` and returns true, or returns false with a reason in `error`. After a failure `text`
// may already hold part of the file, so it should not be used then.
bool read_scenario_file(const std::filesystem::path& file, std::string& text, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    // A status that cannot be read for another reason, such as a folder without access, is
    // reported like a missing file.
    if (ec || !fs::exists(st)) {
        error = "there is no such file";
        return false;
    }
    if (fs::is_directory(st)) {
        error = "it is a directory, not a scenario file";
        return false;
    }
    // Tested before the file is opened, because opening a pipe can block until something writes to
    // it.
    if (!fs::is_regular_file(st)) {
        error = "it is not a regular file (a device or a pipe)";
        return false;
    }
    const uintmax_t size = fs::file_size(file, ec);
    // A size that cannot be found out is no error at this point; the read below holds the limit in
    // any case.
    if (!ec && size > kMaxScenarioBytes) {
        error = "it is bigger than the " + std::to_string(kMaxScenarioBytes / 1024) +
                " KiB a scenario may have";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "it cannot be read";
        return false;
    }
    // Read no more than the limit, even from a file that grows meanwhile.
    text.assign(static_cast<size_t>(kMaxScenarioBytes) + 1, '\0');
    // The buffer is one byte larger than the limit. A file of exactly the limit leaves that byte
    // unread and passes; if the byte is filled, the file is too big.
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    // A file shorter than the buffer sets the end and fail flags in normal use, so only bad()
    // marks a real read error.
    if (in.bad()) {
        error = "it cannot be read";
        return false;
    }
    if (text.size() > kMaxScenarioBytes) {
        error = "it is bigger than the " + std::to_string(kMaxScenarioBytes / 1024) +
                " KiB a scenario may have";
        return false;
    }
    return true;
}

namespace {

// Two digits per byte, high half first, so "A1" becomes "4131". The result holds no '|', '.' or
// blank, which is what lets encode_progress() use these as separators. The loop variable is
// unsigned because a negative char would index before the table.
std::string to_hex(std::string_view text)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Reverses to_hex(). Empty text gives an empty string; on failure `out` may hold the bytes read so
// far.
bool from_hex(std::string_view hex, std::string& out)
{
    if (hex.size() % 2 != 0) {
        return false;
    }
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned v = 0;
        auto [p, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, v, 16);
        // The end pointer must be checked too: for "4g" from_chars reads the 4, reports no error
        // and stops after one character.
        if (ec != std::errc() || p != hex.data() + i + 2) {
            return false;
        }
        out += static_cast<char>(v);
    }
    return true;
}

} // namespace

// "next:passed:failed[:clock]", then "|frozen" and one "|k.NAME.SOURCE.TEXT.N" per kept value
// (NAME and TEXT in hex, N 1 for a number): one command-line word whatever the values hold.
std::string encode_progress(const ScenarioProgress& p)
{
    // With next 12, passed 5, failed 0, a clock of 1000, frozen, and a number "1.5" kept as "a"
    // from source x, the result is "12:5:0:1000|frozen|k.61.x.312e35.1".
    std::string out =
        std::to_string(p.next) + ":" + std::to_string(p.passed) + ":" + std::to_string(p.failed);
    // Left out when unset, so that decode_progress() can tell no clock from a clock of 0.
    if (p.clock_ms) {
        out += ":" + std::to_string(*p.clock_ms);
    }
    if (p.clock_frozen) {
        out += "|frozen";
    }
    // The source character is written as it is, so it must not be '.' or '|', or decode_progress()
    // would cut the entry in the wrong place.
    for (const auto& [name, k] : p.kept) {
        out += "|k." + to_hex(name) + "." + std::string(1, k.source) + "." + to_hex(k.text) +
               (k.number ? ".1" : ".0");
    }
    return out;
}

// Accepts what encode_progress() writes. `p` is assigned only at the very end, so it is untouched
// when this returns false.
bool decode_progress(std::string_view text, ScenarioProgress& p)
{
    const size_t bar = text.find('|');
    // Without a bar `bar` is npos, the head is the whole text and the loop over the parts does not
    // run.
    const std::string_view head = text.substr(0, bar);
    unsigned long long next = 0;
    int passed = 0, failed = 0;
    char a = 0, b = 0;
    std::stringstream in{std::string(head)};
    if (!(in >> next >> a >> passed >> b >> failed) || a != ':' || b != ':' || passed < 0 ||
        failed < 0) {
        return false;
    }
    std::optional<int64_t> clock;
    char c = 0;
    // Running out of text here means that no clock was written, which is allowed; any character
    // other than ':' is refused. The clock, unlike the two tallies, may be negative.
    if (in >> c) {
        long long ms = 0;
        if (c != ':' || !(in >> ms)) {
            return false;
        }
        clock = ms;
    }
    // Without a clock the stream has already failed above, so this read fails as well and the text
    // is accepted.
    if (in >> c) {
        return false; // trailing text
    }
    ScenarioProgress out{static_cast<size_t>(next), passed, failed, clock};
    size_t at = bar;
    // `at` is the bar in front of the current part and moves to the next one, or to npos for the
    // last part. A bar with nothing behind it gives an empty part, which is refused below.
    while (at != std::string_view::npos) {
        const size_t from = at + 1;
        at = text.find('|', from);
        const std::string_view part =
            text.substr(from, at == std::string_view::npos ? at : at - from);
        if (part == "frozen") {
            out.clock_frozen = true;
            continue;
        }
        // k.NAME.SOURCE.TEXT.N
        std::vector<std::string_view> f;
        size_t s = 0;
        // Empty fields are kept, so "k.61.x..0" still splits into five and gives back an empty
        // value for "a".
        while (true) {
            const size_t dot = part.find('.', s);
            f.push_back(part.substr(s, dot == std::string_view::npos ? dot : dot - s));
            if (dot == std::string_view::npos) {
                break;
            }
            s = dot + 1;
        }
        std::string name, value;
        // The field count comes first, as the other tests index into f. An empty name is refused,
        // an empty value is not.
        if (f.size() != 5 || f[0] != "k" || f[2].size() != 1 || !from_hex(f[1], name) ||
            name.empty() || !from_hex(f[3], value) || (f[4] != "0" && f[4] != "1")) {
            return false;
        }
        // If a name appears twice, the later entry replaces the earlier one.
        out.kept[name] = KeptValue{f[2][0], value, f[4] == "1"};
    }
    p = std::move(out);
    return true;
}

} // namespace app
