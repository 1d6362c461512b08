/*
 * Adds up the time and distance of a run and feeds them to an overlap counter and a route score,
 * then writes the result when the success dialog opens. Patch reports arrive from outside and wait
 * in a queue until the next frame with time running, where they are stamped with the distance
 * driven by then. That frame starts the route if needed, steps both counters and ends the route
 * once the field is complete. The dialog part comes last in the update, so it shows figures that
 * include the current frame. The counters are sized from the patch list on start, so the list, the
 * patch size and the guide must be set before that.
 */
#include "hud/run_record.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "art/art.hpp"
#include "art/palette.hpp"
#include "hud/field_guide.hpp"
#include "hud/minimap.hpp"
#include "hud/tractor_list.hpp"
#include "missions/BtnsController.hpp"
#include "missions/DirectionArrow.hpp"
#include "missions/Manager.hpp"
#include "platform/core/checked_cast.hpp"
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

// Scans in index order and compares x and z only, so height plays no part. The edges belong to the
// patch: with size 4 and centres at x 0 and 4, a point at x 2 touches both and gets the lower
// index.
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

// Needs a patch size above zero, because bucket_of divides by it.
void OverlapCounter::reset(std::vector<glm::vec3> centres, float patch_size)
{
    centres_ = std::move(centres);
    // Sized from the member, as the parameter has just been moved from. -1 means not worked yet,
    // which a real distance of 0 or more can't be mistaken for.
    worked_at_.assign(centres_.size(), -1.0f);
    patch_size_ = patch_size;
    current_ = -1;
    passes_ = 0;
    overlaps_ = 0;
    buckets_.clear();
    for (size_t i = 0; i < centres_.size(); ++i) {
        const glm::vec3& c = centres_[i];
        buckets_[bucket_key(bucket_of(c.x), bucket_of(c.z))].push_back(static_cast<int>(i));
    }
}

// Floors instead of truncating, so squares keep one width across zero: with size 4, x -1 lies in
// square -1 and x 1 in square 0.
int OverlapCounter::bucket_of(float v) const
{
    return hm::floor_to_int(v / patch_size_);
}

// Looks up the few squares around the point instead of scanning the whole field. With size 4 and x
// 5 the span is 3 to 7, so squares 0 and 1 are searched on that axis.
int OverlapCounter::cell_at(const glm::vec3& point) const
{
    // A patch holding the point has its centre within half a patch of it: in one of the
    // squares that span covers. The lowest index wins, as in patch_at.
    const float half = patch_size_ * 0.5f;
    int found = -1;
    for (int x = bucket_of(point.x - half); x <= bucket_of(point.x + half); ++x) {
        for (int z = bucket_of(point.z - half); z <= bucket_of(point.z + half); ++z) {
            // Uses find because the method is const and an empty square has no entry; indexing the
            // map would add one.
            const auto it = buckets_.find(bucket_key(x, z));
            if (it == buckets_.end()) {
                continue;
            }
            for (int i : it->second) {
                const glm::vec3& c = centres_[static_cast<size_t>(i)];
                // Squares are visited by position, not by patch index, so a later one may hold a
                // lower index. The comparison keeps the result equal to that of patch_at on shared
                // edges.
                if ((found < 0 || i < found) && std::fabs(point.x - c.x) <= half &&
                    std::fabs(point.z - c.z) <= half) {
                    found = i;
                }
            }
        }
    }
    return found;
}

// Keeps the first distance only. If a later report replaced it, ground worked long ago would look
// fresh and its overlap would be missed.
void OverlapCounter::worked(size_t index, float distance)
{
    if (index < worked_at_.size() && worked_at_[index] < 0.0f) {
        worked_at_[index] = distance;
    }
}

// Counts a visit when the centre moves into another patch, not on each frame spent there. An
// unworked patch still adds to the passes, so the percentage is taken over visits, not over
// patches.
void OverlapCounter::step(float distance, bool working, const glm::vec3& implement)
{
    if (!working) {
        // Forgets the patch while the implement is idle, so lowering it again on the same spot
        // begins a new visit.
        current_ = -1;
        return;
    }
    const int cell = cell_at(implement);
    if (cell == current_) {
        return;
    }
    // Stored even when it is -1, so leaving the field and coming back to the same patch counts as
    // another visit.
    current_ = cell;
    if (cell < 0) {
        return;
    }
    ++passes_;
    const float at = worked_at_[static_cast<size_t>(cell)];
    // With the default 4 m, a patch worked at 10 m and entered at 13 m is 3 m old and counts as
    // fresh; entered again at 60 m it is 50 m old and is an overlap.
    if (at >= 0.0f && distance - at > fresh_distance) {
        ++overlaps_;
    }
}

int OverlapCounter::percent() const
{
    if (passes_ <= 0) {
        return 0;
    }
    // The 100.0 keeps the division out of whole numbers: 1 overlap in 14 passes is 7.14, shown as
    // 7.
    return hm::round_to_int(100.0 * overlaps_ / passes_);
}

std::string RunRecord::summary() const
{
    // Fractions of a second are cut off, and minutes run on past 60: 65.9 s reads 1:05 and 3700 s
    // reads 61:40.
    const int minutes = static_cast<int>(seconds) / 60;
    const int secs = static_cast<int>(seconds) % 60;
    std::string s = fmt::format("Time {}:{:02d}   Distance {:.0f} m", minutes, secs, distance);
    if (!patches.empty()) {
        s += fmt::format("   Overlap {}%", overlap.percent());
    }
    return s;
}

