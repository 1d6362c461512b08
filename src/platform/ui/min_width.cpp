/*
 * Fits a panel by deriving its scale and size afresh from the anchors and the parent's size, so
 * repeated calls do not accumulate.
 */
#include "platform/ui/min_width.hpp"

#include <algorithm>

#include "platform/core/game_object.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/ui_layout.hpp"

namespace hm {

void MinWidth::fit()
{
    auto* rt = go().get<RectTransform>();
    GameObject* parent = go().parent();
    if (!rt || !parent || width <= 0.0f) {
        return;
    }
    // The span its anchors give it in the parent (the offsets are this component's to set).
    const glm::vec2 span = ui_layout::inner_size(*parent) * (rt->anchor_max - rt->anchor_min);
    // For a width of 1920 in a 960x1000 span, k is 0.5 and grow is (960, 1000): the panel is laid
    // out at 1920x2000 and shows at 960x1000.
    const float k = span.x > 0.0f ? std::min(1.0f, span.x / width) : 1.0f;
    const glm::vec2 grow = k < 1.0f ? glm::vec2(width, span.y / k) - span : glm::vec2(0.0f);
    if (rt->pivot != glm::vec2(0.5f) || rt->anchored_position != glm::vec2(0.0f) ||
        rt->size_delta != grow) {
        rt->pivot = {0.5f, 0.5f};
        rt->anchored_position = {0.0f, 0.0f};
        rt->size_delta = grow;
    }
    if (k != scale_ || go().local_scale() != glm::vec3(k, k, 1.0f)) {
        scale_ = k;
        go().set_local_scale({k, k, 1.0f});
    }
}

} // namespace hm
