/*
 * Turns scenario text into a list of checked commands, and saves a run's progress as a short
 * string that can be read back. Parsing goes line by line: the line is split into words, the words
 * are checked for shape, and then either a command or an error naming the line is stored. The
 * shape checks test argument counts and value formats, without looking at the running game. File
 * reading is separate and bounded in size, so the parser works on text already in memory.
 */
#include "app/scenario.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/scenario_components.hpp"
#include "platform/services/local_clock.hpp"

namespace app {

namespace {

bool is_number(const std::string& s)
{
    // Without this test an empty word would pass, because strtof stops at the start, which is also
    // the end of an empty string.
    if (s.empty()) {
        return false;
    }
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    // The whole word must be used up, so "3s" fails. The finite test refuses "nan" and "inf", and
    // also "1e99", which overflows a float.
    return end == s.c_str() + s.size() && std::isfinite(v);
}

bool is_int(const std::string& s)
{
    int32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // "12x" stops early and "2147483648" is out of range, so both fail, as does "+5", since
    // from_chars takes no plus sign. Callers rely on this check before std::stoi, which would
    // otherwise throw on such words.
    return ec == std::errc() && p == s.data() + s.size();
}

bool is_float_word(const std::string& s)
{
    // The three spellings are compared by hand because is_number() refuses values that are not
    // finite.
    return s == "nan" || s == "inf" || s == "-inf" || is_number(s);
}

/// A tolerance: a number of zero or more.
bool is_tolerance(const std::string& s)
{
    return is_number(s) && std::strtof(s.c_str(), nullptr) >= 0.0f;
}

bool is_param(const std::string& s)
{
    const size_t eq = s.find('=');
    // The name before the equals sign must not be empty, but the value may be: "level=" passes and
    // "=3" does not.
    return eq != std::string::npos && eq > 0;
}

/// Checks the words of an `expect` line; returns "" when they are well formed.
/// Whether a scenario's pattern compiles. Numbers are held back before the pattern reaches
/// the regex compiler, which reads every run of digits (a count, a back reference, a literal)
/// into a number that overflows past 18 digits, and builds a state per repeat: so no run of
/// more than 9 digits, and no repetition count past 1,000. A mistyped count is then named
/// instead of crashing or hanging the run.
bool is_regex(const std::string& pattern)
{
    constexpr long kMaxRepeat = 1000;
    constexpr size_t kMaxDigits = 9;
    // Reads the digits from `at` on; false when they count past the limit.
    auto count_fits = [&](size_t& at) {
        long count = 0;
        for (; at < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[at])); ++at) {
            count = count * 10 + (pattern[at] - '0');
            if (count > kMaxRepeat) {
                return false;
            }
        }
        return true;
    };
    // Counts the current run of digits, and other characters set it back to zero. This scan comes
    // before the repeat check, so the count summed there stays small.
    size_t digits = 0;
    for (char c : pattern) {
        digits = std::isdigit(static_cast<unsigned char>(c)) ? digits + 1 : 0;
        if (digits > kMaxDigits) {
            return false;
        }
    }
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\') {
            ++i; // an escaped character is itself
            continue;
        }
        if (pattern[i] != '{') {
            continue;
        }
        size_t at = i + 1; // {n}, {n,} or {n,m}
        // For "a{5,2000}" the first call reads 5 and leaves the position on the comma, then the
        // second starts past it and stops at 2000, over the limit. In "{5,}" the second call finds
        // no digits and passes.
        if (!count_fits(at) || (at < pattern.size() && pattern[at] == ',' && !count_fits(++at))) {
            return false;
        }
    }
    try {
        // Building the object is the test itself: a malformed pattern throws, and the compiled
        // result is dropped.
        std::regex re(pattern, std::regex::ECMAScript);
    } catch (const std::regex_error&) {
        return false;
    }
    return true;
}

