#pragma once
// A visible UI element: a colour, and whether it takes pointer hits. The drawn colour is
// color x tint (a button's state look) with the alpha of every CanvasGroup above it.

#include <glm/vec4.hpp>

#include "platform/core/color.hpp"
#include "platform/core/component.hpp"

namespace hm {

class UiDrawList;
class RectTransform;

class Graphic : public Component {
  public:
    /// A Text (set by Text itself): the UI system counts and scales texts without casts.
    bool is_text() const { return is_text_; }
    Color color = Color::white();
    /// Takes pointer hits (and so blocks what lies behind it).
    bool raycast_target = true;
    /// Set by a Selectable that uses this graphic as its target (its state colour).
    Color tint = Color::white();
    /// Window-pixel clip from a mask above it, set by the UI system (w < 0: none).
    glm::vec4 clip{0.0f, 0.0f, -1.0f, -1.0f};
    /// Set by a Selectable that uses this graphic as its target: the keyboard or controller
    /// has it selected (an image then draws its focus ring).
    bool focused = false;
    /// Window pixels per canvas unit, used by emit (set by the UI system while it lays out).
    float scale = 1.0f;

    /// color x tint.
    Color drawn_color() const;
    RectTransform* rect_transform() const;

    /// Adds what this graphic draws for the rect (window pixels, top-left origin) to the list.
    virtual void emit(UiDrawList& list, const glm::vec4& rect, float alpha) const = 0;
    /// True when something emit() draws from (besides the rect, alpha, scale and clip the UI
    /// system hands it) changed since the last call, and on the first call: the UI system
    /// draws a graphic again only then, so a still screen costs a comparison, not a redraw.
    virtual bool take_look_change() = 0;

  protected:
    /// What every graphic draws from.
    struct BaseLook {
        Color color;
        Color tint;
        bool focused = false;
        bool operator==(const BaseLook&) const = default;
    };
    BaseLook base_look() const { return {color, tint, focused}; }

    bool is_text_ = false;
};

} // namespace hm
