#pragma once
// Short helpers for scene builders: a canvas, panels, texts, buttons, images, sliders and
// scroll bars, placed with simple anchors.
//
//   auto& canvas = ui::canvas(scene, "Canvas");
//   auto& panel = ui::panel(canvas, "Panel", ui::fill(), Color::rgb8(0, 0, 0, 160));
//   ui::text(panel, "Title", "GARAGE", 64, ui::top(0, -80, 800, 100));
//   ui::button(panel, "BtnNext", "NEXT", ui::bottom_right(-160, 100, 240, 90), [] { ... });

#include <functional>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "platform/core/color.hpp"
#include "platform/core/game_object.hpp"
#include "platform/core/scene.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/canvas_group.hpp"
#include "platform/ui/icons.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/scroll_rect.hpp"
#include "platform/ui/scrollbar.hpp"
#include "platform/ui/slider.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/toggle.hpp"

namespace hm::ui {

/// Where a rectangle sits in its parent: anchors, pivot, position from the anchor (y up) and
/// size (added to the anchors' span).
struct Place {
    glm::vec2 anchor_min{0.5f, 0.5f};
    glm::vec2 anchor_max{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 position{0.0f, 0.0f};
    glm::vec2 size{100.0f, 100.0f};
};

/// Fills the parent, inset by `inset` canvas units on every side.
Place fill(float inset = 0.0f);
/// Anchored at one point of the parent (0..1 each way), pivot at the same point.
Place at(glm::vec2 anchor, float x, float y, float w, float h);
Place center(float x, float y, float w, float h);
Place top(float x, float y, float w, float h);
Place bottom(float x, float y, float w, float h);
Place left(float x, float y, float w, float h);
Place right(float x, float y, float w, float h);
Place top_left(float x, float y, float w, float h);
Place top_right(float x, float y, float w, float h);
Place bottom_left(float x, float y, float w, float h);
Place bottom_right(float x, float y, float w, float h);
/// A band across the parent's width at the top (height h, y below the top edge).
Place top_band(float y, float h);
Place bottom_band(float y, float h);

/// Applies a place (adds the RectTransform when missing).
RectTransform& place(GameObject& obj, const Place& p);

/// A screen-space overlay canvas filling the window.
GameObject& canvas(Scene& scene, std::string name, int sorting_order = 0,
                   glm::vec2 reference_resolution = {1920.0f, 1080.0f}, float match = 0.5f);
/// An empty rectangle (with an Image when the colour is not clear).
GameObject& panel(GameObject& parent, std::string name, const Place& p = fill(),
                  Color color = Color::clear());
Text& text(GameObject& parent, std::string name, std::string txt, float size,
           const Place& p = fill(), TextAnchor align = TextAnchor::MiddleCenter,
           Color color = Color::white());
/// A pictogram of the icon font, `size` units high, centred in its place.
Text& icon(GameObject& parent, std::string name, Icon which, float size, const Place& p,
           Color color = Color::white());
Image& image(GameObject& parent, std::string name, const Place& p, Color color = Color::white(),
             std::shared_ptr<Texture> sprite = nullptr);
/// A filled image (horizontal unless told otherwise) showing `amount` of itself.
Image& fill_bar(GameObject& parent, std::string name, const Place& p, Color color, float amount,
                FillMethod method = FillMethod::Horizontal);
/// A button with an Image background and a centred label child "Text".
GameObject& button(GameObject& parent, std::string name, std::string label, const Place& p,
                   std::function<void()> on_click = {}, Color background = Color::rgb8(60, 110, 60),
                   Color label_color = Color::white(), float label_size = 36.0f);
/// A horizontal slider with children "Background", "Fill Area/Fill" and "Handle".
Slider& slider(GameObject& parent, std::string name, const Place& p, float min_value = 0.0f,
               float max_value = 1.0f, float value = 0.0f, Color fill = Color::rgb8(90, 180, 70));
/// A scroll bar with a child "Handle".
Scrollbar& scrollbar(GameObject& parent, std::string name, const Place& p,
                     Direction direction = Direction::BottomToTop, float size = 0.2f);
/// A scrolling view: children "Viewport" (filling the view, clipping) with "Content" (of
/// content_size, from the top-left corner) and "Scrollbar" along the bottom (horizontal) or
/// the right side. Put the items under scroll_rect.content->go().
ScrollRect& scroll_view(GameObject& parent, std::string name, const Place& p,
                        glm::vec2 content_size, bool horizontal = true,
                        Color background = Color::clear());
/// A toggle with a background and a check mark child "Checkmark".
Toggle& toggle(GameObject& parent, std::string name, const Place& p, bool on = true);

} // namespace hm::ui
