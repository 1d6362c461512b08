/*
 * Works out in each frame which step of the job the player is on and rewrites the HUD lines only
 * when something they show has changed. The step is derived afresh from the state of the game
 * objects, not advanced by events, so it can also go back, as when the implement is raised again.
 * Two plain functions decide the step from flags, and the component gathers those flags and
 * formats the text.
 */
#include "hud/step_list.hpp"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "art/palette.hpp"
#include "hud/tractor_list.hpp"
#include "missions/BtnsController.hpp"
#include "missions/Manager.hpp"
#include "missions/TransportManager.hpp"
#include "platform/core/engine.hpp"
#include "platform/input/input.hpp"
#include "platform/ui/text.hpp"

namespace hud {

namespace {
/// Room for the longest step line with a bale count of several digits.
constexpr size_t kLineRoom = 96;
} // namespace

// The latest stage is tested first, so a finished field stays done even if the implement is then
// raised or detached. Attached but raised gives 2; lowering it gives 3.
int field_step(bool at_implement, bool attached, bool lowered, bool field_done)
{
    if (field_done) {
        return 4;
    }
    if (!attached) {
        return at_implement ? 1 : 0;
    }
    return lowered ? 3 : 2;
}

// A loaded bale proves the field was reached, so (false, 3, false) still gives 1. There is no done
// value: delivery stays the current step.
int bale_step(bool reached_field, int loaded, bool all_loaded)
{
    if (all_loaded) {
        return 2;
    }
    return reached_field || loaded > 0 ? 1 : 0;
}

int StepList::compute() const
{
    if (bales) {
        // With no marker to wait for, the field counts as reached.
        const bool reached = !field_marker || !field_marker->active_self();
        return bale_step(reached, counter ? counter->bundlesCollected : 0,
                         counter && counter->flag);
    }
    const int v = active_index(tractors);
    // Looks at the active tractor's own mount, so changing to a tractor without the implement
    // brings back the earlier steps. The bounds are tested before the lists are indexed.
    const bool attached = v >= 0 && static_cast<size_t>(v) < implements.size() &&
                          implements[static_cast<size_t>(v)] &&
                          implements[static_cast<size_t>(v)]->active_self();
    // The attach button being switched on is what tells that the tractor is at the implement.
    const bool at_implement = attach_button && attach_button->active_self();
    const bool lowered = updown && updown->machineDownStatus;
    return field_step(at_implement, attached, lowered, manager && manager->areaCompleted);
}

std::string StepList::line(int i) const
{
    std::string text;
    write_line(i, text);
    return text;
}

void StepList::write_line(int i, std::string& text) const
{
    // Written in place: the label's buffer, sized once, takes every step's line.
    const char* mark = i < step_ ? "[x] " : i == step_ ? ">  " : "[ ] ";
    // A done field job has step 4, past its last line, so its four lines are ticked.
    text.assign(mark);
    auto out = std::back_inserter(text);
    if (bales) {
        // Held at 0, so collecting 11 of 10 bales would not show -1; without a counter it is 0
        // too.
        const int left =
            counter ? std::max(0, counter->totalBundles - counter->bundlesCollected) : 0;
        switch (i) {
        case 0:
            text.append("Drive to the field: follow the arrow");
            break;
        case 1:
            fmt::format_to(out, "Load every bale: drive into it ({} left)", left);
            break;
        default:
            text.append("Deliver them to the storage shed");
            break;
        }
    } else {
        switch (i) {
        case 0:
            fmt::format_to(out, "Drive to the {} (arrow, beacon)", implement_name);
            break;
        case 1:
            text.append(by_touch_ ? "Attach it: tap ATTACH" : "Attach it: E or ATTACH");
            break;
        case 2:
            text.append(by_touch_ ? "Lower it: tap LOWER" : "Lower it: F or LOWER");
            break;
        default:
            text.append("Work the field: fill the FIELD bar");
            break;
        }
    }
}

void StepList::on_update()
{
    // Never negative, while step_ starts at -1, so the first update always writes the lines.
    const int now = compute();
    const int left = counter ? counter->totalBundles - counter->bundlesCollected : -1;
    const bool by_touch = hm::input().plays_by_touch();
    if (now == step_ && left == bales_left_ && by_touch == by_touch_) {
        return;
    }
    // Stored before the loop, because write_line reads the step and the touch flag from the
    // members.
    by_touch_ = by_touch;
    step_ = now;
    bales_left_ = left;
    for (size_t i = 0; i < lines.size(); ++i) {
        hm::Text& t = *lines[i];
        const int k = static_cast<int>(i);
        if (t.text.capacity() < kLineRoom) {
            t.text.reserve(kLineRoom); // once, on the first update
        }
        write_line(k, t.text);
        t.color = k == step_  ? art::palette::kGold
                  : k < step_ ? hm::Color(0.75f, 0.85f, 0.75f, 1.0f)
                              : hm::Color(0.7f, 0.7f, 0.7f, 0.8f);
        t.style = k == step_ ? hm::FontStyle::Bold : hm::FontStyle::Normal;
    }
}

} // namespace hud
