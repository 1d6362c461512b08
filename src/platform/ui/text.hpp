#pragma once
// A text label, measured through the default font (works headless).

#include <string>

#include <glm/vec2.hpp>

#include "platform/ui/graphic.hpp"

namespace hm {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

/// Icon: the text holds icon code points (platform/ui/icons.hpp) drawn with the icon font.
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic, Icon };

class Text : public Graphic {
  public:
    Text()
    {
        raycast_target = false;
        is_text_ = true;
    }
    explicit Text(std::string value) : text(std::move(value))
    {
        raycast_target = false;
        is_text_ = true;
    }

    std::string text;
    /// Canvas units.
    float font_size = 14.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    /// Shrinks the size (down to min_size) until the text fits its rectangle.
    bool best_fit = false;
    float min_size = 6.0f;
    FontStyle style = FontStyle::Normal;
    /// Wraps at the rectangle's width; otherwise lines run over.
    bool wrap = true;

    void set_text(std::string value) { text = std::move(value); }

    /// Width and height of the text on one line at a size, in the same units as the size.
    glm::vec2 measure(float size) const;
    /// The size drawn in a rectangle of this many canvas units (best fit applied).
    float fitted_size(const glm::vec2& rect_size) const;

    /// Gives the remembered look room for the text it holds (or a label's worth), so its
    /// first draw and a label that changes in play take nothing from the heap; called as the
    /// scene is built.
    void make_room();

    void emit(UiDrawList& list, const glm::vec4& rect, float alpha) const override;
    bool take_look_change() override;

  private:
    struct Look {
        BaseLook base;
        std::string text;
        float font_size = 0.0f;
        TextAnchor alignment = TextAnchor::UpperLeft;
        bool best_fit = false;
        float min_size = 0.0f;
        FontStyle style = FontStyle::Normal;
        bool wrap = true;
        bool operator==(const Look&) const = default;
    };
    Look seen_;
    bool seen_once_ = false;
};

} // namespace hm
