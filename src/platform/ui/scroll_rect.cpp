#include "platform/ui/scroll_rect.hpp"

#include <algorithm>

#include <glm/common.hpp>

#include "platform/core/game_object.hpp"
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
    if (!home_) {
        home_ = content->anchored_position;
    }
    content->anchored_position = *home_;
    const glm::vec2 pos = normalized_position();
    const glm::vec4 r = content->rect_in_parent(view);
    const glm::vec2 size{r.z - r.x, r.w - r.y};
    const glm::vec2 overflow = glm::max(size - view, glm::vec2(0.0f));
    if (horizontal && overflow.x > 0.0f) {
        // Left edge from 0 (start) to -overflow (end).
        const float want = -pos.x * overflow.x;
        content->anchored_position.x += want - r.x;
    }
    if (vertical && overflow.y > 0.0f) {
        // Top edge at the viewport's top at 1, content's bottom on the viewport's bottom at 0.
        const float want = view.y + (1.0f - pos.y) * overflow.y;
        content->anchored_position.y += want - r.w;
    }
    // Each bar shows while its axis has something to scroll; a bar under the view's object
    // is laid out after this, so it shows or goes this very frame.
    auto fit_bar = [](Scrollbar* bar, float content_size, float view_size, float over) {
        if (!bar) {
            return;
        }
        if (content_size > 0.0f) {
            bar->size = std::clamp(view_size / content_size, 0.0f, 1.0f);
        }
        if (bar->go().active_self() != (over > 0.0f)) {
            bar->go().set_active(over > 0.0f);
        }
    };
    fit_bar(horizontal_scrollbar, size.x, view.x, horizontal ? overflow.x : 0.0f);
    fit_bar(vertical_scrollbar, size.y, view.y, vertical ? overflow.y : 0.0f);
}

} // namespace hm
