/*
 * Picks a destination by crop mode and turns the object towards it. The target is read anew at
 * every update, so a destination set from outside takes effect at the next one.
 */
#include "missions/DirectionArrow.hpp"

#include "progress/General.hpp"
#include "progress/campaign.hpp"

namespace {
hm::GameObject* entry(const std::vector<hm::GameObject*>& list, int i)
{
    // The sign is tested before the cast; a negative index would otherwise turn into a huge one.
    return (i >= 0 && static_cast<size_t>(i) < list.size()) ? list[static_cast<size_t>(i)]
                                                            : nullptr;
}
} // namespace

hm::GameObject* DirectionArrow::FieldArea(int mode) const
{
    return entry(targetsAreas, mode);
}

hm::GameObject* DirectionArrow::FieldAreaMarker(int mode) const
{
    hm::GameObject* area = FieldArea(mode);
    return area ? area->child(0) : nullptr;
}

hm::GameObject* DirectionArrow::StoragePoint(int mode) const
{
    // Mode 2 gives entry 7.
    return entry(targetsAreas, mode + 5);
}

void DirectionArrow::on_start()
{
    const int level = General::CurrentLevel;
    if (level >= 0 && level < campaign::kLevels) {
        target = FieldArea(campaign::mode_of(level));
    }
}

void DirectionArrow::on_update()
{
    if (target) {
        go().look_at(target->position(), {0.0f, 1.0f, 0.0f});
    }
}
