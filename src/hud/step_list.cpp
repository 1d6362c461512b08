#include "hud/step_list.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "art/palette.hpp"
#include "hud/tractor_list.hpp"
#include "missions/BtnsController.hpp"
#include "missions/Manager.hpp"
#include "missions/TransportManager.hpp"
#include "platform/ui/text.hpp"

namespace hud {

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
        const bool reached = !field_marker || !field_marker->active_self();
        return bale_step(reached, counter ? counter->bundlesCollected : 0,
                         counter && counter->flag);
    }
    const int v = active_index(tractors);
    const bool attached = v >= 0 && static_cast<size_t>(v) < implements.size() &&
                          implements[static_cast<size_t>(v)] &&
                          implements[static_cast<size_t>(v)]->active_self();
    const bool at_implement = attach_button && attach_button->active_self();
    const bool lowered = updown && updown->machineDownStatus;
    return field_step(at_implement, attached, lowered, manager && manager->areaCompleted);
}

std::string StepList::line(int i) const
{
    std::string text;
    if (bales) {
        const int left =
            counter ? std::max(0, counter->totalBundles - counter->bundlesCollected) : 0;
        switch (i) {
        case 0:
            text = "Drive to the field: follow the arrow";
            break;
        case 1:
            text = fmt::format("Load every bale: drive into it ({} left)", left);
            break;
        default:
            text = "Deliver them to the storage shed";
            break;
        }
    } else {
        switch (i) {
        case 0:
            text = fmt::format("Drive to the {} (arrow, beacon)", implement_name);
            break;
        case 1:
            text = "Attach it: E or ATTACH";
            break;
        case 2:
            text = "Lower it: F or LOWER";
            break;
        default:
            text = "Work the field: fill the FIELD bar";
            break;
        }
    }
    const char* mark = i < step_ ? "[x] " : i == step_ ? ">  " : "[ ] ";
    return mark + text;
}

void StepList::on_update()
{
    const int now = compute();
    const int left = counter ? counter->totalBundles - counter->bundlesCollected : -1;
    if (now == step_ && left == bales_left_) {
        return;
    }
    step_ = now;
    bales_left_ = left;
    for (size_t i = 0; i < lines.size(); ++i) {
        hm::Text& t = *lines[i];
        const int k = static_cast<int>(i);
        t.text = line(k);
        t.color = k == step_  ? art::palette::kGold
                  : k < step_ ? hm::Color(0.75f, 0.85f, 0.75f, 1.0f)
                              : hm::Color(0.7f, 0.7f, 0.7f, 0.8f);
        t.style = k == step_ ? hm::FontStyle::Bold : hm::FontStyle::Normal;
    }
}

} // namespace hud
