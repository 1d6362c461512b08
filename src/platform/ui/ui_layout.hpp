#pragma once
// Layout arithmetic shared by the rect transforms and the UI system. Rects here are corners
// (min x, min y, max x, max y) in canvas units, y up, relative to the canvas's lower left.

#include <glm/vec4.hpp>

namespace hm {

class Canvas;
class GameObject;

namespace ui_layout {

/// The outermost canvas in this object or its parents, or nullptr.
Canvas* root_canvas(const GameObject& obj);
/// The object's rect below its root canvas (zero when under no canvas).
glm::vec4 units_rect(const GameObject& obj);
/// The child's rect within a parent rect: its RectTransform, scaled about its pivot by the
/// object's scale; without a RectTransform it is the parent rect.
glm::vec4 child_rect(const GameObject& obj, const glm::vec4& parent);
/// Corners in canvas units to x, y, w, h in window pixels, top-left origin.
glm::vec4 to_screen(const glm::vec4& corners, float scale, float screen_height);

} // namespace ui_layout
} // namespace hm
