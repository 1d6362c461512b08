#pragma once
// What the UI layer hands the renderer each frame: quads and texts in window pixels (origin at
// the top left), drawn over the 3D scene in the order added.

#include <string>
#include <variant>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/core/color.hpp"

namespace hm {

class Texture;

/// Fill methods of a filled image.
enum UiFillMethod : int {
    kUiFillNone = 0,
    kUiFillHorizontal = 1, ///< origin 0 left, 1 right
    kUiFillVertical = 2,   ///< origin 0 bottom, 1 top
    kUiFillRadial360 = 3,  ///< origin 0 bottom, 1 right, 2 top, 3 left
};

struct UiQuad {
    glm::vec4 rect{0.0f}; ///< x, y, w, h in pixels, origin top left
    Color color = Color::white();
    const Texture* texture = nullptr;     ///< nullptr: plain colour
    glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f}; ///< u0, v0, u1, v1 (v0 at the top)
    int fill_method = kUiFillNone;
    float fill_amount = 1.0f;
    int fill_origin = 0;
    bool fill_clockwise = true;               ///< radial fills
    glm::vec4 clip{0.0f, 0.0f, -1.0f, -1.0f}; ///< x, y, w, h; w < 0: no clip
    /// Pixels. A radius rounds the corners; a softness fades the edge out over that many pixels
    /// on each side of it (a shadow: the quad is drawn that much larger). Unfilled quads only.
    float corner_radius = 0.0f;
    float softness = 0.0f;
    /// Pixels: > 0 draws only a ring of this width inside the edge (a focus ring).
    float outline = 0.0f;
    bool operator==(const UiQuad&) const = default;
};

enum UiAlign : int {
    kUpperLeft = 0,
    kUpperCenter,
    kUpperRight,
    kMiddleLeft,
    kMiddleCenter,
    kMiddleRight,
    kLowerLeft,
    kLowerCenter,
    kLowerRight,
};

struct UiText {
    std::string text;     ///< UTF-8, "\n" breaks lines
    glm::vec4 rect{0.0f}; ///< x, y, w, h in pixels, origin top left
    float size = 14.0f;   ///< pixel height of the font
    Color color = Color::black();
    int align = kUpperLeft; ///< 0..8: upper-left .. lower-right
    bool wrap = true;       ///< breaks lines at spaces to fit the rect's width
    bool bold = false;
    bool icon = false; ///< drawn with the icon font (text holds icon code points)
    glm::vec4 clip{0.0f, 0.0f, -1.0f, -1.0f}; ///< w < 0: no clip
    bool operator==(const UiText&) const = default;
};

class UiDrawList {
  public:
    using Item = std::variant<UiQuad, UiText>;

    void clear() { items_.clear(); }
    void quad(const UiQuad& q) { items_.emplace_back(q); }
    void text(const UiText& t) { items_.emplace_back(t); }
    /// A plain coloured rectangle.
    void rect(glm::vec4 r, Color c)
    {
        UiQuad q;
        q.rect = r;
        q.color = c;
        quad(q);
    }

    const std::vector<Item>& items() const { return items_; }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    size_t quad_count() const;
    size_t text_count() const;
    /// The same items in the same order (the renderer then keeps last frame's geometry).
    bool operator==(const UiDrawList& other) const { return items_ == other.items_; }

  private:
    std::vector<Item> items_;
};

} // namespace hm
