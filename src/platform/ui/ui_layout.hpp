#pragma once
// Layout arithmetic shared by the rect transforms and the UI system. Rects here are corners
// (min x, min y, max x, max y) in canvas units, y up, relative to the canvas's lower left.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace hm {

class Canvas;
class GameObject;

namespace ui_layout {

/// A placed rect and the scale its children inherit (the product of the ancestors' scales).
struct Placed {
    glm::vec4 rect{0.0f};
    glm::vec2 scale{1.0f, 1.0f};
    bool operator==(const Placed&) const = default;
};

/// The outermost canvas in this object or its parents, or nullptr.
Canvas* root_canvas(const GameObject& obj);
/// The object's rect below its root canvas (zero when under no canvas).
Placed units_rect(const GameObject& obj);
/// The child's rect within its placed parent: anchors on the parent's rect, offsets scaled by
/// the inherited scale, then the object's own scale about its pivot. Without a RectTransform
/// it is the parent's rect.
Placed child_rect(const GameObject& obj, const Placed& parent);
/// The object's size in its own units, the ones its children are placed in (its rect
/// without the scale it and its parents give it).
glm::vec2 inner_size(const GameObject& obj);
/// Corners in canvas units to x, y, w, h in window pixels, top-left origin.
glm::vec4 to_screen(const glm::vec4& corners, float scale, float screen_height);

} // namespace ui_layout
} // namespace hm
