#include "app/scenario.hpp"

#include <charconv>
#include <cmath>
#include <sstream>

namespace app {

namespace {

bool is_number(const std::string& s)
{
    if (s.empty()) {
        return false;
    }
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(v);
}

bool is_int(const std::string& s)
{
    int32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
}

/// Checks the words of one command; returns "" when they are well formed.
std::string check_shape(const std::vector<std::string>& w)
{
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
        if (w[2] == "float" && w[4] != "nan" && w[4] != "inf" && w[4] != "-inf" &&
            !is_number(w[4])) {
            return "pref set float wants a number (or nan, inf, -inf)";
        }
        return "";
    }
    if (c == "expect") {
        if (n < 2) {
            return "expected: expect WHAT ...";
        }
        const std::string& what = w[1];
        if (what == "scene") {
            return want(3, "expect scene NAME");
        }
        if (what == "active" || what == "inactive") {
            return want(3, "expect active|inactive PATH");
        }
        if (what == "text") {
            return want(4, "expect text PATH \"TEXT\"");
        }
        if (what == "pref") {
            return n == 5 && (w[2] == "int" || w[2] == "float" || w[2] == "string")
                       ? ""
                       : "expected: expect pref int|float|string KEY VALUE";
        }
        if (what == "timescale") {
            return n == 3 && is_number(w[2]) ? "" : "expected: expect timescale VALUE";
        }
        if (what == "event") {
            if (n == 3) {
                return "";
            }
            return n == 4 && w[3].find('=') != std::string::npos
                       ? ""
                       : "expected: expect event NAME [PARAM=VALUE]";
        }
        if (what == "log" || what == "url") {
            return want(3, what == "log" ? "expect log \"LINE\"" : "expect url \"URL\"");
        }
        if (what == "no-event") {
            return want(3, "expect no-event NAME");
        }
        return "unknown check '" + what + "'";
    }
    return "unknown command '" + c + "'";
}

} // namespace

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
        words.push_back(std::move(word));
    }
    return true;
}

Scenario parse_scenario(std::string_view text)
{
    Scenario s;
    int number = 0;
    size_t pos = 0;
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
        while (!cmd.text.empty() && (cmd.text.back() == '\r' || cmd.text.back() == ' ')) {
            cmd.text.pop_back();
        }
        if (!split_words(line, cmd.words)) {
            s.errors.push_back("line " + std::to_string(number) + ": a quote is not closed");
            continue;
        }
        if (cmd.words.empty()) {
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

std::string encode_progress(const ScenarioProgress& p)
{
    return std::to_string(p.next) + ":" + std::to_string(p.passed) + ":" + std::to_string(p.failed);
}

bool decode_progress(std::string_view text, ScenarioProgress& p)
{
    unsigned long long next = 0;
    int passed = 0, failed = 0;
    char a = 0, b = 0;
    std::stringstream in{std::string(text)};
    if (!(in >> next >> a >> passed >> b >> failed) || a != ':' || b != ':' || passed < 0 ||
        failed < 0) {
        return false;
    }
    p = {static_cast<size_t>(next), passed, failed};
    return true;
}

} // namespace app
