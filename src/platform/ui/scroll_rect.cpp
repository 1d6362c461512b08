#include "platform/ui/scroll_rect.hpp"

#include <algorithm>

#include <glm/common.hpp>

#include "platform/ui/rect_transform.hpp"
#include "platform/ui/scrollbar.hpp"

namespace hm {

glm::vec2 ScrollRect::normalized_position() const
{
    return {horizontal_scrollbar ? horizontal_scrollbar->value() : position_.x,
            vertical_scrollbar ? vertical_scrollbar->value() : position_.y};
}

void ScrollRect::set_normalized_position(glm::vec2 p)
{
    position_ = glm::clamp(p, glm::vec2(0.0f), glm::vec2(1.0f));
    if (horizontal_scrollbar) {
        horizontal_scrollbar->set_value(position_.x);
    }
    if (vertical_scrollbar) {
        vertical_scrollbar->set_value(position_.y);
    }
}

void ScrollRect::place_content(const glm::vec2& view)
{
    if (!content) {
        return;
    }
    const glm::vec2 pos = normalized_position();
    const glm::vec4 r = content->rect_in_parent(view);
    const glm::vec2 size{r.z - r.x, r.w - r.y};
    const glm::vec2 overflow = glm::max(size - view, glm::vec2(0.0f));
    if (horizontal) {
        // Left edge from 0 (start) to -overflow (end).
        const float want = -pos.x * overflow.x;
        content->anchored_position.x += want - r.x;
    }
    if (vertical) {
        // Top edge at the viewport's top at 1, content's bottom on the viewport's bottom at 0.
        const float want = view.y + (1.0f - pos.y) * overflow.y;
        content->anchored_position.y += want - r.w;
    }
    if (horizontal_scrollbar && size.x > 0.0f) {
        horizontal_scrollbar->size = std::clamp(view.x / size.x, 0.0f, 1.0f);
    }
    if (vertical_scrollbar && size.y > 0.0f) {
        vertical_scrollbar->size = std::clamp(view.y / size.y, 0.0f, 1.0f);
    }
}

} // namespace hm
