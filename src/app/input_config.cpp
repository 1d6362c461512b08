/*
 * Fills the caller's key bindings from a JSON document. A load reads the file and then either
 * writes a fresh one, logs why it could not be used, or hands the parsed document on to be
 * applied, which checks an action's whole list before changing that action's keys. Both directions
 * walk the same table of action names, whose rows point straight into the caller's Bindings. What
 * those bindings hold on entry therefore serves as the defaults, so they must be filled in
 * beforehand.
 */
#include "app/input_config.hpp"

#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/data_files.hpp"
#include "platform/core/log.hpp"

namespace app {

namespace {

struct Action {
    const char* name;
    // Points into the Bindings given to actions_of(), so a row must not outlive them. Writing
    // through it works even on a const Action.
    hm::Key* keys; ///< two slots
};

void write_defaults(const std::filesystem::path& file, const std::vector<Action>& actions)
{
    nlohmann::json doc = nlohmann::json::object();
    for (const Action& a : actions) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < 2; ++i) {
            // An unused slot is left out, so an action with one key is written as a list of one
            // name.
            if (a.keys[i] != hm::Key::None) {
                list.push_back(std::string(hm::key_name(a.keys[i])));
            }
        }
        doc[a.name] = list;
    }
    // With an error code a failed create does not throw. The stream then fails to open and the
    // file is skipped without a message.
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file);
    if (out) {
        out << doc.dump(2) << "\n";
    }
}

std::vector<Action> actions_of(hm::Input::Bindings& b)
{
    return {{"forward", b.forward},
            {"back", b.back},
            {"left", b.left},
            {"right", b.right},
            {"brake", b.brake}};
}

} // namespace

void load_input_config(const std::filesystem::path& file, hm::Input::Bindings& b)
{
    std::string error;
    bool missing = false;
    const auto doc = hm::read_data_file(file, error, &missing);
    if (!doc) {
        if (missing) {
            write_defaults(file, actions_of(b));
        } else {
            hm::log_line("input: " + error + "; the default keys are used");
        }
        return;
    }
    apply_input_config(*doc, file.string(), b);
}

void apply_input_config(const nlohmann::json& doc, const std::string& file, hm::Input::Bindings& b)
{
    const std::vector<Action> actions = actions_of(b);
    if (!doc.is_object()) {
        hm::log_line("input: " + file + " is not a JSON object; the default keys are used");
        return;
    }
    for (const Action& a : actions) {
        auto it = doc.find(a.name);
        if (it == doc.end()) {
            continue;
        }
        const auto& list = *it;
        if (!list.is_array() || list.empty() || list.size() > 2) {
            hm::log_line("input: " + file + ": \"" + a.name +
                         "\" wants a list of one or two key names");
            continue;
        }
        // Both slots start as None, so a list of one name also clears the second default: ["w"]
        // gives w and None.
        hm::Key keys[2] = {hm::Key::None, hm::Key::None};
        bool ok = true;
        for (size_t i = 0; i < list.size(); ++i) {
            auto key =
                list[i].is_string() ? hm::key_from_name(list[i].get<std::string>()) : std::nullopt;
            if (!key) {
                hm::log_line("input: " + file + ": \"" + a.name + "\" names an unknown key " +
                             list[i].dump());
                ok = false;
                break;
            }
            keys[i] = *key;
        }
        if (ok) {
            // Stored only once all names are known, so a list with one good and one bad name
            // leaves both old keys in place.
            a.keys[0] = keys[0];
            a.keys[1] = keys[1];
        }
    }
}

} // namespace app
