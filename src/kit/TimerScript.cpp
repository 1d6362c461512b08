#include "kit/TimerScript.hpp"

#include <cmath>

#include <fmt/format.h>

#include "platform/core/checked_cast.hpp"
#include "platform/core/engine.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"

namespace {
constexpr float kOfferAt = 0.5f; // seconds left when the extra-time offer shows
// The spinner fills in real time, so the offer lasts as long at 30 as at 500 frames per second,
// and while paused too: 0.004 per frame at 60 frames per second, about 4.1 s from empty.
constexpr float kSpinnerPerSecond = 0.24f;
constexpr float kSpinnerFull = 0.99f; // past this the offer has lapsed
constexpr float kRedBelow = 10.0f;    // seconds
} // namespace

std::string TimerScript::time_left_text(float seconds)
{
    const auto minutes = hm::floor_to_int(seconds / 60.0f);
    const auto secs = hm::floor_to_int(std::fmod(seconds, 60.0f));
    return fmt::format("Time Left: {:02}:{:02}", minutes, secs);
}

void TimerScript::on_start()
{
    start_sequence(StartCoundownTimer());
}

hm::Sequence TimerScript::StartCoundownTimer()
{
    if (stopTimer) {
        counted_to_.reset();
        co_return;
    }
    const uint64_t pass = ++passes_;
    // A pass can span several frames (a fast screen, a short frame time): it takes off all
    // the time that passed, not one frame's, so the clock keeps pace with the player's.
    const double now = hm::time().time();
    time -= counted_to_ ? static_cast<float>(now - *counted_to_) : hm::time().delta_time();
    counted_to_ = now;
    co_await hm::wait_seconds(0.01f);
    if (pass != passes_) {
        // Extra time started a fresh pass while this one waited: one chain counts, not two.
        co_return;
    }
    if (timerText) {
        timerText->text = time_left_text(time);
        if (time < kRedBelow) {
            timerText->color = kLowTimeColor; // stays red, also after extra time
        }
    }
    start_sequence(StartCoundownTimer());
}

void TimerScript::on_late_update()
{
    if (!links.reportOutcome) {
        return; // no handler runs this level
    }
    if (time <= kOfferAt && !stopTimer) {
        stopTimer = true;
        if (links.rewardedAd) {
            links.rewardedAd->set_active(true);
        }
    }
    if (!stopTimer || !links.spinnerImage) {
        return;
    }
    if (!stopSpinner) {
        links.spinnerImage->fill_amount += kSpinnerPerSecond * hm::time().unscaled_delta_time();
    }
    if (links.spinnerImage->fill_amount > kSpinnerFull) {
        links.reportOutcome(false);
        go().set_active(false); // one failure per time-out: the check and the passes end here
    }
}
