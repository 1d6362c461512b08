#pragma once
// What a scroll bar and a slider share: the direction their value grows along the track, where
// a pointer lies along it, and which way the arrow keys move it.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace hm {

enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

constexpr bool horizontal(Direction d)
{
    return d == Direction::LeftToRight || d == Direction::RightToLeft;
}
constexpr bool reversed(Direction d)
{
    return d == Direction::RightToLeft || d == Direction::TopToBottom;
}

/// Where a pointer (window pixels) lies along a track's rectangle, 0 at the start of its
/// direction and 1 at the end; not clamped, so a pointer dragged past an end reads beyond.
inline float along_track(Direction d, const glm::vec2& px, const glm::vec4& rect)
{
    float t = 0.0f;
    if (horizontal(d)) {
        t = rect.z > 0.0f ? (px.x - rect.x) / rect.z : 0.0f;
    } else {
        t = rect.w > 0.0f ? 1.0f - (px.y - rect.y) / rect.w : 0.0f; // window y grows downwards
    }
    return reversed(d) ? 1.0f - t : t;
}

/// How many steps an arrow-key move (dx, dy) makes along the track, signed: 0 when it goes
/// across the track instead.
constexpr int steps_along(Direction d, int dx, int dy)
{
    const int along = horizontal(d) ? dx : dy;
    return reversed(d) ? -along : along;
}

} // namespace hm
