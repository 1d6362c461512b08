#pragma once
// A scrolling view: a content rectangle larger than its viewport, moved by scroll bars (or
// by its own normalised position), and a mask that clips children to their rectangle.
// Content that fits its viewport on an axis stays where its own place puts it on that axis,
// and that axis's scroll bar is hidden: a bar with nothing to scroll only looks broken.

#include <optional>

#include <glm/vec2.hpp>

#include "platform/core/component.hpp"

namespace hm {

class RectTransform;
class Scrollbar;

class ScrollRect : public Component {
  public:
    /// What scrolls; its size is the scrolled extent.
    RectTransform* content = nullptr;
    bool horizontal = true;
    bool vertical = true;
    /// Drive the position when set: 0 is the left end, 1 the right end.
    Scrollbar* horizontal_scrollbar = nullptr;
    /// 1 is the top, 0 the bottom (as the editor's scroll views do).
    Scrollbar* vertical_scrollbar = nullptr;

    /// x 0..1 (left to right), y 0..1 (bottom to top).
    glm::vec2 normalized_position() const;
    void set_normalized_position(glm::vec2 p);

    /// Places the content for a viewport of this size (canvas units); the UI system calls it
    /// before it lays out the children.
    void place_content(const glm::vec2& viewport_size);

  private:
    glm::vec2 position_{0.0f, 1.0f};
    /// The content's own anchored position, taken at its first placing: scrolling offsets
    /// from it, and a content that fits goes back to it.
    std::optional<glm::vec2> home_;
};

/// Clips every graphic below it to its own rectangle; hits outside it miss those children.
class RectClip : public Component {};

} // namespace hm
