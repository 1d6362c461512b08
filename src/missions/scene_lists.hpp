#pragma once
// Safe lookups into the scene's per-level and per-tractor lists. A stored number that the
// scene has no entry for (a "SelectedVehicle" or level number from a build of the game with
// more tractors or levels) falls back to entry 0 instead of reading past the list.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/audio/audio_source.hpp"
#include "platform/core/game_object.hpp"

namespace missions {

/// Activates or deactivates `obj` when the scene supplied it.
inline constexpr auto* set_active = &hm::set_active_if_present;

/// Finds the active scene object `name` and plays its audio source (nothing when absent).
inline void play_sound_of(std::string_view name)
{
    if (hm::GameObject* obj = hm::GameObject::find(name)) {
        if (auto* source = obj->get<hm::AudioSource>()) {
            source->play();
        }
    }
}

/// i when the list has an entry i, else 0.
inline size_t index_or_zero(int32_t i, size_t size)
{
    return (i >= 0 && static_cast<size_t>(i) < size) ? static_cast<size_t>(i) : 0;
}

/// Entry i, entry 0 when i lies outside the list, nullptr for an empty list.
template <class T> T* entry_or_first(const std::vector<T*>& list, int32_t i)
{
    return list.empty() ? nullptr : list[index_or_zero(i, list.size())];
}

/// Value i, value 0 when i lies outside the list, `empty` for an empty list.
template <class T> T value_or_first(const std::vector<T>& list, int32_t i, T empty = T{})
{
    return list.empty() ? empty : list[index_or_zero(i, list.size())];
}

} // namespace missions
