/*
 * Sizes the HUD panel and runs the mode in which the controls can be dragged. A size index is
 * turned into a factor that depends on whether the game is played by touch; the panel is scaled by
 * it and its rectangle refitted, so it still fills the safe area. The refit repeats every update
 * to follow the window. The placing mode lasts only while the game is paused with the pause dialog
 * hidden, and the update ends it as soon as either changes.
 */
#include "hud/hud_layout.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "art/art.hpp"
#include "art/palette.hpp"
#include "hud/tractor_list.hpp"
#include "missions/BtnsController.hpp"
#include "missions/DirectionArrow.hpp"
#include "platform/core/engine.hpp"
#include "platform/input/input.hpp"
#include "platform/physics/chase_camera.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/vehicle.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui_system.hpp"
#include "progress/keys.hpp"

namespace hud {

void HudLayout::set_scale(int index)
{
    apply_scale(index);
    kHudScale.set(scale_);
}

float HudLayout::scale_of(int index)
{
    // An out-of-range index takes the nearest size: 5 becomes 2, which is 1.25, or 1.2 by touch.
    const auto i = static_cast<size_t>(std::clamp(index, 0, 2));
    return hm::input().plays_by_touch() ? kTouchScales[i] : kScales[i];
}

void HudLayout::apply_scale(int index)
{
    scale_ = std::clamp(index, 0, 2);
    // Remembered so that on_update can tell when the kind of input changes.
    by_touch_ = hm::input().plays_by_touch();
    const float k = scale_of(scale_);
    if (hud) {
        hud->set_local_scale({k, k, 1.0f});
        fit();
    }
    for (size_t i = 0; i < scale_buttons.size(); ++i) {
        if (auto* img = scale_buttons[i] ? scale_buttons[i]->go().get<hm::Image>() : nullptr) {
            img->color = static_cast<int>(i) == scale_ ? art::palette::kGold : art::palette::kGrey;
        }
    }
}

void HudLayout::set_controls(int index)
{
    if (touch) {
        touch->set_layout(index == 1 ? TouchDrive::Layout::Pad : TouchDrive::Layout::Pedals);
    }
    // The highlight is read back from the touch controls rather than from index, so it shows the
    // layout in force.
    show_controls_choice();
}

void HudLayout::show_controls_choice()
{
    const int chosen = touch ? static_cast<int>(touch->layout()) : 0;
    for (size_t i = 0; i < control_buttons.size(); ++i) {
        if (auto* img = control_buttons[i] ? control_buttons[i]->go().get<hm::Image>() : nullptr) {
            img->color = static_cast<int>(i) == chosen ? art::palette::kGold : art::palette::kGrey;
        }
    }
}

void HudLayout::fit()
{
    auto* rt = hud ? hud->get<hm::RectTransform>() : nullptr;
    const hm::Canvas* canvas = hud && hud->parent() ? hud->parent()->get<hm::Canvas>() : nullptr;
    if (!rt || !canvas) {
        return;
    }
    // Inside the screen's safe area, so no control sits under a phone's camera cut-out.
    const hm::Screen& screen = hm::screen();
    glm::vec2 lo{0.0f}, hi{1.0f};
    if (screen.width > 0 && screen.height > 0) {
        const glm::vec2 window{static_cast<float>(screen.width), static_cast<float>(screen.height)};
        const glm::vec4& safe = screen.safe_area;
        lo = glm::clamp(glm::vec2(safe.x, safe.y) / window, 0.0f, 1.0f);
        // The lower bound is lo, so a bad safe area can shrink the rectangle to nothing but not
        // turn it inside out.
        hi = glm::clamp(glm::vec2(safe.x + safe.z, safe.y + safe.w) / window, lo, glm::vec2(1.0f));
    }
    const float k = scale_of(scale_);
    const glm::vec2 size = canvas->size() * (hi - lo);
    // Half the difference on each side, about a centred pivot. For a width of 1000 at scale 0.8
    // the inset is -125: the panel becomes 1250 wide and is drawn 1000 wide. At 1.25 the inset is
    // 100.
    const glm::vec2 inset = (size - size / k) * 0.5f;
    if (rt->anchor_min != lo || rt->anchor_max != hi) {
        rt->anchor_min = lo;
        rt->anchor_max = hi;
    }
    rt->pivot = {0.5f, 0.5f};
    if (rt->offset_min() != inset || rt->offset_max() != -inset) {
        rt->set_offset_min(inset);
        rt->set_offset_max(-inset);
    }
}

void HudLayout::begin_move()
{
    if (touch) {
        touch->placing = true;
    }
    // The dialog must be hidden here, since on_update ends the placing mode whenever it finds the
    // dialog active.
    if (pause_dialog) {
        pause_dialog->set_active(false);
    }
    if (move_banner) {
        move_banner->set_active(true);
    }
}

void HudLayout::end_move()
{
    if (touch) {
        touch->placing = false;
    }
    if (move_banner) {
        move_banner->set_active(false);
    }
    if (pause_dialog) {
        pause_dialog->set_active(true);
    }
}

void HudLayout::on_start()
{
    // Applied without saving, so starting a level does not write the preference back.
    apply_scale(kHudScale.get());
    if (touch) {
        touch->load_places();
    }
    show_controls_choice();
}

void HudLayout::on_update()
{
    // The first finger makes this a touch screen: its sizes take over.
    if (by_touch_ != hm::input().plays_by_touch()) {
        // The chosen index stays and only the table changes: small goes from 0.8 to 1.0.
        apply_scale(scale_);
    }
    fit(); // the canvas follows the window

    // The pause key or a resume ends the placing mode.
    const bool paused_again = pause_dialog && pause_dialog->active_self();
    // Unlike end_move, this leaves the dialog alone: it is either already up or the game is
    // running again.
    if (touch && touch->placing && (paused_again || hm::time().time_scale() > 0.0f)) {
        touch->placing = false;
        if (move_banner) {
            move_banner->set_active(false);
        }
    }
}

} // namespace hud
