/*
 * Turns anchors, offsets and scales into corner rects by following the parent chain. units_rect
 * climbs to the root canvas, whose rect starts at the origin with scale 1, and applies child_rect
 * once per level on the way back. No state is kept between calls.
 */
#include "platform/ui/ui_layout.hpp"

#include <algorithm>

#include <glm/common.hpp>

#include "platform/core/game_object.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/rect_transform.hpp"

namespace hm::ui_layout {

Canvas* root_canvas(const GameObject& obj)
{
    Canvas* found = nullptr;
    for (const GameObject* o = &obj; o; o = o->parent()) {
        if (Canvas* c = o->get<Canvas>()) {
            found = c;
        }
    }
    return found;
}

Placed child_rect(const GameObject& obj, const Placed& parent)
{
    const RectTransform* rt = obj.get<RectTransform>();
    if (!rt) {
        return parent;
    }
    const glm::vec4& p = parent.rect;
    const glm::vec2 pmin{p.x, p.y};
    const glm::vec2 psize{p.z - p.x, p.w - p.y};
    glm::vec2 lo = pmin + rt->anchor_min * psize + rt->offset_min() * parent.scale;
    glm::vec2 hi = pmin + rt->anchor_max * psize + rt->offset_max() * parent.scale;
    const glm::vec3 s3 = obj.local_scale();
    const glm::vec2 s{s3.x, s3.y};
    if (s.x != 1.0f || s.y != 1.0f) {
        // Scaling moves both corners about the pivot: corners 0 and 100, pivot 0.5 and scale 2
        // give -50 and 150. A negative scale swaps them, hence the min and max after it.
        const glm::vec2 pivot = lo + (hi - lo) * rt->pivot;
        const glm::vec2 a = pivot + (lo - pivot) * s;
        const glm::vec2 b = pivot + (hi - pivot) * s;
        lo = glm::min(a, b);
        hi = glm::max(a, b);
    }
    return {{lo.x, lo.y, hi.x, hi.y}, parent.scale * glm::abs(s)};
}

Placed units_rect(const GameObject& obj)
{
    if (Canvas* c = obj.get<Canvas>(); c && c == root_canvas(obj)) {
        const glm::vec2 size = c->size();
        return {{0.0f, 0.0f, size.x, size.y}, {1.0f, 1.0f}};
    }
    if (!obj.parent()) {
        return {};
    }
    return child_rect(obj, units_rect(*obj.parent()));
}

glm::vec2 inner_size(const GameObject& obj)
{
    const Placed p = units_rect(obj);
    // The floor keeps the division finite for an object scaled to zero.
    const glm::vec2 s = glm::max(p.scale, glm::vec2(1e-6f));
    return glm::vec2(p.rect.z - p.rect.x, p.rect.w - p.rect.y) / s;
}

glm::vec4 to_screen(const glm::vec4& c, float scale, float screen_height)
{
    // With scale 1 and height 1080, corners (10, 20, 110, 70) become x 10, y 1010, w 100, h 50.
    return {c.x * scale, screen_height - c.w * scale, (c.z - c.x) * scale, (c.w - c.y) * scale};
}

} // namespace hm::ui_layout
