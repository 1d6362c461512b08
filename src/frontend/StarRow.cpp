/*
 * Clamps the count to the number of icons wired in, then restyles the whole row, so a later, lower
 * count empties stars again.
 */
#include "frontend/StarRow.hpp"

#include <algorithm>

#include "platform/ui/icons.hpp"
#include "platform/ui/text.hpp"

void StarRow::show(int count)
{
    shown_ = std::clamp(count, 0, static_cast<int>(icons.size()));
    for (size_t i = 0; i < icons.size(); ++i) {
        const bool filled = static_cast<int>(i) < shown_;
        icons[i]->text = hm::icon_text(filled ? hm::Icon::Star : hm::Icon::StarOutline);
        icons[i]->color = filled ? filled_color : empty_color;
    }
}
