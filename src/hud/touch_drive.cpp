/*
 * Turns pointers held on the pad and brake into a drive override, or, in placing mode, lets them
 * move those two controls. on_update() first pulls the controls back inside their parent when
 * needed, then runs either drag() or fingers_drive(), so placing a control never drives. The
 * override is set anew on each update with a finger on a control and cleared once on release, with
 * overriding_ recording that this component set it. Screen rects are in window pixels with y
 * downwards, while anchored positions are in canvas units with y upwards, so movements are scaled
 * and their y negated in between.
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

// The rect holds x, y, width and height. The right and bottom edges are outside, so a point on the
// border of two touching rects belongs to one of them only.
bool inside(const glm::vec4& r, glm::vec2 p)
{
    return p.x >= r.x && p.y >= r.y && p.x < r.x + r.z && p.y < r.y + r.w;
}

/// True when `o` is `root` or lies under it.
bool within(const hm::GameObject* o, const hm::GameObject* root)
{
    for (; o; o = o->parent()) {
        if (o == root) {
            return true;
        }
    }
    return false;
}

// Loading and saving both build their keys here, so a control's object name is part of the saved
// data: renaming it loses the saved place.
std::string place_key(const hm::GameObject& control, const char* axis)
{
    return hud_place_key(control.name(), axis);
}

/// Window pixels per canvas unit of a control's offsets (its own scale left out).
float pixels_per_unit(const hm::GameObject& control, const glm::vec4& rect)
{
    // A control 150 units wide at own scale 1.5 that covers 450 pixels gives 450 / (150 * 1.5) =
    // 2. When the width or scale can't be divided by, the answer is 1.
    const auto* rt = control.get<hm::RectTransform>();
    const float own = std::fabs(control.local_scale().x);
    if (!rt || rt->size_delta.x <= 0.0f || own <= 0.0f) {
        return 1.0f;
    }
    return rect.z / (rt->size_delta.x * own);
}

} // namespace

std::optional<hm::DriveInput> TouchDrive::drive_from(glm::vec2 pointer, const glm::vec4* pad_rect,
                                                     const glm::vec4* brake_rect, float dead_zone)
{
    // The brake is tested first, so it wins where the two rects overlap.
    if (brake_rect && inside(*brake_rect, pointer)) {
        return hm::DriveInput{0.0f, 0.0f, true};
    }
    if (!pad_rect || !inside(*pad_rect, pointer)) {
        return std::nullopt;
    }
    const glm::vec4& r = *pad_rect;
    const glm::vec2 half{r.z * 0.5f, r.w * 0.5f};
    // Window y grows downwards: up the pad is forward.
    const glm::vec2 rel{(pointer.x - (r.x + half.x)) / half.x,
                        ((r.y + half.y) - pointer.y) / half.y};
    // Rescales what lies beyond the dead zone so the output grows from 0 at its edge instead of
    // jumping. With a dead zone of 0.12, an offset of 0.56 gives (0.56 - 0.12) / 0.88 = 0.5;
    // copysign puts the direction back.
    auto shape = [dead_zone](float v) {
        const float a = std::fabs(v);
        if (a <= dead_zone) {
            return 0.0f;
        }
        return std::copysign(std::min(1.0f, (a - dead_zone) / (1.0f - dead_zone)), v);
    };
    return hm::DriveInput{shape(rel.y), shape(rel.x), false};
}

void TouchDrive::load_places()
{
    for (hm::GameObject* c : {pad, brake}) {
        if (!c) {
            continue;
        }
        auto* rt = c->get<hm::RectTransform>();
        constexpr float kUnset = -1.0e9f;
        const float x = hm::prefs().get_float(place_key(*c, "x"), kUnset);
        const float y = hm::prefs().get_float(place_key(*c, "y"), kUnset);
        // Both axes must be stored and finite; otherwise the control keeps the position it was
        // built with.
        if (rt && x != kUnset && y != kUnset && std::isfinite(x) && std::isfinite(y)) {
            rt->anchored_position = {x, y};
        }
    }
}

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
    // The shift is the smallest move that brings the rect inside. A control larger than the area
    // is aligned by its left or top edge when it sticks out there, since those are tested first.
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
        // A control 20 pixels past the right edge, at 2 pixels per unit, has its anchored x
        // lowered by 10.
        const float ppu = pixels_per_unit(control, *r);
        rt->anchored_position += glm::vec2(shift.x, -shift.y) / ppu;
    }
}

void TouchDrive::drag()
{
    // Used without a null check here and in fingers_drive(): on_update() returns early when there
    // is no UI system.
    auto* ui = hm::UiSystem::current();
    hm::Input& in = hm::input();
    const auto& pointers = in.pointers();
    if (!dragged_) {
        for (const hm::Pointer& p : pointers) {
            if (!in.went_down(p)) {
                continue;
            }
            hm::GameObject* top = ui->raycast(p.position);
            for (hm::GameObject* c : {pad, brake}) {
                // One control is dragged at a time: once dragged_ is set, other pointers going
                // down are ignored until the drop.
                if (c && !dragged_ && within(top, c)) {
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
        // Measured from where the grab began, not from the last frame, so rounding doesn't add up
        // and the control keeps its offset from the pointer.
        const glm::vec2 d = (grabbing->position - grab_pointer_) / pixels_per_unit(*dragged_, *r);
        rt->anchored_position = grab_anchor_ + glm::vec2(d.x, -d.y);
        return;
    }
    // Dropped: saved where it lies.
    hm::prefs().set_float(place_key(*dragged_, "x"), rt->anchored_position.x);
    hm::prefs().set_float(place_key(*dragged_, "y"), rt->anchored_position.y);
    hm::prefs().flush();
    dragged_ = nullptr;
}

std::optional<hm::DriveInput> TouchDrive::fingers_drive()
{
    auto* ui = hm::UiSystem::current();
    hm::Input& in = hm::input();
    std::optional<glm::vec4> pad_rect, brake_rect;
    bool laid_out = false;
    // A finger on the pad steers and drives while another on the brake brakes; of two fingers
    // on the pad the first one down steers.
    std::optional<hm::DriveInput> steering;
    bool braking = false;
    for (const hm::Pointer& p : in.pointers()) {
        if (!p.held) {
            continue;
        }
        // The rects are looked up at the first held pointer and reused for the others, so frames
        // without a touch skip that work. A control hidden in the hierarchy gets no rect and can't
        // drive.
        if (!laid_out) {
            if (pad && pad->active_in_hierarchy()) {
                pad_rect = ui->rect_of(*pad);
            }
            if (brake && brake->active_in_hierarchy()) {
                brake_rect = ui->rect_of(*brake);
            }
            laid_out = true;
        }
        // Only a control the finger actually reaches (not one under a dialog) drives.
        hm::GameObject* top = ui->raycast(p.position);
        const bool on_pad = pad_rect && within(top, pad);
        const bool on_brake = brake_rect && within(top, brake);
        const auto d = drive_from(p.position, on_pad ? &*pad_rect : nullptr,
                                  on_brake ? &*brake_rect : nullptr, dead_zone);
        if (d) {
            in.claim(p.id);
        }
        // Brake and steering are gathered separately, so the order of the pointers doesn't decide
        // whether the brake counts.
        if (d && d->brake) {
            braking = true;
        } else if (d && !steering) {
            steering = d;
        }
    }
    if (!steering && !braking) {
        return std::nullopt;
    }
    // With only the brake held, gas and steering come from a default DriveInput.
    hm::DriveInput out = steering.value_or(hm::DriveInput{});
    out.brake = braking;
    return out;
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
    // checked_window_ starts at 0 by 0, so the first update with a real window size checks saved
    // places too.
    if (placing || window != checked_window_) {
        checked_window_ = window;
        for (hm::GameObject* c : {pad, brake}) {
            // The control being dragged is left to its pointer and is pulled back only after the
            // drop.
            if (c && c != dragged_) {
                keep_on_screen(*c);
            }
        }
    }
    hm::Input& in = hm::input();
    std::optional<hm::DriveInput> d;
    if (placing) {
        drag();
    } else {
        d = fingers_drive();
    }
    if (d) {
        in.set_drive_override(*d);
        overriding_ = true;
    } else if (overriding_) {
        in.clear_drive_override();
        overriding_ = false;
    }
}

void TouchDrive::on_disable()
{
    // No updates run while disabled, so without this the last gas or steering would stay in force.
    // A drag in progress ends without being saved.
    if (overriding_) {
        hm::input().clear_drive_override();
        overriding_ = false;
    }
    dragged_ = nullptr;
}

} // namespace hud