std::string RunRecord::route_summary() const
{
    return fmt::format("Route {}% of par {:.0f} m   Passes {} (best {})   Turns {:.0f} m",
                       route.percent(), route.par_m(), route.passes(), route.best_passes(),
                       route.turn_m());
}

void RunRecord::on_start()
{
    std::vector<glm::vec3> centres;
    centres.reserve(patches.size());
    std::vector<glm::vec2> flat;
    flat.reserve(patches.size());
    for (hm::GameObject* p : patches) {
        centres.push_back(p->position());
        flat.emplace_back(p->position().x, p->position().z);
    }
    overlap.reset(std::move(centres), patch_size);
    if (guide) {
        // The field finishes at its 99 % rule, counted as the field counts it.
        const float total = static_cast<float>(patches.size());
        // Rounded up below, so part of a patch asks for a whole one: 250 patches give 247.5, hence
        // 248.
        const float needed = (total / 100.0f) * 99.0f;
        route.reset(std::move(flat), route::reach_across(guide->grid, guide->implement),
                    guide->plan.par_m(), static_cast<int>(guide->plan.passes.size()),
                    static_cast<int>(std::ceil(needed)));
    }
    newly_worked_.clear();
    newly_worked_.reserve(patches.size()); // reports never reach for the heap
}

void RunRecord::patch_worked(size_t index)
{
    // Checked here so that the queue holds only indices that fit the patch list.
    if (index < patches.size()) {
        newly_worked_.push_back(index);
    }
}

void RunRecord::show_picture()
{
    // Cells and patches pair up by index; the shorter list sets the end, and spare cells keep
    // their look.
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

// Without a guide or a started route it blanks the route line and touches neither the saved best
// nor the marks.
void RunRecord::show_route()
{
    if (!guide || !route.started()) {
        if (route_text) {
            route_text->text.clear();
        }
        return;
    }
    if (route_text) {
        route_text->text = route_summary();
    }
    const int score = route.percent();
    // Written only when beaten, so a weaker run leaves the level's best alone.
    if (score > kRouteBest.get(level)) {
        kRouteBest.set(level, score);
    }
    if (!track_marks) {
        return;
    }
    // The track over the picture, thinned evenly to the marks there are.
    const auto& track = route.track();
    const size_t room = track_marks->size();
    // Rounded up so the thinned track fits the marks to its end: 2048 points on 500 marks give a
    // stride of 5 and 410 marks. Rounding down to 4 would need 512 and cut off the finish.
    const size_t stride = track.size() > room ? (track.size() + room - 1) / room : 1;
    size_t m = 0;
    for (size_t i = 0; i < track.size() && m < room; i += stride, ++m) {
        MapMarks::Mark mark = track_marks->mark(m);
        // Scales the offset from the field's centre, then takes off half the mark so its middle
        // lies on the point: 10 m at scale 2 with a mark of 4 gives 18 units from the picture's
        // centre.
        mark.at = picture_centre + (track[i] - field_centre) * picture_scale -
                  glm::vec2(mark.size * 0.5f);
        mark.shown = true;
        track_marks->set(m, mark);
    }
    // Hides marks left over from a longer track shown earlier; those already hidden are not set
    // again.
    for (; m < room; ++m) {
        MapMarks::Mark mark = track_marks->mark(m);
        if (mark.shown) {
            mark.shown = false;
            track_marks->set(m, mark);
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
    const bool running = hm::time().time_scale() > 0.0f;
    if (running) {
        seconds += hm::time().delta_time();
        // The first frame has no earlier position, and measuring from the origin would add a false
        // stretch.
        if (has_last_) {
            const glm::vec2 step{at.x - last_.x, at.z - last_.z};
            distance += glm::length(step);
        }
    }
    // Followed while time stands still too, so a move made then is not added as one long step
    // afterwards.
    last_ = at;
    has_last_ = true;

    if (running && !patches.empty()) {
        if (guide && !newly_worked_.empty()) {
            // Comes before route.step below, which counts nothing until the route has started.
            route.start(distance, {at.x, at.z});
        }
        for (size_t i : newly_worked_) {
            overlap.worked(i, distance);
        }
        newly_worked_.clear();
        hm::GameObject* implement = static_cast<size_t>(index) < implements.size()
                                        ? implements[static_cast<size_t>(index)]
                                        : nullptr;
        const bool attached = implement && implement->active_in_hierarchy();
        // A level without a raise and lower control treats its implement as lowered throughout.
        const bool lowered = !updown || updown->machineDownStatus;
        const glm::vec3 working_at = implement ? implement->position() : at;
        overlap.step(distance, attached && lowered, working_at);
        route.step(distance, {at.x, at.z}, attached && lowered, {working_at.x, working_at.z});
        // Ends the route after this frame's step, so the last metres still count.
        if (field && field->areaCompleted) {
            route.finish();
        }
    }

    if (success_dialog && summary_text) {
        // The flag makes this run once per opening and is set back when the dialog closes. It sits
        // outside the running check, so the dialog is also filled while time is stopped.
        if (success_dialog->active_in_hierarchy() && !reported_) {
            reported_ = true;
            summary_text->text = summary();
            show_picture();
            show_route();
        } else if (!success_dialog->active_in_hierarchy()) {
            reported_ = false;
        }
    }
}

} // namespace hud
