#include "platform/core/services.hpp"

#include <nlohmann/json.hpp>

#include "platform/core/log.hpp"

namespace hm {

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
            auto& slot = p[param.first];
            std::visit([&](const auto& value) { slot = value; }, param.second);
        }
        const std::string text = line.dump() + "\n";
        file_.write(text);
    }
    events_.push_back({std::string(name), std::move(params)});
}

bool Platform::open_url(std::string_view url)
{
    const bool web = url.starts_with("https://") || url.starts_with("http://");
    if (!web) {
        log_line("Refused to open a link that is not http or https: " + std::string(url));
        return false;
    }
    urls_.emplace_back(url);
    if (url_opener) {
        url_opener(urls_.back());
    }
    return true;
}

} // namespace hm
