#include "platform/ui/ui_layout.hpp"

#include <algorithm>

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

glm::vec4 child_rect(const GameObject& obj, const glm::vec4& parent)
{
    const RectTransform* rt = obj.get<RectTransform>();
    if (!rt) {
        return parent;
    }
    const glm::vec2 psize{parent.z - parent.x, parent.w - parent.y};
    glm::vec4 r = rt->rect_in_parent(psize);
    r += glm::vec4(parent.x, parent.y, parent.x, parent.y);
    const glm::vec3 s = obj.local_scale();
    if (s.x != 1.0f || s.y != 1.0f) {
        const glm::vec2 lo{r.x, r.y};
        const glm::vec2 hi{r.z, r.w};
        const glm::vec2 p = lo + (hi - lo) * rt->pivot;
        const glm::vec2 nlo = p + (lo - p) * glm::vec2(s.x, s.y);
        const glm::vec2 nhi = p + (hi - p) * glm::vec2(s.x, s.y);
        r = {std::min(nlo.x, nhi.x), std::min(nlo.y, nhi.y), std::max(nlo.x, nhi.x),
             std::max(nlo.y, nhi.y)};
    }
    return r;
}

glm::vec4 units_rect(const GameObject& obj)
{
    if (Canvas* c = obj.get<Canvas>(); c && c == root_canvas(obj)) {
        const glm::vec2 size = c->size();
        return {0.0f, 0.0f, size.x, size.y};
    }
    if (!obj.parent()) {
        return glm::vec4(0.0f);
    }
    return child_rect(obj, units_rect(*obj.parent()));
}

glm::vec4 to_screen(const glm::vec4& c, float scale, float screen_height)
{
    return {c.x * scale, screen_height - c.w * scale, (c.z - c.x) * scale, (c.w - c.y) * scale};
}

} // namespace hm::ui_layout
