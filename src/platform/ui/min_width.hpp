#pragma once
// A panel laid out for at least a given width (a row of buttons, a card, a screen composed
// across a landscape window). In a narrower place, a phone held upright, it keeps that width
// and is scaled down as a whole to fit, its height grown by the same factor so it still fills
// its place: the layout holds, and everything else on the canvas keeps its full size.

#include "platform/core/component.hpp"

namespace hm {

class MinWidth : public Component {
  public:
    /// Canvas units across the panel needs; at or below its place's width it is left as is.
    float width = 1920.0f;

    /// The scale it shows at now (1 when it fits).
    float scale() const { return scale_; }

  protected:
    void on_start() override { fit(); }
    /// After every update, so anchors set this frame (the safe area's) are the ones it fits.
    void on_late_update() override { fit(); }

  private:
    void fit();
    float scale_ = 1.0f;
};

} // namespace hm
