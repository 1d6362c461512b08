#pragma once
// What several HUD parts ask of the level's objects: which tractor of the list is the one
// driven, and whether a patch has been worked.

#include <vector>

#include "platform/core/game_object.hpp"
#include "platform/physics/collider.hpp"

namespace hud {

/// The first object of the list that is active (the tractor being driven), or null.
inline hm::GameObject* active_of(const std::vector<hm::GameObject*>& list)
{
    for (hm::GameObject* o : list) {
        if (o && o->active_in_hierarchy()) {
            return o;
        }
    }
    return nullptr;
}

/// Its place in the list, or -1.
inline int active_index(const std::vector<hm::GameObject*>& list)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] && list[i]->active_in_hierarchy()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

/// A worked patch has its trigger switched off.
inline bool worked(const hm::GameObject& patch)
{
    auto* c = patch.get<hm::Collider>();
    return c && !c->enabled();
}

} // namespace hud
