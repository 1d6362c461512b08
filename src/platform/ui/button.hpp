#pragma once
// A push button: a click runs its listeners, only while it is active, enabled and
// interactable.

#include "platform/ui/selectable.hpp"

namespace hm {

using ClickEvent = UiEvent<>;

class Button : public Selectable {
  public:
    Button() : Selectable(WidgetKind::Button) {}
    ClickEvent on_click;

    /// What a pointer click does: runs the listeners when active, enabled and interactable.
    /// Returns whether it ran them.
    bool click();

    void pointer_click() override { click(); }
};

} // namespace hm
