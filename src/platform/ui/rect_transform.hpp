#pragma once
// The rectangle of a UI object inside its parent's rectangle. Units are canvas units (the
// canvas's reference resolution scaled to the window); y points up as in the editor the art
// was laid out in, and screen_rect() converts to window pixels with the origin top left.
//
//   rect min = parent min + anchor_min * parent size + offset_min
//   rect max = parent min + anchor_max * parent size + offset_max
//   offset_min = anchored_position - size_delta * pivot
//   offset_max = anchored_position + size_delta * (1 - pivot)
//
// An object's scale scales its rectangle about its pivot, and its children with it (their
// offsets too). An object without a RectTransform below a canvas fills its parent's rectangle.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/core/component.hpp"

namespace hm {

class Canvas;

class RectTransform : public Component {
  public:
    glm::vec2 anchor_min{0.5f, 0.5f};
    glm::vec2 anchor_max{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchored_position{0.0f, 0.0f};
    glm::vec2 size_delta{100.0f, 100.0f};

    glm::vec2 offset_min() const { return anchored_position - size_delta * pivot; }
    glm::vec2 offset_max() const
    {
        return anchored_position + size_delta * (glm::vec2(1.0f) - pivot);
    }
    /// Moves the lower-left corner, keeping the upper-right one.
    void set_offset_min(const glm::vec2& value);
    /// Moves the upper-right corner, keeping the lower-left one.
    void set_offset_max(const glm::vec2& value);
    void set_anchors(const glm::vec2& min, const glm::vec2& max)
    {
        anchor_min = min;
        anchor_max = max;
    }
    /// Anchors to the parent's corners with zero offsets: fills the parent.
    void stretch_to_parent();

    /// Lower-left and upper-right corner in the parent's rectangle of the given size, relative
    /// to the parent's lower-left corner (canvas units, y up).
    glm::vec4 rect_in_parent(const glm::vec2& parent_size) const;

    /// x, y, w, h in window pixels, origin top left, after canvas scaling and the object's
    /// scale (about the pivot). Zero rect when the object is under no canvas.
    glm::vec4 screen_rect() const;
    /// x, y, w, h in canvas units relative to the canvas's lower-left corner (y up).
    glm::vec4 canvas_rect() const;
    /// The nearest canvas in this object or its parents (the root canvas when nested).
    Canvas* canvas() const;
};

} // namespace hm