// The word "expect" is w[0] and the kind of check is w[1], so the counts below include both:
// "expect scene NAME" is three words. An empty result means well formed, and other text is the
// message that parse_scenario() puts after the line number.
std::string check_expect(const std::vector<std::string>& w)
{
    const size_t n = w.size();
    if (n < 2) {
        return "expected: expect WHAT ...";
    }
    const std::string& what = w[1];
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
        return want(4, "expect text PATH \"TEXT\"");
    }
    if (what == "pref") {
        if ((n != 5 && n != 6) || (w[2] != "int" && w[2] != "float" && w[2] != "string")) {
            return "expected: expect pref int|float|string KEY VALUE [TOLERANCE]";
        }
        // Six words pass the general test above, but a tolerance makes sense for floats alone, so
        // int and string insist on five.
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
        // The pattern is the last word in both forms, at index 2 for log-match and 3 for
        // pref-match.
        return is_regex(w.back()) ? "" : "not a regular expression: " + w.back();
    }
    if (what == "log-count") {
        // The order matters: the count test guards the index, and is_int() guarantees that
        // std::stoi cannot throw.
        if (n != 4 || !is_int(w[3]) || std::stoi(w[3]) < 0) {
            return "expected: expect log-count REGEX N";
        }
        return is_regex(w[2]) ? "" : "not a regular expression: " + w[2];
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
        if ((n == 4 || (n == 5 && is_param(w[4]))) && is_int(w[3]) && std::stoi(w[3]) >= 0) {
            return "";
        }
        return "expected: expect event-count NAME N [PARAM=VALUE]";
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
        // expect value PATH NAME V [TOLERANCE]; "enabled" names its component first.
        const size_t base = n > 3 && w[3] == "enabled" ? 5 : 4;
        if (n < base + 1 || n > base + 2) {
            return "expected: expect value PATH NAME VALUE [TOLERANCE] (enabled takes "
                   "COMPONENT VALUE)";
        }
        if (!is_readable_property(w[3])) {
            return "unknown property '" + w[3] + "'";
        }
        if (base == 5 && !is_component_name(w[4])) {
            return "unknown component '" + w[4] + "'";
        }
        if (n == base + 2 && !is_tolerance(w[base + 1])) {
            return "a tolerance is a number of 0 or more";
        }
        return "";
    }
    if (what == "sound") {
        return n == 4 && (w[3] == "playing" || w[3] == "stopped")
                   ? ""
                   : "expected: expect sound CLIP playing|stopped";
    }
    if (what == "trigger") {
        return n == 4 || (n == 5 && is_int(w[4]) && std::stoi(w[4]) >= 0)
                   ? ""
                   : "expected: expect trigger PATH NAME [TIMES]";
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
        // Walks the optional clauses, moving past two words for type or chooser and three for
        // extra. With "type T extra K V" after the action, n is 8 and i goes 3, 5, 8. A clause cut
        // short at the end of the line falls through to the error. Clauses may come in any order
        // and may repeat.
        while (i < n) {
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
    if (what == "quit") {
        return want(2, "expect quit");
    }
    return "unknown check '" + what + "'";
}

/// Checks the words of one command; returns "" when they are well formed.
std::string check_shape(const std::vector<std::string>& w)
{
    // Needs at least one word. parse_scenario() sees to that by handling blank and comment lines
    // before it calls this.
    const std::string& c = w[0];
    const size_t n = w.size();
    auto want = [&](size_t count, const char* usage) -> std::string {
        return n == count ? "" : std::string("expected: ") + usage;
    };
    if (c == "wait") {
        if (n != 2 || !is_number(w[1]) || std::strtof(w[1].c_str(), nullptr) < 0.0f) {
            return "expected: wait SECONDS";
        }
        return "";
    }
    if (c == "frames") {
        return n == 2 && is_int(w[1]) && std::stoi(w[1]) >= 0 ? "" : "expected: frames N";
    }
    if (c == "press" || c == "hold") {
        if (c == "hold") {
            return n == 3 && is_number(w[2]) ? "" : "expected: hold KEY SECONDS";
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
        return n == 4 && is_number(w[1]) && is_number(w[2]) && is_number(w[3])
                   ? ""
                   : "expected: drive THROTTLE STEER SECONDS";
    }
    if (c == "autopilot") {
        if (n >= 2 && w[1] == "until") {
            const char* usage = "expected: autopilot until EVENT [MAX-SECONDS] or autopilot until "
                                "seconds N";
            if (n < 3) {
                return usage;
            }
            // "seconds" is tested before the event names, so it is read as the keyword for a fixed
            // duration, which must then follow. After an event name the number is an optional
            // limit.
            if (w[2] == "seconds") {
                return n == 4 && is_tolerance(w[3]) ? "" : usage;
            }
            if (!is_autopilot_event(w[2])) {
                return "unknown autopilot event '" + w[2] + "'";
            }
            return n == 3 || (n == 4 && is_tolerance(w[3])) ? "" : usage;
        }
        return n == 1 || (n == 2 && is_number(w[1])) ? "" : "expected: autopilot [MAX-SECONDS]";
    }
    if (c == "autopilot-offer" || c == "autopilot-drive") {
        return n == 2 && (w[1] == "on" || w[1] == "off") ? "" : "expected: " + c + " on|off";
    }
    if (c == "restart") {
        return want(1, "restart");
    }
    if (c == "log") {
        return want(2, "log \"TEXT\"");
    }
    if (c == "pref") {
        if (n != 5 || w[1] != "set" || (w[2] != "int" && w[2] != "float" && w[2] != "string")) {
            return "expected: pref set int|float|string KEY VALUE";
        }
        if (w[2] == "int" && !is_int(w[4])) {
            return "pref set int wants a 32-bit integer value";
        }
        if (w[2] == "float" && !is_float_word(w[4])) {
            return "pref set float wants a number (or nan, inf, -inf)";
        }
        return "";
    }
    if (c == "clock") {
        if (n == 3 && w[1] == "set") {
            return hm::LocalClock::from_text(w[2]) ? ""
                                                   : "clock set wants a local time such as "
                                                     "2026-03-01T09:30:00";
        }
        if (n == 3 && w[1] == "advance") {
            // A negative number passes here, as only the format is checked.
            return is_number(w[2]) ? "" : "clock advance wants a number of seconds";
        }
        return "expected: clock set ISO-TIME or clock advance SECONDS";
    }
    if (c == "teleport") {
        return n == 5 && is_number(w[2]) && is_number(w[3]) && is_number(w[4])
                   ? ""
                   : "expected: teleport PATH X Y Z";
    }
    if (c == "call") {
        if (n != 3 && n != 4) {
            return "expected: call PATH COMPONENT.METHOD [ARGUMENT]";
        }
        // A null pointer tells check_call() that no argument was written, which keeps that case
        // apart from an empty quoted argument.
        return check_call(w[2], n == 4 ? &w[3] : nullptr);
    }
    if (c == "load-speed") {
        return n == 2 && is_tolerance(w[1]) ? "" : "expected: load-speed SECONDS";
    }
    if (c == "expect") {
        return check_expect(w);
    }
    return "unknown command '" + c + "'";
}

} // namespace

// Splits on spaces, tabs and carriage returns, and returns false when a quote is left open. In
// that case the words found before the quote are still in the output.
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
        // A hash starts a comment only where a new word would begin. "a#b" stays one word, and a
        // hash inside quotes is plain text.
        if (ch == '#') {
            break;
        }
        std::string word;
        if (ch == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                // Only an escaped quote or backslash loses its backslash. Others keep it, so a
                // quoted regex such as "\d+" reaches the pattern check unchanged.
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
            // A quote in the middle of a bare word is an ordinary character, so ab"c d" becomes
            // the two words ab"c and d".
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                word += line[i++];
            }
        }
        // Empty quotes add an empty word, which lets a command expect or set an empty text.
        words.push_back(std::move(word));
    }
    return true;
}

