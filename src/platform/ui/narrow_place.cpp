/*
 * Switches an object between two places, writing only when the parent's narrowness changes; edits
 * to the rect in between stay until the next switch.
 */
#include "platform/ui/narrow_place.hpp"

#include "platform/core/game_object.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_layout.hpp"

namespace hm {

void NarrowPlace::fit()
{
    auto* rt = go().get<RectTransform>();
    const GameObject* parent = go().parent();
    if (!rt || !parent) {
        return;
    }
    // Taken once, before the narrow place is ever applied, so that place cannot be recorded as the
    // wide one.
    if (!wide_) {
        wide_ = ui::Place{rt->anchor_min, rt->anchor_max, rt->pivot, rt->anchored_position,
                          rt->size_delta};
    }
    const glm::vec2 size = ui_layout::inner_size(*parent);
    // With taller_than at 1.5, a 1600x2500 parent counts as narrow because 2500 > 2400.
    const bool want =
        size.x < below || (taller_than > 0.0f && size.x > 0.0f && size.y > taller_than * size.x);
    if (want == narrow_now_) {
        return;
    }
    narrow_now_ = want;
    ui::place(go(), want ? narrow : *wide_);
}

NarrowPlace& narrow_place(GameObject& obj, const ui::Place& narrow, float below)
{
    auto& n = obj.add<NarrowPlace>();
    n.narrow = narrow;
    n.below = below;
    return n;
}

} // namespace hm
