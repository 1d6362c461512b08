/*
 * Runs the display over a driving level: run figures, minimap, key shortcuts, touch driving and
 * the player's own layout of the controls. Parts that follow a tractor take the first active one
 * in their list, and a patch counts as worked once its collider is off. RunRecord adds up time and
 * distance and feeds OverlapCounter, whose percentage goes into the summary on the success dialog.
 * HudLayout switches TouchDrive between driving and placing, and both keep their settings in the
 * preferences. Placing lasts only while game time stands still and the pause dialog is hidden.
 */
#include "scenes/level_hud.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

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
#include "scenes/art.hpp"
#include "scenes/scene_parts.hpp"

namespace scenes {

namespace {

// The first entry that is active together with its parents; null entries are skipped, and null
// comes back when none is active.
hm::GameObject* active_of(const std::vector<hm::GameObject*>& list)
{
    for (hm::GameObject* o : list) {
        if (o && o->active_in_hierarchy()) {
            return o;
        }
    }
    return nullptr;
}

// Like active_of, but gives the position, so that a parallel list (a tractor's implement) can be
// indexed with it; -1 when none is active.
int active_index(const std::vector<hm::GameObject*>& list)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] && list[i]->active_in_hierarchy()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The switched-off collider is the only mark of a worked patch; a patch without a collider stays
// unworked.
bool worked(const hm::GameObject& patch)
{
    auto* c = patch.get<hm::Collider>();
    return c && !c->enabled();
}

// `r` is corner x, y and size z, w. The far edges are left out, so a rectangle of zero size holds
// no point; drive_from relies on this when it divides by half the size.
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

// The key is built from the object's name, so renaming a control loses the place a player has
// saved for it.
std::string place_key(const hm::GameObject& control, const char* axis)
{
    return fmt::format("hm.hud.{}.{}", control.name(), axis);
}

/// Window pixels per canvas unit of a control's offsets (its own scale left out).
float pixels_per_unit(const hm::GameObject& control, const glm::vec4& rect)
{
    // A control 200 units wide at own scale 1 that covers 300 pixels gives 1.5. Without a usable
    // width or scale it falls back to 1, which keeps the callers' divisions valid.
    const auto* rt = control.get<hm::RectTransform>();
    const float own = std::fabs(control.local_scale().x);
    if (!rt || rt->size_delta.x <= 0.0f || own <= 0.0f) {
        return 1.0f;
    }
    return rect.z / (rt->size_delta.x * own);
}

} // namespace

void HoverAbove::on_late_update()
{
    // Done in the late update, after the frame's ordinary updates; with no active tractor the
    // object stays where it was.
    if (hm::GameObject* t = active_of(tractors)) {
        go().set_position(t->position() + glm::vec3(0.0f, height, 0.0f));
    }
}

void HudKeys::on_update()
{
    hm::Input& in = hm::input();
    if (camera && in.key_down(hm::Key::C)) {
        camera->cycle_mode();
    }
    for (const KeyBinding& b : bindings) {
        if (!in.key_down(b.key)) {
            continue;
        }
        // Several buttons may share a key: the first visible one that accepts the click ends the
        // search, so one press does one thing.
        for (hm::GameObject* o : b.buttons) {
            if (o && o->active_in_hierarchy()) {
                if (auto* button = o->get<hm::Button>(); button && button->click()) {
                    break;
                }
            }
        }
    }
}

