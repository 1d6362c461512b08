/*
 * Works out whether a widget accepts input and which single state it shows, then writes that
 * state's tint into its graphic. The hover, press and selection flags are independent and set from
 * outside; state() ranks them on each call, so a flag change shows only after the next
 * apply_tint().
 */
#include "platform/ui/selectable.hpp"

#include "platform/core/game_object.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/canvas_group.hpp"
#include "platform/ui/graphic.hpp"

namespace hm {

bool Selectable::is_interactable() const
{
    if (!interactable || !is_live()) {
        return false;
    }
    // Starts at the widget's own object, so a group placed on it counts too.
    for (const GameObject* o = &go(); o; o = o->parent()) {
        if (const CanvasGroup* g = o->get<CanvasGroup>(); g && g->enabled()) {
            if (!g->interactable) {
                return false;
            }
            // Checked after the group's own flag: such a group can still block the widget, but
            // those above it no longer can.
            if (g->ignore_parent_groups) {
                break;
            }
        }
    }
    return true;
}

SelectionState Selectable::state() const
{
    if (!is_interactable()) {
        return SelectionState::Disabled;
    }
    // The order is the priority: a pressed, hovered and selected widget shows as pressed.
    if (pressed_) {
        return SelectionState::Pressed;
    }
    if (hovered_) {
        return SelectionState::Highlighted;
    }
    if (selected_) {
        return SelectionState::Selected;
    }
    return SelectionState::Normal;
}

Graphic* Selectable::resolved_target() const
{
    return target_graphic ? target_graphic : go().get<Graphic>();
}

void Selectable::apply_tint()
{
    Graphic* g = resolved_target();
    if (!g) {
        return;
    }
    // Set apart from the tint, since hovering or pressing hides the Selected colour while the
    // widget still has the selection.
    g->focused = selected_ && is_interactable();
    switch (state()) {
    case SelectionState::Normal:
        g->tint = colors.normal;
        break;
    case SelectionState::Highlighted:
        g->tint = colors.highlighted;
        break;
    case SelectionState::Pressed:
        g->tint = colors.pressed;
        break;
    case SelectionState::Selected:
        g->tint = colors.selected;
        break;
    case SelectionState::Disabled:
        g->tint = colors.disabled;
        break;
    }
}

void Selectable::on_disable()
{
    // Cleared so that a widget enabled again doesn't come back hovered, pressed or selected from
    // before.
    hovered_ = false;
    pressed_ = false;
    selected_ = false;
}

} // namespace hm
