/*
 * Builds ready-made UI objects in code. The first functions only compute a Place, meaning anchors,
 * pivot, offset and size; place() copies it into an object's RectTransform, and child() creates an
 * object under a parent and places it. The widget functions build on child() and on each other,
 * add the components, link them by pointer and return a reference for further setup. Values are
 * set without notifying, after the fields they depend on.
 */
#include "platform/ui/ui_builder.hpp"

#include <utility>

namespace hm::ui {

// With the anchors at opposite corners, size is a difference from the parent's size: an inset of
// 10 gives -20, making the rectangle 20 units narrower and shorter.
Place fill(float inset)
{
    Place p;
    p.anchor_min = {0.0f, 0.0f};
    p.anchor_max = {1.0f, 1.0f};
    p.size = {-2.0f * inset, -2.0f * inset};
    return p;
}

// The pivot equals the anchor, so at offset 0, 0 the rectangle's own corner, edge or centre lies
// on the same point of the parent. y grows upwards: top_left(10, -20, ...) sits 10 units in and 20
// down from the corner.
Place at(glm::vec2 anchor, float x, float y, float w, float h)
{
    Place p;
    p.anchor_min = anchor;
    p.anchor_max = anchor;
    p.pivot = anchor;
    p.position = {x, y};
    p.size = {w, h};
    return p;
}

Place center(float x, float y, float w, float h)
{
    return at({0.5f, 0.5f}, x, y, w, h);
}
Place top(float x, float y, float w, float h)
{
    return at({0.5f, 1.0f}, x, y, w, h);
}
Place bottom(float x, float y, float w, float h)
{
    return at({0.5f, 0.0f}, x, y, w, h);
}
Place left(float x, float y, float w, float h)
{
    return at({0.0f, 0.5f}, x, y, w, h);
}
Place right(float x, float y, float w, float h)
{
    return at({1.0f, 0.5f}, x, y, w, h);
}
Place top_left(float x, float y, float w, float h)
{
    return at({0.0f, 1.0f}, x, y, w, h);
}
Place top_right(float x, float y, float w, float h)
{
    return at({1.0f, 1.0f}, x, y, w, h);
}
Place bottom_left(float x, float y, float w, float h)
{
    return at({0.0f, 0.0f}, x, y, w, h);
}
Place bottom_right(float x, float y, float w, float h)
{
    return at({1.0f, 0.0f}, x, y, w, h);
}

// Spans the parent's width, so the size's x is 0. Unlike in at(), y is a distance down from the
// top edge and is negated below: 50 puts the band's top 50 units lower.
Place top_band(float y, float h)
{
    Place p;
    p.anchor_min = {0.0f, 1.0f};
    p.anchor_max = {1.0f, 1.0f};
    p.pivot = {0.5f, 1.0f};
    p.position = {0.0f, -y};
    p.size = {0.0f, h};
    return p;
}

// Mirror of top_band: y counts upwards from the bottom edge and keeps its sign.
Place bottom_band(float y, float h)
{
    Place p;
    p.anchor_min = {0.0f, 0.0f};
    p.anchor_max = {1.0f, 0.0f};
    p.pivot = {0.5f, 0.0f};
    p.position = {0.0f, y};
    p.size = {0.0f, h};
    return p;
}

RectTransform& place(GameObject& obj, const Place& p)
{
    // Reuses a RectTransform that is already there, so an object can be placed again; all five
    // fields are overwritten.
    RectTransform* rt = obj.get<RectTransform>();
    if (!rt) {
        rt = &obj.add<RectTransform>();
    }
    rt->anchor_min = p.anchor_min;
    rt->anchor_max = p.anchor_max;
    rt->pivot = p.pivot;
    rt->anchored_position = p.position;
    rt->size_delta = p.size;
    return *rt;
}

namespace {
GameObject& child(GameObject& parent, std::string name, const Place& p)
{
    GameObject& obj = parent.scene().create(std::move(name), &parent);
    // Placed before any component is added, so the widget functions can take the RectTransform as
    // soon as child() returns.
    place(obj, p);
    return obj;
}
} // namespace

GameObject& canvas(Scene& scene, std::string name, int sorting_order,
                   glm::vec2 reference_resolution, float match)
{
    GameObject& obj = scene.create(std::move(name));
    place(obj, fill());
    Canvas& c = obj.add<Canvas>();
    c.sorting_order = sorting_order;
    c.reference_resolution = reference_resolution;
    c.match = match;
    return obj;
}

GameObject& panel(GameObject& parent, std::string name, const Place& p, Color color)
{
    GameObject& obj = child(parent, std::move(name), p);
    // A fully transparent colour adds no Image, leaving a bare container that only groups and
    // positions its children.
    if (color.a > 0.0f) {
        obj.add<Image>(color);
    }
    return obj;
}

Text& text(GameObject& parent, std::string name, std::string txt, float size, const Place& p,
           TextAnchor align, Color color)
{
    GameObject& obj = child(parent, std::move(name), p);
    Text& t = obj.add<Text>(std::move(txt));
    t.font_size = size;
    t.alignment = align;
    t.color = color;
    return t;
}

Text& icon(GameObject& parent, std::string name, Icon which, float size, const Place& p,
           Color color)
{
    Text& t =
        text(parent, std::move(name), icon_text(which), size, p, TextAnchor::MiddleCenter, color);
    // emit() marks an item as an icon by this style alone; without it the code point would be
    // handled as normal text.
    t.style = FontStyle::Icon;
    t.wrap = false;
    return t;
}

Image& image(GameObject& parent, std::string name, const Place& p, Color color,
             std::shared_ptr<Texture> sprite)
{
    GameObject& obj = child(parent, std::move(name), p);
    Image& img = obj.add<Image>(color);
    img.sprite = std::move(sprite);
    return img;
}

Image& fill_bar(GameObject& parent, std::string name, const Place& p, Color color, float amount,
                FillMethod method)
{
    Image& img = image(parent, std::move(name), p, color);
    img.type = ImageType::Filled;
    img.fill_method = method;
    // Stored as given; this function doesn't clamp it.
    img.fill_amount = amount;
    return img;
}

GameObject& button(GameObject& parent, std::string name, std::string label, const Place& p,
                   std::function<void()> on_click, Color background, Color label_color,
                   float label_size)
{
    GameObject& obj = child(parent, std::move(name), p);
    Image& bg = obj.add<Image>(background);
    Button& b = obj.add<Button>();
    b.target_graphic = &bg;
    // Calling an empty std::function throws, so an empty one is never added as a listener.
    if (on_click) {
        b.on_click.add_listener(std::move(on_click));
    }
    // The label is a child that fills the button, while the tint goes to the background, so the
    // label keeps its own colour in every state.
    if (!label.empty()) {
        text(obj, "Text", std::move(label), label_size, fill(), TextAnchor::MiddleCenter,
             label_color);
    }
    return obj;
}

Slider& slider(GameObject& parent, std::string name, const Place& p, float min_value,
               float max_value, float value, Color fill_color)
{
    GameObject& obj = child(parent, std::move(name), p);
    image(obj, "Background", fill(), Color::rgb8(40, 40, 40, 200));
    GameObject& area = panel(obj, "Fill Area", fill());
    Image& f = image(area, "Fill", fill(), fill_color);
    // The handle is half as wide as the slider is high and 8 units taller: a height of 20 gives 10
    // by 28. This needs a fixed height in p, since a stretched one holds only a difference. The
    // anchors given here last until update_visuals() moves them to the value.
    Image& handle = image(
        obj, "Handle",
        Place{{0.0f, 0.0f}, {0.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {p.size.y * 0.5f, 8.0f}},
        Color::white());
    Slider& s = obj.add<Slider>();
    s.target_graphic = &handle;
    s.fill_rect = f.rect_transform();
    s.handle_rect = handle.rect_transform();
    s.min_value = min_value;
    s.max_value = max_value;
    // Must follow the range and both rectangles: under the default range of 0..1 a value of 5
    // would be stored as 1, and without the rectangles nothing would be moved.
    s.set_value_without_notify(value);
    return s;
}

Scrollbar& scrollbar(GameObject& parent, std::string name, const Place& p, Direction direction,
                     float size)
{
    GameObject& obj = child(parent, std::move(name), p);
    obj.add<Image>(Color::rgb8(40, 40, 40, 160));
    Image& handle = image(obj, "Handle", fill(), Color::rgb8(220, 220, 220));
    Scrollbar& s = obj.add<Scrollbar>();
    s.direction = direction;
    s.size = size;
    s.target_graphic = &handle;
    s.handle_rect = handle.rect_transform();
    // The value is 0 already; the call is there to anchor the handle, so it comes after direction,
    // size and handle_rect are set.
    s.set_value_without_notify(0.0f);
    return s;
}

// Builds a view that scrolls along one axis. The content sits inside a clipping viewport, while
// the bar is a child of the outer object, so it is neither clipped by the viewport nor moved with
// the content.
ScrollRect& scroll_view(GameObject& parent, std::string name, const Place& p,
                        glm::vec2 content_size, bool horizontal, Color background)
{
    GameObject& obj = child(parent, std::move(name), p);
    if (background.a > 0.0f) {
        obj.add<Image>(background);
    }
    GameObject& viewport = child(obj, "Viewport", fill());
    viewport.add<RectClip>();
    GameObject& content =
        child(viewport, "Content", at({0.0f, 1.0f}, 0, 0, content_size.x, content_size.y));
    ScrollRect& sr = obj.add<ScrollRect>();
    sr.content = content.get<RectTransform>();
    sr.horizontal = horizontal;
    sr.vertical = !horizontal;
    // The bar is 30 units thick, along the bottom edge for horizontal scrolling or down the right
    // edge for vertical.
    Scrollbar& bar =
        horizontal ? scrollbar(obj, "Scrollbar", bottom_band(0, 30), Direction::LeftToRight)
                   : scrollbar(obj, "Scrollbar",
                               Place{{1.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.5f}, {0, 0}, {30, 0}},
                               Direction::BottomToTop);
    if (horizontal) {
        sr.horizontal_scrollbar = &bar;
    } else {
        sr.vertical_scrollbar = &bar;
        // scrollbar() leaves the value at 0, which is the bottom for a vertical view. The bar
        // overrides the ScrollRect's own position, so it has to be moved to 1 for the view to open
        // at the top.
        bar.set_value_without_notify(1.0f);
    }
    return sr;
}

Toggle& toggle(GameObject& parent, std::string name, const Place& p, bool on)
{
    GameObject& obj = child(parent, std::move(name), p);
    Image& bg = obj.add<Image>(Color::white());
    // The inset is 15% of the width on each side: a toggle 40 wide gets 6. It needs a fixed width
    // in p for the same reason as the slider's handle.
    Image& check = image(obj, "Checkmark", fill(p.size.x * 0.15f), Color::rgb8(40, 120, 40));
    Toggle& t = obj.add<Toggle>();
    t.target_graphic = &bg;
    t.graphic = &check;
    // Written directly instead of through set_is_on(), so the check mark has to be switched by
    // hand on the next line.
    t.is_on = on;
    check.set_enabled(on);
    return t;
}

} // namespace hm::ui
