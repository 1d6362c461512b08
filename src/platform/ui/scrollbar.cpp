/*
 * Keeps a 0..1 value and turns it into anchors for the handle, while pointer drags and arrow keys
 * are turned back into a value. Input goes through set_value, which snaps, moves the handle and
 * only then tells listeners, and only when the snapped value differs.
 */
#include "platform/ui/scrollbar.hpp"

#include <algorithm>
#include <cmath>

#include "platform/ui/rect_transform.hpp"

namespace hm {

float Scrollbar::snap(float v) const
{
    // NaN compares false with both bounds, so std::clamp would let it through.
    if (std::isnan(v)) {
        v = 0.0f;
    }
    v = std::clamp(v, 0.0f, 1.0f);
    if (number_of_steps > 1) {
        // Five positions have four gaps, so 0.3 becomes round(1.2) / 4 = 0.25.
        const float steps = static_cast<float>(number_of_steps - 1);
        v = std::round(v * steps) / steps;
    }
    return v;
}

void Scrollbar::set_value_without_notify(float v)
{
    value_ = snap(v);
    update_visuals();
}

void Scrollbar::set_value(float v)
{
    const float before = value_;
    set_value_without_notify(v);
    if (value_ != before) {
        on_value_changed.invoke(value_);
    }
}

void Scrollbar::update_visuals()
{
    if (!handle_rect) {
        return;
    }
    const float s = std::clamp(size, 0.0f, 1.0f);
    // The handle travels only the part of the bar it doesn't cover: value 0.5 with size 0.2 starts
    // at 0.4 and ends at 0.6.
    float start = value_ * (1.0f - s);
    if (reversed(direction)) {
        start = 1.0f - start - s;
    }
    glm::vec2 lo{0.0f, 0.0f};
    glm::vec2 hi{1.0f, 1.0f};
    (horizontal(direction) ? lo.x : lo.y) = start;
    (horizontal(direction) ? hi.x : hi.y) = start + s;
    handle_rect->set_anchors(lo, hi);
}

void Scrollbar::pointer_down(const glm::vec2& px, const glm::vec4& rect)
{
    pointer_drag(px, rect);
}

void Scrollbar::pointer_drag(const glm::vec2& px, const glm::vec4& rect)
{
    if (!is_interactable()) {
        return;
    }
    const float s = std::clamp(size, 0.0f, 1.0f);
    const float t = along_track(direction, px, rect);
    // The handle's centre follows the pointer.
    const float free = 1.0f - s;
    // Inverse of update_visuals: with size 0.2, a pointer at 0.6 gives (0.6 - 0.1) / 0.8 = 0.625.
    // A handle as long as the bar has no travel, so the value is 0 and nothing is divided by zero.
    set_value(free > 0.0f ? (t - s * 0.5f) / free : 0.0f);
}

bool Scrollbar::move(int dx, int dy)
{
    const int steps = steps_along(direction, dx, dy);
    if (steps == 0 || !is_interactable()) {
        return false;
    }
    const float step = number_of_steps > 1 ? 1.0f / static_cast<float>(number_of_steps - 1) : 0.1f;
    set_value(value_ + step * static_cast<float>(steps));
    // Used even when the value was already at its end, so the selection stays on the bar.
    return true;
}

void Scrollbar::on_enable()
{
    update_visuals();
}

} // namespace hm
