/*
 * Loads the outside addresses once and hands them out. Links fills the cache at its first call,
 * through LinksFrom or, when the file gives no document, from DefaultLinks. LinksFrom starts from
 * the defaults and lets Take overwrite each field that has a valid address, so one bad entry
 * leaves the others in use.
 */
#include "frontend/Links.hpp"

#include <optional>

#include <nlohmann/json.hpp>

#include "platform/core/data_files.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/web_address.hpp"

namespace frontend {

namespace {
std::optional<LinkSettings>& Cache()
{
    static std::optional<LinkSettings> cache;
    return cache;
}

// Leaves out untouched on a fault, which keeps the default already in it. Only the first fault is
// kept: with privacy missing and share malformed, problem names privacy.
void Take(const nlohmann::json& doc, const char* name, std::string& out, std::string& problem)
{
    const auto it = doc.find(name);
    if (it == doc.end() || !it->is_string()) {
        if (problem.empty()) {
            problem = std::string("\"") + name + "\" is missing or not a text";
        }
        return;
    }
    const auto& value = it->get_ref<const std::string&>();
    if (!IsWebAddress(value)) {
        if (problem.empty()) {
            problem = std::string("\"") + name + "\" is not an http or https address";
        }
        return;
    }
    out = value;
}
} // namespace

LinkSettings DefaultLinks()
{
    // Filled by position, so the order must stay that of the fields: privacy, rating, share, more.
    return {
        "https://harrowmere.example.com/privacy-policy",
        "https://play.google.com/store/apps/details?id=com.harrowmere.farming",
        "https://play.google.com/store/apps/details?id=com.harrowmere.farming",
        "https://harrowmere.example.com/more-games",
    };
}

LinkSettings LinksFrom(const nlohmann::json& doc, std::string& problem)
{
    LinkSettings links = DefaultLinks();
    // Take writes problem only while it is empty, so text left by the caller would hide a new
    // fault.
    problem.clear();
    if (!doc.is_object()) {
        problem = "the file is not a JSON object";
        return links;
    }
    Take(doc, "privacy", links.privacy, problem);
    Take(doc, "rating", links.rating, problem);
    Take(doc, "share", links.share, problem);
    Take(doc, "more", links.more, problem);
    return links;
}

const LinkSettings& Links()
{
    auto& cache = Cache();
    if (!cache) {
        // read_json_data logs its own line when the file is missing or does not parse.
        if (auto doc = hm::read_json_data("links.json")) {
            std::string problem;
            cache = LinksFrom(*doc, problem);
            if (!problem.empty()) {
                hm::log_line("data: links.json: " + problem + "; using the built-in address");
            }
        } else {
            // The defaults are cached too, so a failed read is not tried again until ReloadLinks.
            cache = DefaultLinks();
        }
    }
    return *cache;
}

void ReloadLinks()
{
    // References returned by Links before this call must not be used afterwards.
    Cache().reset();
}

bool IsWebAddress(std::string_view url)
{
    return hm::is_web_address(url);
}

void OpenLink(const std::string& url)
{
    hm::platform().open_url(url);
}

} // namespace frontend