// Height is ignored and edges count as inside, so a point on a shared edge goes to the lower
// index: with size 4 and centres at x = 0 and x = 4, x = 2 gives patch 0.
int patch_at(const std::vector<glm::vec3>& centres, float patch_size, const glm::vec3& point)
{
    const float half = patch_size * 0.5f;
    for (size_t i = 0; i < centres.size(); ++i) {
        if (std::fabs(point.x - centres[i].x) <= half &&
            std::fabs(point.z - centres[i].z) <= half) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void OverlapCounter::reset(std::vector<glm::vec3> centres, float patch_size)
{
    centres_ = std::move(centres);
    // -1 stands for "not worked yet"; real entries are distances, which start at 0.
    worked_at_.assign(centres_.size(), -1.0f);
    patch_size_ = patch_size;
    current_ = -1;
    passes_ = 0;
    overlaps_ = 0;
}

// Counts a pass each time the working implement enters a patch, and an overlap when that patch was
// worked well before. `distance` is the run's total so far and must not fall between calls.
void OverlapCounter::step(const std::vector<bool>& worked, float distance, bool working,
                          const glm::vec3& implement)
{
    const size_t n = std::min(worked.size(), worked_at_.size());
    // Stamped before the pass is judged, so a patch finished in this very step has an age of 0 and
    // is no overlap.
    for (size_t i = 0; i < n; ++i) {
        if (worked[i] && worked_at_[i] < 0.0f) {
            worked_at_[i] = distance;
        }
    }
    if (!working) {
        // Forgetting the patch makes lifting and lowering again within it a new pass.
        current_ = -1;
        return;
    }
    const int cell = patch_at(centres_, patch_size_, implement);
    if (cell == current_) {
        return;
    }
    // Also set to -1 off the field, so coming back into the same patch counts again.
    current_ = cell;
    if (cell < 0) {
        return;
    }
    ++passes_;
    const float at = worked_at_[static_cast<size_t>(cell)];
    // With fresh_distance at 10, a patch worked at 50 m and entered at 65 m is an overlap; entered
    // at 58 m it is still fresh, as when the implement wavers over an edge.
    if (at >= 0.0f && distance - at > fresh_distance) {
        ++overlaps_;
    }
}

int OverlapCounter::percent() const
{
    if (passes_ <= 0) {
        return 0;
    }
    // 1 overlap in 8 passes is 12.5, which rounds to 13.
    return static_cast<int>(std::lround(100.0 * overlaps_ / passes_));
}

std::string RunRecord::summary() const
{
    // Fractions of a second are dropped: 125.9 s reads 2:05. The overlap is given only for runs
    // that have patches.
    const int minutes = static_cast<int>(seconds) / 60;
    const int secs = static_cast<int>(seconds) % 60;
    std::string s = fmt::format("Time {}:{:02d}   Distance {:.0f} m", minutes, secs, distance);
    if (!patches.empty()) {
        s += fmt::format("   Overlap {}%", overlap.percent());
    }
    return s;
}

void RunRecord::on_start()
{
    // Patch positions are taken once here, so patches must not be null and are expected to stay
    // put; worked_ gets the same length and order.
    std::vector<glm::vec3> centres;
    centres.reserve(patches.size());
    for (hm::GameObject* p : patches) {
        centres.push_back(p->position());
    }
    overlap.reset(std::move(centres), patch_size);
    worked_.assign(patches.size(), false);
}

void RunRecord::show_picture()
{
    // Cell i shows patch i; whatever the longer list has over is left alone.
    const size_t n = std::min(picture.size(), patches.size());
    for (size_t i = 0; i < n; ++i) {
        hm::Image& cell = *picture[i];
        if (worked(*patches[i])) {
            cell.sprite = art::filled_square();
            cell.color = worked_color;
        } else {
            cell.sprite = art::todo_texture();
            cell.color = todo_color;
        }
    }
}

void RunRecord::on_update()
{
    const int index = active_index(tractors);
    if (index < 0) {
        return;
    }
    hm::GameObject* t = tractors[static_cast<size_t>(index)];
    if (speed_text) {
        if (auto* v = t->get<hm::VehicleController>()) {
            speed_text->text = fmt::format("{:.0f}", std::fabs(v->speed_kmh()));
        }
    }
    const glm::vec3 at = t->position();
    // A time scale of 0 means paused: neither time nor distance grows, though the speed is still
    // written.
    const bool running = hm::time().time_scale() > 0.0f;
    if (running) {
        seconds += hm::time().delta_time();
        if (has_last_) {
            // Only ground distance counts; climbing and bouncing add nothing.
            const glm::vec2 step{at.x - last_.x, at.z - last_.z};
            distance += glm::length(step);
        }
    }
    // Kept up to date during a pause too, so a move made then is not added on resuming. has_last_
    // keeps the first frame from measuring a step from nowhere.
    last_ = at;
    has_last_ = true;

    if (running && !patches.empty()) {
        for (size_t i = 0; i < patches.size(); ++i) {
            worked_[i] = worked(*patches[i]);
        }
        // Implements run parallel to the tractors; a tractor past the end of the list has none and
        // makes no passes.
        hm::GameObject* implement = static_cast<size_t>(index) < implements.size()
                                        ? implements[static_cast<size_t>(index)]
                                        : nullptr;
        const bool attached = implement && implement->active_in_hierarchy();
        // Without an up/down control the implement counts as lowered for as long as it is
        // attached.
        const bool lowered = !updown || updown->machineDownStatus;
        // Comes after the distance is updated, since the patches worked in this frame are stamped
        // with it.
        overlap.step(worked_, distance, attached && lowered,
                     implement ? implement->position() : at);
    }

    if (success_dialog && summary_text) {
        // reported_ lets the summary and picture be written once per showing; hiding the dialog
        // arms it again.
        if (success_dialog->active_in_hierarchy() && !reported_) {
            reported_ = true;
            summary_text->text = summary();
            show_picture();
        } else if (!success_dialog->active_in_hierarchy()) {
            reported_ = false;
        }
    }
}

glm::vec2 Minimap::to_map(const glm::vec3& world) const
{
    // North (+z) up, east (+x) right; the map's origin is its bottom-left corner.
    const glm::vec2 rel = (glm::vec2(world.x, world.z) - world_center) / world_size + 0.5f;
    // On a world 200 wide centred on 0, x = 50 gives 0.75, or 180 on a map 240 wide. Places beyond
    // the world stick to the map's edge.
    return glm::clamp(rel, 0.0f, 1.0f) * map_size;
}

void Minimap::on_update()
{
    if (hm::GameObject* t = active_of(tractors); t && tractor_dot) {
        // Half the dot's size is taken off so that its middle, not its corner, marks the place.
        tractor_dot->anchored_position = to_map(t->position()) - tractor_dot->size_delta * 0.5f;
    }
    if (target_dot && destination_of) {
        if (auto* arrow = destination_of->get<DirectionArrow>(); arrow && arrow->target) {
            target_dot->anchored_position =
                to_map(arrow->target->position()) - target_dot->size_delta * 0.5f;
        }
    }
    // Patches to do are hollow squares, worked ones filled and dim: shape as well as colour.
    // Bales still on the field are hollow squares, loaded ones vanish.
    const size_t n = std::min(patch_dots.size(), patches.size() + bales.size());
    // The dots stand for the patches first, then the bales: with 6 patches, dot 8 is bales[2].
    for (size_t i = 0; i < n; ++i) {
        const bool is_patch = i < patches.size();
        hm::GameObject* o = is_patch ? patches[i] : bales[i - patches.size()];
        const bool todo = is_patch ? !worked(*o) : o->active_self();
        hm::Image& dot = *patch_dots[i];
        const bool shown = is_patch || todo;
        if (dot.go().active_self() != shown) {
            dot.go().set_active(shown);
        }
        if (!shown) {
            continue;
        }
        dot.sprite = todo ? art::hollow_square() : art::filled_square();
        dot.color = todo ? todo_color : done_color;
        if (auto* rt = dot.go().get<hm::RectTransform>()) {
            rt->size_delta = glm::vec2(todo ? dot_size : dot_size * 0.7f);
            rt->anchored_position = to_map(o->position()) - rt->size_delta * 0.5f;
        }
    }
}

// Turns a pointer position into driving input, or nothing when it is on neither control. A null
// rectangle means that control is out of play; where the two overlap, the brake wins.
std::optional<hm::DriveInput> TouchDrive::drive_from(glm::vec2 pointer, const glm::vec4* pad_rect,
                                                     const glm::vec4* brake_rect, float dead_zone)
{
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
    auto shape = [dead_zone](float v) {
        const float a = std::fabs(v);
        if (a <= dead_zone) {
            return 0.0f;
        }
        // The rest of the range is stretched to start from 0 at the dead zone's rim, so there is
        // no jump: with a dead zone of 0.2, 0.6 gives 0.5. The dead zone must be below 1.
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
        // A place is used only when both axes were saved and are finite; otherwise the control
        // keeps the position the scene gave it.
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
    // The shift is in window pixels, with y downwards: a right edge at 1290 in an area ending at
    // 1280 gives -10.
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
        // Anchored positions are in canvas units with y upwards, hence the division and the turned
        // sign. Only the live position changes, not the saved one.
        rt->anchored_position += glm::vec2(shift.x, -shift.y) / ppu;
    }
}

// Moves one control at a time while placing; on_update has already made sure that a UI system
// exists.
void TouchDrive::drag()
{
    auto* ui = hm::UiSystem::current();
    hm::Input& in = hm::input();
    if (!dragged_ && in.pointer_down()) {
        const glm::vec2 p = in.pointer_position();
        hm::GameObject* top = ui->raycast(p);
        for (hm::GameObject* c : {pad, brake}) {
            if (c && within(top, c)) {
                dragged_ = c;
                grab_pointer_ = p;
                grab_anchor_ = c->get<hm::RectTransform>()->anchored_position;
            }
        }
    }
    if (!dragged_) {
        return;
    }
    auto* rt = dragged_->get<hm::RectTransform>();
    const auto r = ui->rect_of(*dragged_);
    if (r && in.pointer_held()) {
        const glm::vec2 d =
            (in.pointer_position() - grab_pointer_) / pixels_per_unit(*dragged_, *r);
        // Measured from where the grab began rather than from the last frame, so rounding does not
        // build up and the control keeps its offset to the pointer.
        rt->anchored_position = grab_anchor_ + glm::vec2(d.x, -d.y);
        return;
    }
    // Dropped: saved where it lies.
    hm::prefs().set_float(place_key(*dragged_, "x"), rt->anchored_position.x);
    hm::prefs().set_float(place_key(*dragged_, "y"), rt->anchored_position.y);
    hm::prefs().flush();
    dragged_ = nullptr;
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
    // The control being dragged is left out, or the pull would fight the pointer; it is brought
    // back after the drop.
    if (placing || window != checked_window_) {
        checked_window_ = window;
        for (hm::GameObject* c : {pad, brake}) {
            if (c && c != dragged_) {
                keep_on_screen(*c);
            }
        }
    }
    hm::Input& in = hm::input();
    std::optional<hm::DriveInput> d;
    // `d` stays empty while placing, so dragging a control does not drive, and an override still
    // in force is cleared below.
    if (placing) {
        drag();
    } else if (in.pointer_held()) {
        // Only a control the pointer actually reaches (not one under a dialog) drives.
        const glm::vec2 p = in.pointer_position();
        hm::GameObject* top = ui->raycast(p);
        std::optional<glm::vec4> pad_rect, brake_rect;
        if (pad && pad->active_in_hierarchy() && within(top, pad)) {
            pad_rect = ui->rect_of(*pad);
        }
        if (brake && brake->active_in_hierarchy() && within(top, brake)) {
            brake_rect = ui->rect_of(*brake);
        }
        d = drive_from(p, pad_rect ? &*pad_rect : nullptr, brake_rect ? &*brake_rect : nullptr,
                       dead_zone);
    }
    if (d) {
        in.set_drive_override(*d);
        // Remembers that the override is this component's own, so it is cleared once on release
        // and not in every idle frame.
        overriding_ = true;
    } else if (overriding_) {
        in.clear_drive_override();
        overriding_ = false;
    }
}

// Without this the last touch input would go on driving after the controls are gone. A drag in
// progress is dropped unsaved.
void TouchDrive::on_disable()
{
    if (overriding_) {
        hm::input().clear_drive_override();
        overriding_ = false;
    }
    dragged_ = nullptr;
}

void HudLayout::set_scale(int index)
{
    // Applied first, because that clamps the index and the clamped value is what gets saved.
    apply_scale(index);
    hm::prefs().set_int("hm.hud.scale", scale_);
}

void HudLayout::apply_scale(int index)
{
    scale_ = std::clamp(index, 0, 2);
    const float k = kScales[static_cast<size_t>(scale_)];
    if (hud) {
        hud->set_local_scale({k, k, 1.0f});
        fit();
    }
    for (size_t i = 0; i < scale_buttons.size(); ++i) {
        if (auto* img = scale_buttons[i] ? scale_buttons[i]->go().get<hm::Image>() : nullptr) {
            img->color = static_cast<int>(i) == scale_ ? palette::kGold : palette::kGrey;
        }
    }
}

// Sizes the HUD so that, once scaled, it still fills the canvas and its edge controls stay at the
// edges.
void HudLayout::fit()
{
    auto* rt = hud ? hud->get<hm::RectTransform>() : nullptr;
    const hm::Canvas* canvas = hud && hud->parent() ? hud->parent()->get<hm::Canvas>() : nullptr;
    if (!rt || !canvas) {
        return;
    }
    const float k = kScales[static_cast<size_t>(scale_)];
    const glm::vec2 size = canvas->size();
    // On a canvas 1920 wide with k = 1.2 the HUD needs 1600, so 160 goes off each side; a k below
    // 1 gives a negative inset, which reaches past the canvas.
    const glm::vec2 inset = (size - size / k) * 0.5f;
    rt->anchor_min = {0.0f, 0.0f};
    rt->anchor_max = {1.0f, 1.0f};
    rt->pivot = {0.5f, 0.5f};
    // Runs every frame, so the offsets are written only when they differ.
    if (rt->offset_min() != inset || rt->offset_max() != -inset) {
        rt->set_offset_min(inset);
        rt->set_offset_max(-inset);
    }
}

// Expects a paused game. The pause dialog has to be hidden here, since on_update takes a visible
// one as the end of placing.
void HudLayout::begin_move()
{
    if (touch) {
        touch->placing = true;
    }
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
    // Uses apply_scale rather than set_scale, so starting a level does not write the preference;
    // index 1 is the default.
    apply_scale(hm::prefs().get_int("hm.hud.scale", 1));
    if (touch) {
        touch->load_places();
    }
}

void HudLayout::on_update()
{
    fit(); // the canvas follows the window

    // The pause key or a resume ends the placing mode.
    const bool paused_again = pause_dialog && pause_dialog->active_self();
    // Unlike end_move this does not open the pause dialog: either it is already showing, or the
    // game is running again.
    if (touch && touch->placing && (paused_again || hm::time().time_scale() > 0.0f)) {
        touch->placing = false;
        if (move_banner) {
            move_banner->set_active(false);
        }
    }
}

} // namespace scenes
