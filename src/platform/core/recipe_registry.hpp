#pragma once
// A registry of named recipes that the game fills and the engine makes things from (sound
// clips, textures): each thing is made once, by whichever thread asks first, and shared
// afterwards. Entries never move once added, so an entry found stays valid while another
// thread registers more.

#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/log.hpp"

namespace hm {

/// `Extra` is what else a user of the registry keeps per entry, beside the recipe and the
/// thing made from it.
template <class Recipe, class Made, class Extra = std::monostate> class RecipeRegistry {
  public:
    struct Entry {
        std::string name;
        Recipe recipe;
        std::once_flag once; ///< guards the making of `made`
        Made made{};
        Extra extra{};
    };

    /// `part` starts its log lines ("Audio"), `noun` names what it makes ("clip").
    RecipeRegistry(std::string part, std::string noun)
        : part_(std::move(part)), noun_(std::move(noun))
    {
    }

    /// A name registered twice keeps its first recipe, and the log says so.
    void add(std::string name, Recipe recipe)
    {
        std::lock_guard lock(mutex_);
        for (const Entry& e : entries_) {
            if (e.name == name) {
                log_line(part_ + ": \"" + name +
                         "\" is registered already; the first recipe stays");
                return;
            }
        }
        Entry& e = entries_.emplace_back();
        e.name = std::move(name);
        e.recipe = std::move(recipe);
    }

    /// The entry of this name, or nullptr and one log line when it was never registered.
    Entry* find(std::string_view name)
    {
        if (Entry* e = find_quietly(name)) {
            return e;
        }
        log_line(part_ + ": no " + noun_ + " named \"" + std::string(name) + "\"");
        return nullptr;
    }

    Entry* find_quietly(std::string_view name)
    {
        std::lock_guard lock(mutex_);
        for (Entry& e : entries_) {
            if (e.name == name) {
                return &e;
            }
        }
        return nullptr;
    }

    /// `entry.made`, set by `make(entry)` the first time anyone asks.
    template <class Make> Made& made(Entry& entry, Make&& make)
    {
        std::call_once(entry.once, [&] { entry.made = make(entry); });
        return entry.made;
    }

    /// The registered names, in the order they were added.
    std::vector<std::string> names() const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> list;
        for (const Entry& e : entries_) {
            list.push_back(e.name);
        }
        return list;
    }

  private:
    mutable std::mutex mutex_;
    std::deque<Entry> entries_;
    std::string part_;
    std::string noun_;
};

} // namespace hm
