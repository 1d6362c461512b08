/*
 * Refreshes the label from the level's saved best score whenever the component is enabled, and
 * hides it while that score is 0 or less.
 */
#include "frontend/RouteBestMark.hpp"

#include <fmt/format.h>

#include "platform/core/game_object.hpp"
#include "platform/ui/text.hpp"
#include "progress/keys.hpp"

void RouteBestMark::on_enable()
{
    if (!text) {
        return;
    }
    const int best = kRouteBest.get(level);
    const bool shown = best > 0;
    if (shown) {
        text->text = fmt::format("ROUTE {}%", best);
    }
    if (text->go().active_self() != shown) {
        text->go().set_active(shown);
    }
}
