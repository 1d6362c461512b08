/*
 * Holds a number inside a range and maps it to a 0..1 fraction that places the fill and the
 * handle. Drags go from pointer to fraction to value, arrow keys add a step to the value, and both
 * end in set_value, which clamps, moves the visuals and then calls listeners if the value changed.
 */
#include "platform/ui/slider.hpp"

#include <algorithm>
#include <cmath>

#include "platform/ui/rect_transform.hpp"

namespace hm {

float Slider::clamp(float v) const
{
    // The range may be given backwards, while std::clamp needs its lower bound first.
    const float lo = std::min(min_value, max_value);
    const float hi = std::max(min_value, max_value);
    if (std::isnan(v)) {
        v = lo;
    }
    v = std::clamp(v, lo, hi);
    if (whole_numbers) {
        // Rounding can leave the range, so the bounds are pulled in to whole numbers: in 0..2.6,
        // 2.6 rounds to 3 and is brought back to 2.
        v = std::clamp(std::round(v), std::ceil(lo), std::floor(hi));
    }
    return v;
}

float Slider::value() const
{
    // Clamped again on reading because the range fields are public and may have changed since
    // value_ was stored.
    return clamp(value_);
}

void Slider::set_value_without_notify(float v)
{
    value_ = clamp(v);
    update_visuals();
}

void Slider::set_value(float v)
{
    const float before = value();
    set_value_without_notify(v);
    if (value_ != before) {
        on_value_changed.invoke(value_);
    }
}

float Slider::normalized_value() const
{
    const float span = max_value - min_value;
    if (span == 0.0f) {
        return 0.0f;
    }
    // Also works for a backwards range: from 10 to 0, a value of 3 gives -7 / -10 = 0.7.
    return std::clamp((value() - min_value) / span, 0.0f, 1.0f);
}

void Slider::set_normalized_value(float t)
{
    set_value(min_value + (max_value - min_value) * t);
}

void Slider::update_visuals()
{
    const float t = normalized_value();
    const bool h = horizontal(direction);
    const bool rev = reversed(direction);
    if (fill_rect) {
        glm::vec2 lo{0.0f, 0.0f};
        glm::vec2 hi{1.0f, 1.0f};
        float& a = h ? lo.x : lo.y;
        float& b = h ? hi.x : hi.y;
        // The fill stays fixed at the track's start: at 0.3 it covers 0..0.3, or 0.7..1 when
        // reversed.
        if (rev) {
            a = 1.0f - t;
        } else {
            b = t;
        }
        fill_rect->set_anchors(lo, hi);
    }
    if (handle_rect) {
        glm::vec2 lo{0.0f, 0.0f};
        glm::vec2 hi{1.0f, 1.0f};
        // Both anchors meet at one point along the track, so the handle's length there comes from
        // its own size and not from the anchors.
        const float at = rev ? 1.0f - t : t;
        (h ? lo.x : lo.y) = at;
        (h ? hi.x : hi.y) = at;
        handle_rect->set_anchors(lo, hi);
    }
}

void Slider::pointer_down(const glm::vec2& px, const glm::vec4& rect)
{
    pointer_drag(px, rect);
}

void Slider::pointer_drag(const glm::vec2& px, const glm::vec4& rect)
{
    if (!is_interactable()) {
        return;
    }
    set_normalized_value(std::clamp(along_track(direction, px, rect), 0.0f, 1.0f));
}

bool Slider::move(int dx, int dy)
{
    const int steps = steps_along(direction, dx, dy);
    if (steps == 0 || !is_interactable()) {
        return false;
    }
    // A tenth of the range per key press, or one whole number, since a smaller step could round
    // back to where it was.
    const float step = whole_numbers ? 1.0f : (max_value - min_value) * 0.1f;
    set_value(value() + step * static_cast<float>(steps));
    return true;
}

void Slider::on_enable()
{
    update_visuals();
}

} // namespace hm
