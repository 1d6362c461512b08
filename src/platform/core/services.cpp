/*
 * Records analytics events and decides which links may leave the game. An event must pass the
 * consent callback first; it then goes to the open file, if there is one, as one line of JSON, and
 * last into the in-memory list. A link must pass is_web_address before it is recorded and handed
 * to url_opener; a refused one leaves only an escaped log line.
 */
#include "platform/core/services.hpp"

#include <nlohmann/json.hpp>

#include "platform/core/log.hpp"
#include "platform/core/web_address.hpp"

namespace hm {

namespace {

/// An address as one log line: control characters shown as \xNN (a newline in it must not
/// start a line of its own), and at most 200 characters of it.
std::string escaped_for_log(std::string_view url)
{
    std::string out;
    for (char c : url.substr(0, 200)) {
        // Where char is signed, a UTF-8 byte such as 0xc3 would be negative and count as a control
        // character.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    if (url.size() > 200) {
        out += "...";
    }
    return out;
}

} // namespace

std::string AnalyticsEvent::param_text(std::string_view key) const
{
    for (const auto& [k, v] : params) {
        if (k != key) {
            continue;
        }
        if (const auto* i = std::get_if<int32_t>(&v)) {
            return std::to_string(*i);
        }
        if (const auto* f = std::get_if<float>(&v)) {
            // JSON formatting gives 0.5 as "0.5", where std::to_string would give "0.500000".
            nlohmann::json j = *f;
            return j.dump();
        }
        return std::get<std::string>(v);
    }
    return {};
}

Analytics::~Analytics() = default;

void Analytics::open_file(const std::filesystem::path& file)
{
    file_.open(file);
}

void Analytics::custom_event(std::string_view name, EventParams params)
{
    if (consent_ && !consent_()) {
        return;
    }
    if (file_.is_open()) {
        nlohmann::json line;
        line["event"] = std::string(name);
        auto& p = line["params"] = nlohmann::json::object();
        for (const auto& param : params) {
            // A repeated key reuses its slot, so the line holds the last value, while param_text
            // returns the first.
            auto& slot = p[param.first];
            std::visit([&](const auto& value) { slot = value; }, param.second);
        }
        const std::string text = line.dump() + "\n";
        file_.write(text);
    }
    // Moving params has to come last, since the file branch reads them.
    events_.push_back({std::string(name), std::move(params)});
}

bool Platform::open_url(std::string_view url)
{
    if (!is_web_address(url)) {
        log_line("Refused to open a link that is not an http or https address: " +
                 escaped_for_log(url));
        return false;
    }
    urls_.emplace_back(url);
    if (url_opener) {
        url_opener(urls_.back());
    }
    return true;
}

} // namespace hm
