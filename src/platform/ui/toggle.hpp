#pragma once
// An on/off switch; its check mark graphic is shown while on.

#include "platform/ui/selectable.hpp"

namespace hm {

class Graphic;

class Toggle : public Selectable {
  public:
    Toggle() : Selectable(WidgetKind::Toggle) {}
    bool is_on = true;
    /// Enabled while on.
    Graphic* graphic = nullptr;
    UiEvent<bool> on_value_changed;

    /// Listeners run when the value changes.
    void set_is_on(bool v);
    void pointer_click() override;

  protected:
    void on_enable() override;
};

} // namespace hm
