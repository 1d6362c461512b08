/*
 * Flips an on/off value on a click, keeps the check mark in step with it, and tells listeners
 * about real changes only.
 */
#include "platform/ui/toggle.hpp"

#include "platform/ui/graphic.hpp"

namespace hm {

void Toggle::set_is_on(bool v)
{
    // Done before the early return, so setting the same value still corrects a check mark that is
    // out of step.
    if (graphic && graphic->enabled() != v) {
        graphic->set_enabled(v);
    }
    if (is_on == v) {
        return;
    }
    is_on = v;
    on_value_changed.invoke(v);
}

void Toggle::pointer_click()
{
    if (is_interactable()) {
        set_is_on(!is_on);
    }
}

void Toggle::on_enable()
{
    if (graphic && graphic->enabled() != is_on) {
        graphic->set_enabled(is_on);
    }
}

} // namespace hm
