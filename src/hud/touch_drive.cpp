/*
 * Turns fingers on the on-screen pad, slider and pedals into a drive input that overrides the
 * other controls, and lets the player drag those controls to new places. The first update restores
 * the saved layout and positions, and controls that hang over the edge are pulled back after that.
 * Each update then either drags a control or reads the fingers, depending on the placing mode. A
 * list of holds ties each finger to its control from frame to frame. The override is set while a
 * finger holds a control and taken back once none does.
 */
#include "hud/touch_drive.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "art/art.hpp"
#include "art/palette.hpp"
#include "hud/tractor_list.hpp"
#include "missions/BtnsController.hpp"
#include "missions/DirectionArrow.hpp"
#include "platform/core/engine.hpp"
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

namespace {

/// True when `o` is `root` or lies under it.
bool within(const hm::GameObject* o, const hm::GameObject* root)
{
    // Starts at the object itself; a null `o` skips the loop and gives false.
    for (; o; o = o->parent()) {
        if (o == root) {
            return true;
        }
    }
    return false;
}

// Saving in drag and reading in load_places both go through here, so the two always use the same
// key.
std::string place_key(const hm::GameObject& control, const char* axis)
{
    return hud_place_key(control.name(), axis);
}

/// Window pixels per canvas unit of a control's offsets (its own scale left out).
float pixels_per_unit(const hm::GameObject& control, const glm::vec4& rect)
{
    // Offsets are not affected by the control's own scale, so it is divided out: 300 pixels for a
    // width of 100 at scale 1.5 make 2 pixels per unit. Without a usable size it falls back to 1,
    // which keeps callers from dividing by zero.
    const auto* rt = control.get<hm::RectTransform>();
    const float own = std::fabs(control.local_scale().x);
    if (!rt || rt->size_delta.x <= 0.0f || own <= 0.0f) {
        return 1.0f;
    }
    return rect.z / (rt->size_delta.x * own);
}

} // namespace

// Input grows from 0 at the edge of the dead zone, so there is no jump on leaving it. With a dead
// zone of 0.1 and full at 0.9, -0.5 gives 0.4 / 0.8, so -0.5.
float TouchDrive::axis(float rel, float dead_zone, float full_at)
{
    const float a = std::fabs(rel);
    // Keeps the span above zero even when full_at lies inside the dead zone.
    const float full = std::max(full_at, dead_zone + 0.01f);
    if (a <= dead_zone) {
        return 0.0f;
    }
    return std::copysign(std::min(1.0f, (a - dead_zone) / (full - dead_zone)), rel);
}

// Measures from the pad's middle in half sizes. A pad at (100, 400) of 200 by 200 touched at (150,
// 450) gives -0.5 across and 0.5 up, before the dead zone is applied.
hm::DriveInput TouchDrive::pad_drive(glm::vec2 pointer, const glm::vec4& r, float dead_zone,
                                     float full_at)
{
    // At least one pixel, so a pad with no size yet does not divide by zero.
    const glm::vec2 half{std::max(r.z * 0.5f, 1.0f), std::max(r.w * 0.5f, 1.0f)};
    // Window y grows downwards: up the pad is forward.
    const glm::vec2 rel{(pointer.x - (r.x + half.x)) / half.x,
                        ((r.y + half.y) - pointer.y) / half.y};
    // Clamped because a finger may slide off the pad while still holding it; beyond the edge it
    // stays at full input.
    return hm::DriveInput{axis(std::clamp(rel.y, -1.0f, 1.0f), dead_zone, full_at),
                          axis(std::clamp(rel.x, -1.0f, 1.0f), dead_zone, full_at), false};
}

// Leaves out controls the level was built without, so callers need no null check. The order
// matters to them: the first match gets the finger.
std::vector<hm::GameObject*> TouchDrive::controls() const
{
    std::vector<hm::GameObject*> out;
    for (hm::GameObject* c : {pad, brake, steer, gas}) {
        if (c) {
            out.push_back(c);
        }
    }
    return out;
}

