/*
 * Resolves anchors, pivot and offsets into rectangles, and turns wanted offsets back into the
 * stored position and size. Rectangles pass between these steps as two corners; the canvas and
 * screen results are a corner with width and height.
 */
#include "platform/ui/rect_transform.hpp"

#include "platform/core/engine.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/ui_layout.hpp"

namespace hm {

void RectTransform::set_offset_min(const glm::vec2& value)
{
    // Size 100, pivot 0.5 and position 0 put the offsets at -50 and 50. Setting the lower one to
    // -30 gives delta 20, size 80 and position 10, so the upper one stays at 50.
    const glm::vec2 delta = value - offset_min();
    size_delta -= delta;
    anchored_position += delta * (glm::vec2(1.0f) - pivot);
}

void RectTransform::set_offset_max(const glm::vec2& value)
{
    const glm::vec2 delta = value - offset_max();
    size_delta += delta;
    anchored_position += delta * pivot;
}

void RectTransform::stretch_to_parent()
{
    anchor_min = {0.0f, 0.0f};
    anchor_max = {1.0f, 1.0f};
    pivot = {0.5f, 0.5f};
    anchored_position = {0.0f, 0.0f};
    size_delta = {0.0f, 0.0f};
}

glm::vec4 RectTransform::rect_in_parent(const glm::vec2& parent_size) const
{
    const glm::vec2 lo = anchor_min * parent_size + offset_min();
    const glm::vec2 hi = anchor_max * parent_size + offset_max();
    return {lo.x, lo.y, hi.x, hi.y};
}

Canvas* RectTransform::canvas() const
{
    return ui_layout::root_canvas(go());
}

glm::vec4 RectTransform::canvas_rect() const
{
    const glm::vec4 r = ui_layout::units_rect(go()).rect;
    return {r.x, r.y, r.z - r.x, r.w - r.y};
}

glm::vec4 RectTransform::screen_rect() const
{
    Canvas* c = canvas();
    if (!c) {
        return glm::vec4(0.0f);
    }
    const Screen& s = engine().screen();
    // The window height is needed to turn y-up units into a top-left origin.
    return ui_layout::to_screen(ui_layout::units_rect(go()).rect, c->scale_factor(),
                                static_cast<float>(s.height));
}

} // namespace hm
