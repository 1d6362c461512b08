#include "frontend/SoundIcon.hpp"

#include "platform/ui/icons.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"

void SoundIcon::on_late_update()
{
    if (!bar || !icon) {
        return;
    }
    const hm::Icon shown = audible(bar->fill_amount) ? hm::Icon::SoundOn : hm::Icon::SoundOff;
    // Written only on a change, so a steady screen lays nothing out again.
    if (std::string text = hm::icon_text(shown); icon->text != text) {
        icon->text = std::move(text);
    }
}
