#pragma once
// A visible UI element: a colour, and whether it takes pointer hits. The drawn colour is
// color x tint (a button's state look) with the alpha of every CanvasGroup above it.

#include "platform/core/color.hpp"
#include "platform/core/component.hpp"

namespace hm {

class UiDrawList;
class RectTransform;

class Graphic : public Behaviour {
  public:
    Color color = Color::white();
    /// Takes pointer hits (and so blocks what lies behind it).
    bool raycast_target = true;
    /// Set by a Selectable that uses this graphic as its target (its state colour).
    Color tint = Color::white();

    /// color x tint.
    Color drawn_color() const;
    RectTransform* rect_transform() const;

    /// Adds what this graphic draws for the rect (window pixels, top-left origin) to the list.
    virtual void emit(UiDrawList& list, const glm::vec4& rect, float alpha) const = 0;
};

} // namespace hm
