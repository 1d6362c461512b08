/*
 * Rates a run when the success dialog opens. Updates watch the dialog: the first one that finds it
 * open turns the recorded time into stars, keeps the level's best and fills the row and caption.
 * Closing the dialog readies the next report.
 */
#include "hud/result_stars.hpp"

#include <cmath>

#include <fmt/format.h>

#include "frontend/StarRow.hpp"
#include "hud/run_record.hpp"
#include "platform/core/checked_cast.hpp"
#include "platform/core/game_object.hpp"
#include "platform/ui/text.hpp"
#include "progress/stars.hpp"

namespace hud {

namespace {
std::string clock_text(float seconds)
{
    // Rounding before the split carries into the minutes: 119.6 seconds becomes 120 and reads
    // 2:00, not 1:60.
    const int s = hm::round_to_int(seconds);
    return fmt::format("{}:{:02d}", s / 60, s % 60);
}
} // namespace

std::string ResultStars::caption_for(float par_seconds, int best)
{
    return fmt::format("Par {} for three stars, {} for two   Best: {} {}", clock_text(par_seconds),
                       clock_text(1.5f * par_seconds), best, best == 1 ? "star" : "stars");
}

void ResultStars::on_update()
{
    if (!success_dialog || !record) {
        return;
    }
    if (!success_dialog->active_in_hierarchy()) {
        reported_ = false;
        return;
    }
    if (reported_) {
        return;
    }
    reported_ = true;
    earned_ = stars::for_time(record->seconds, par_seconds);
    best_ = stars::keep_campaign_best(level, earned_);
    if (row) {
        row->show(earned_);
    }
    if (caption) {
        caption->text = caption_for(par_seconds, best_);
    }
}

} // namespace hud
