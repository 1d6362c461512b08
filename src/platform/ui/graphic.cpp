/*
 * Colour and rectangle lookups that graphics share when they are drawn.
 */
#include "platform/ui/graphic.hpp"

#include "platform/core/game_object.hpp"
#include "platform/ui/rect_transform.hpp"

namespace hm {

Color Graphic::drawn_color() const
{
    // Group alpha is not included; emit() receives it separately.
    return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
}

RectTransform* Graphic::rect_transform() const
{
    return go().get<RectTransform>();
}

} // namespace hm