void TouchDrive::set_layout(Layout layout)
{
    layout_ = layout;
    layout_loaded_ = true;
    // Saved as the enum's number, so renumbering Layout would change what stored choices mean.
    kHudControls.set(static_cast<int>(layout));
    apply_layout();
}

void TouchDrive::apply_layout()
{
    // A level built with the pad alone (no slider or pedal) keeps it whatever was chosen.
    const bool pedals = layout_ == Layout::Pedals && steer && gas;
    if (pad) {
        pad->set_active(!pedals);
    }
    if (steer) {
        steer->set_active(pedals);
    }
    if (gas) {
        gas->set_active(pedals);
    }
    if (reverse_hint) {
        reverse_hint->set_active(pedals);
    }
    // Old holds must not carry over to a changed set of controls. A finger still on the glass has
    // to lift and press again, since only a new press takes a control.
    holds_.clear();
}

void TouchDrive::load_places()
{
    // A stored number other than the pad's means the pedals.
    layout_ = kHudControls.get() == static_cast<int>(Layout::Pad) ? Layout::Pad : Layout::Pedals;
    layout_loaded_ = true;
    apply_layout();
    for (hm::GameObject* c : controls()) {
        if (!c) {
            continue;
        }
        auto* rt = c->get<hm::RectTransform>();
        // Stands for "never saved"; 0 would not do, being a valid place.
        constexpr float kUnset = -1.0e9f;
        const float x = hm::prefs().get_float(place_key(*c, "x"), kUnset);
        const float y = hm::prefs().get_float(place_key(*c, "y"), kUnset);
        // Moves the control only when both axes were saved and are finite, otherwise it stays
        // where the level put it.
        if (rt && x != kUnset && y != kUnset && std::isfinite(x) && std::isfinite(y)) {
            rt->anchored_position = {x, y};
        }
    }
}

// Compares the control with its parent's rectangle in window pixels, then converts the shift to
// canvas units. In an 800 pixel area, a control 100 wide at x 760 ends at 860, so it moves by -60
// pixels, or -30 units at 2 pixels per unit.
void TouchDrive::keep_on_screen(hm::GameObject& control)
{
    auto* ui = hm::UiSystem::current();
    auto* rt = control.get<hm::RectTransform>();
    if (!ui || !rt || !control.parent()) {
        return;
    }
    const auto area = ui->rect_of(*control.parent());
    const auto r = ui->rect_of(control);
    if (!area || !r || area->z <= 0.0f || area->w <= 0.0f) {
        return;
    }
    glm::vec2 shift{0.0f};
    if (r->x < area->x) {
        shift.x = area->x - r->x;
    } else if (r->x + r->z > area->x + area->z) {
        shift.x = (area->x + area->z) - (r->x + r->z);
    }
    if (r->y < area->y) {
        shift.y = area->y - r->y;
    } else if (r->y + r->w > area->y + area->w) {
        shift.y = (area->y + area->w) - (r->y + r->w);
    }
    if (shift != glm::vec2(0.0f)) {
        const float ppu = pixels_per_unit(control, *r);
        // The y shift changes sign because window y grows downwards and the anchored position
        // grows upwards.
        rt->anchored_position += glm::vec2(shift.x, -shift.y) / ppu;
    }
}

