/*
 * Passes a click on to the listeners, or returns false without running them.
 */
#include "platform/ui/button.hpp"

namespace hm {

bool Button::click()
{
    if (!is_interactable()) {
        return false;
    }
    on_click.invoke();
    return true;
}

} // namespace hm