Scenario parse_scenario(std::string_view text)
{
    Scenario s;
    int number = 0;
    size_t pos = 0;
    // Text that ends in a newline gives one more, empty line, with pos equal to the size. After
    // the last line pos is one past the size, which ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        // Blank, comment and faulty lines are counted too, so the numbers match what an editor
        // shows.
        ++number;
        pos = end + 1;
        ScenarioCommand cmd;
        cmd.line = number;
        cmd.text = std::string(line);
        while (!cmd.text.empty() && (cmd.text.back() == '\r' || cmd.text.back() == ' ')) {
            cmd.text.pop_back();
        }
        if (!split_words(line, cmd.words)) {
            // Parsing goes on after a bad line, so one run can report several mistakes.
            s.errors.push_back("line " + std::to_string(number) + ": a quote is not closed");
            continue;
        }
        // No words means a blank line or a comment. The latter is looked at again in its raw form,
        // since split_words() drops comments.
        if (cmd.words.empty()) {
            // "# args: --kit --seed 3" before the first command names the run's start arguments.
            const size_t hash = line.find_first_not_of(" \t");
            constexpr std::string_view kArgs = "# args:";
            if (s.commands.empty() && hash != std::string_view::npos &&
                line.substr(hash, kArgs.size()) == kArgs) {
                std::vector<std::string> args;
                split_words(line.substr(hash + kArgs.size()), args);
                // Appended rather than assigned, so several such lines before the first command
                // add up.
                s.args.insert(s.args.end(), args.begin(), args.end());
            }
            continue;
        }
        if (std::string why = check_shape(cmd.words); !why.empty()) {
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

bool read_scenario_file(const std::filesystem::path& file, std::string& text, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (ec || !fs::exists(st)) {
        error = "there is no such file";
        return false;
    }
    // Type checks come before the file is opened, because opening a pipe can block until something
    // writes to it.
    if (fs::is_directory(st)) {
        error = "it is a directory, not a scenario file";
        return false;
    }
    if (!fs::is_regular_file(st)) {
        error = "it is not a regular file (a device or a pipe)";
        return false;
    }
    // An early refusal that spares reading a big file. If the size cannot be had, the bounded read
    // below still applies the limit.
    const uintmax_t size = fs::file_size(file, ec);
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
    // The buffer is one byte larger than the limit, so an oversized file shows itself by filling
    // it, while a file of exactly the limit passes.
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    // A file shorter than the buffer sets the eof and fail bits, which is the normal case here, so
    // only bad() counts as a read error.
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

// Writes "next:passed:failed", with the clock in milliseconds as a fourth field when it is set:
// "12:7:0" or "12:7:0:5000". decode_progress() must accept the same layout, since a restarted run
// picks up from this string.
std::string encode_progress(const ScenarioProgress& p)
{
    std::string out =
        std::to_string(p.next) + ":" + std::to_string(p.passed) + ":" + std::to_string(p.failed);
    if (p.clock_ms) {
        out += ":" + std::to_string(*p.clock_ms);
    }
    return out;
}

bool decode_progress(std::string_view text, ScenarioProgress& p)
{
    unsigned long long next = 0;
    int passed = 0, failed = 0;
    char a = 0, b = 0;
    std::stringstream in{std::string(text)};
    // The separators are read as characters and compared afterwards, so "12-7-0" is refused. A
    // negative count is refused as well.
    if (!(in >> next >> a >> passed >> b >> failed) || a != ':' || b != ':' || passed < 0 ||
        failed < 0) {
        return false;
    }
    std::optional<int64_t> clock;
    char c = 0;
    // If nothing follows the third number, this read fails and the clock stays empty. Otherwise a
    // colon and a number must come next.
    if (in >> c) {
        long long ms = 0;
        if (c != ':' || !(in >> ms)) {
            return false;
        }
        clock = ms;
    }
    // For "12:7:0" the stream has already failed, so this does nothing. For "12:7:0:5x" it picks
    // up the x and refuses the text.
    if (in >> c) {
        return false; // trailing text
    }
    // The output is assigned last, so a refused text leaves the caller's progress as it was.
    p = {static_cast<size_t>(next), passed, failed, clock};
    return true;
}

} // namespace app