// Runs in three stages: a new press picks a control, the held finger moves it, and losing the
// finger saves it. The caller has already checked that the UI system exists.
void TouchDrive::drag()
{
    auto* ui = hm::UiSystem::current();
    hm::Input& in = hm::input();
    const auto& pointers = in.pointers();
    if (!dragged_) {
        for (const hm::Pointer& p : pointers) {
            // Only a fresh press grabs, so a finger that was driving when placing began does not
            // carry a control off.
            if (!in.went_down(p)) {
                continue;
            }
            // Only the topmost object under the finger counts, so a control covered by something
            // else is not picked up.
            hm::GameObject* top = ui->raycast(p.position);
            for (hm::GameObject* c : controls()) {
                if (!dragged_ && c->active_in_hierarchy() && within(top, c)) {
                    dragged_ = c;
                    grab_id_ = p.id;
                    grab_pointer_ = p.position;
                    grab_anchor_ = c->get<hm::RectTransform>()->anchored_position;
                }
            }
        }
    }
    if (!dragged_) {
        return;
    }
    auto* rt = dragged_->get<hm::RectTransform>();
    const auto r = ui->rect_of(*dragged_);
    const auto grabbing = std::find_if(pointers.begin(), pointers.end(),
                                       [&](const hm::Pointer& p) { return p.id == grab_id_; });
    if (r && grabbing != pointers.end() && grabbing->held) {
        // Measured from where the grab began, not from the last frame, so rounding does not build
        // up and the control keeps its offset to the finger. At 2 pixels per unit, 40 pixels right
        // and 20 down move it by (20, -10).
        const glm::vec2 d = (grabbing->position - grab_pointer_) / pixels_per_unit(*dragged_, *r);
        rt->anchored_position = grab_anchor_ + glm::vec2(d.x, -d.y);
        return;
    }
    // Dropped: saved where it lies.
    hm::prefs().set_float(place_key(*dragged_, "x"), rt->anchored_position.x);
    hm::prefs().set_float(place_key(*dragged_, "y"), rt->anchored_position.y);
    // Flushed at once, so the new place does not wait for a later save.
    hm::prefs().flush();
    dragged_ = nullptr;
}

// Drops ended holds, adds new ones, then merges what the held controls say. No value means no
// control is held, which differs from a zero input: a finger resting in the dead zone still
// overrides the drive.
std::optional<hm::DriveInput> TouchDrive::fingers_drive()
{
    auto* ui = hm::UiSystem::current();
    hm::Input& in = hm::input();
    const auto& pointers = in.pointers();
    auto pointer_of = [&pointers](hm::PointerId id) -> const hm::Pointer* {
        for (const hm::Pointer& p : pointers) {
            if (p.id == id) {
                return &p;
            }
        }
        return nullptr;
    };
    // A finger lets go of its control only by lifting (or when the control goes from the
    // screen): sliding off keeps it, so a thumb at full input never drops to nothing.
    std::erase_if(holds_, [&](const Hold& h) {
        const hm::Pointer* p = pointer_of(h.id);
        return !p || !p->held || !h.control->active_in_hierarchy();
    });
    // Runs after the release above, so a control let go in this frame can be taken by another
    // finger at once. A finger that slides onto a control from elsewhere takes nothing.
    for (const hm::Pointer& p : pointers) {
        if (!p.held || !in.went_down(p)) {
            continue;
        }
        const bool holding =
            std::any_of(holds_.begin(), holds_.end(), [&p](const Hold& h) { return h.id == p.id; });
        if (holding) {
            continue;
        }
        // Only a control the finger actually reaches (not one under a dialog), and one finger
        // per control: a second thumb on the slider does not fight the first.
        hm::GameObject* top = ui->raycast(p.position);
        for (hm::GameObject* c : controls()) {
            const bool taken = std::any_of(holds_.begin(), holds_.end(),
                                           [c](const Hold& h) { return h.control == c; });
            if (!taken && c->active_in_hierarchy() && within(top, c)) {
                holds_.push_back({p.id, c});
                // One finger holds one control, even where two overlap.
                break;
            }
        }
    }
    if (holds_.empty()) {
        return std::nullopt;
    }
    hm::DriveInput out;
    bool gas_held = false, reverse_held = false;
    for (const Hold& h : holds_) {
        // Done ahead of the checks below, so a finger is claimed even while its control has no
        // rectangle.
        in.claim(h.id);
        const hm::Pointer* p = pointer_of(h.id);
        const auto r = ui->rect_of(*h.control);
        if (!p || !r || r->z <= 0.0f || r->w <= 0.0f) {
            continue;
        }
        if (h.control == pad) {
            const hm::DriveInput d = pad_drive(p->position, *r, dead_zone, full_at);
            // Copied field by field: taking the whole input would overwrite a brake set by another
            // finger earlier in the loop with the pad's false.
            out.throttle = d.throttle;
            out.steer = d.steer;
        } else if (h.control == steer) {
            const float half = r->z * 0.5f;
            // Only the x position counts, from the slider's middle: a slider 200 wide at x 100
            // touched at x 250 gives 0.5 before the dead zone.
            out.steer = axis(std::clamp((p->position.x - (r->x + half)) / half, -1.0f, 1.0f),
                             dead_zone, full_at);
        } else if (h.control == gas) {
            // Only noted here and settled after the loop, so the result does not depend on which
            // pedal was pressed first.
            gas_held = true;
        } else if (h.control == brake) {
            // With the pedals, BRAKE is the reverse pedal too: the tractor brakes, stops, then
            // backs (as the reverse key drives it); beside the pad it only brakes.
            if (steer && gas && layout_ == Layout::Pedals) {
                reverse_held = true;
            } else {
                out.brake = true;
            }
        }
    }
    if (reverse_held) {
        out.throttle = -1.0f; // the brake wins over the gas
    } else if (gas_held) {
        out.throttle = 1.0f;
    }
    return out;
}

