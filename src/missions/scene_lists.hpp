#pragma once
// Safe lookups into the scene's per-level and per-tractor lists. A stored number that the
// scene has no entry for (a "SelectedVehicle" or level number from a build of the game with
// more tractors or levels) falls back to entry 0 instead of reading past the list.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace missions {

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
