/*
 * Keeps a rating from 0 to 5 in the preference store and draws it as a row of icons with a
 * caption. Start-up, a choice and the per-frame hover poll all end in show(), which compares
 * against the last drawn state and touches the widgets only on a change.
 */
#include "hud/star_rating.hpp"

#include <algorithm>
#include <string>

#include "art/palette.hpp"
#include "platform/core/engine.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/icons.hpp"
#include "platform/ui/text.hpp"

namespace hud {

void StarRating::on_start()
{
    // A missing key reads as 0, which stands for not rated yet; a stored 9 becomes 5.
    chosen_ = std::clamp(hm::prefs().get_int(kSavedKey, 0), 0, 5);
    show(chosen_, false);
}

void StarRating::choose(int count)
{
    chosen_ = std::clamp(count, 1, 5);
    hm::prefs().set_int(kSavedKey, chosen_);
    show(chosen_, false);
    if (on_rate) {
        on_rate(chosen_);
    }
}

void StarRating::show(int filled, bool hovering)
{
    // shown_ starts at -1, so the first call draws even for 0 stars. The hover flag counts too:
    // pointing at star 3 with 3 chosen changes only the caption.
    if (filled == shown_ && hovering == hovering_) {
        return;
    }
    shown_ = filled;
    hovering_ = hovering;
    for (size_t i = 0; i < icons.size(); ++i) {
        const bool on = static_cast<int>(i) < filled;
        icons[i]->text = hm::icon_text(on ? hm::Icon::Star : hm::Icon::StarOutline);
        icons[i]->color = on ? art::palette::kGold : hm::Color(0.8f, 0.8f, 0.8f, 1.0f);
    }
    if (caption) {
        if (hovering) {
            caption->text = "Give " + std::to_string(filled) + (filled == 1 ? " star" : " stars");
        } else if (chosen_ > 0) {
            caption->text = "You gave " + std::to_string(chosen_) + " of 5 stars. Thank you!";
        } else {
            caption->text = "How do you like the game? Pick the stars";
        }
    }
}

void StarRating::on_update()
{
    int hovered = 0;
    for (size_t i = 0; i < stars.size(); ++i) {
        if (stars[i] && stars[i]->hovered() && stars[i]->interactable) {
            hovered = static_cast<int>(i) + 1;
        }
    }
    show(hovered > 0 ? hovered : chosen_, hovered > 0);
}

} // namespace hud