void TouchDrive::show_knob(float steer_value)
{
    if (!steer_knob || !steer) {
        return;
    }
    auto* knob = steer_knob->get<hm::RectTransform>();
    const auto* track = steer->get<hm::RectTransform>();
    if (!knob || !track) {
        return;
    }
    // The knob's edge stops at the track's end: a track of 200 and a knob of 40 leave 80 each way,
    // so steering -0.5 puts it at -40. A knob wider than its track stays in the middle.
    const float travel = std::max(0.0f, (track->size_delta.x - knob->size_delta.x) * 0.5f);
    knob->anchored_position.x = steer_value * travel;
}

void TouchDrive::on_update()
{
    auto* ui = hm::UiSystem::current();
    if (!ui) {
        return;
    }
    // A placed control is pulled back on screen when the window changes size, or while the
    // player moves the controls; each check lays the UI out, so it does not run every frame.
    const glm::ivec2 window{hm::screen().width, hm::screen().height};
    // Comes before the screen check, so places saved in a larger window are pulled back in this
    // same frame.
    if (!layout_loaded_) {
        load_places();
    }
    if (placing || window != checked_window_) {
        checked_window_ = window;
        for (hm::GameObject* c : controls()) {
            // The control under the finger is left alone, or the check would pull against the
            // drag; it gets its turn after the drop.
            if (c != dragged_ && c->active_in_hierarchy()) {
                keep_on_screen(*c);
            }
        }
    }
    hm::Input& in = hm::input();
    std::optional<hm::DriveInput> d;
    if (placing) {
        // Leaves no finger driving while controls are moved; the input then stays empty and the
        // override is cleared below.
        holds_.clear();
        drag();
    } else {
        d = fingers_drive();
    }
    show_knob(d ? d->steer : 0.0f);
    if (d) {
        in.set_drive_override(*d);
        overriding_ = true;
    } else if (overriding_) {
        in.clear_drive_override();
        overriding_ = false;
    }
}

// No update follows to notice the lifted finger, so without this the tractor would keep the last
// input. A drag in progress ends without being saved.
void TouchDrive::on_disable()
{
    holds_.clear();
    if (overriding_) {
        hm::input().clear_drive_override();
        overriding_ = false;
    }
    dragged_ = nullptr;
}

} // namespace hud
