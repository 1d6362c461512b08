#pragma once
// A second place for a UI object in a narrow parent (a HUD or a screen on a phone held
// upright): where its parent is fewer than `below` units across, or (when `taller_than` is
// set) taller than that many times its width, the object takes `narrow`; elsewhere the place
// it was built with.

#include <optional>

#include "platform/core/component.hpp"
#include "platform/ui/ui_builder.hpp"

namespace hm {

class NarrowPlace : public Component {
  public:
    float below = 1400.0f;
    /// Height over width beyond which the parent counts as narrow too (0: width alone).
    float taller_than = 0.0f;
    ui::Place narrow;

    bool is_narrow() const { return narrow_now_; }

  protected:
    void on_start() override { fit(); }
    /// After every update, so a parent refitted this frame is the one measured.
    void on_late_update() override { fit(); }

  private:
    void fit();
    std::optional<ui::Place> wide_; ///< the place it was built with, taken before the first fit
    bool narrow_now_ = false;
};

/// Gives `obj` the place `narrow` in a parent fewer than `below` units across.
NarrowPlace& narrow_place(GameObject& obj, const ui::Place& narrow, float below = 1400.0f);

} // namespace hm
