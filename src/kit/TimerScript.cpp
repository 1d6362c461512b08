#include "kit/TimerScript.hpp"

#include <cmath>

#include <fmt/format.h>

#include "kit/GameplayScript_Handler.hpp"
#include "platform/core/engine.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"

namespace {
constexpr float kOfferAt = 0.5f;       // seconds left when the extra-time offer shows
constexpr float kSpinnerStep = 0.004f; // per frame, whatever the time scale
constexpr float kSpinnerFull = 0.99f;  // past this the offer has lapsed
constexpr float kRedBelow = 10.0f;     // seconds
} // namespace

std::string TimerScript::time_left_text(float seconds)
{
    const auto minutes = static_cast<int>(std::floor(seconds / 60.0f));
    const auto secs = static_cast<int>(std::floor(std::fmod(seconds, 60.0f)));
    return fmt::format("Time Left: {:02}:{:02}", minutes, secs);
}

void TimerScript::on_start()
{
    start_sequence(StartCoundownTimer());
}

hm::Sequence TimerScript::StartCoundownTimer()
{
    if (stopTimer) {
        co_return;
    }
    const uint64_t pass = ++passes_;
    time -= hm::time().delta_time();
    co_await hm::wait_seconds(0.01f);
    if (pass != passes_) {
        // Extra time started a fresh pass while this one waited: one chain counts, not two.
        co_return;
    }
    if (timerText) {
        timerText->text = time_left_text(time);
        if (time < kRedBelow) {
            timerText->color = hm::Color::red(); // stays red, also after extra time
        }
    }
    start_sequence(StartCoundownTimer());
}

void TimerScript::on_late_update()
{
    GameplayScript_Handler* handler = GameplayScript_Handler::gsh.get();
    if (!handler) {
        return;
    }
    if (time <= kOfferAt && !stopTimer) {
        stopTimer = true;
        if (handler->rewardedAd) {
            handler->rewardedAd->set_active(true);
        }
    }
    if (!stopTimer || !handler->spinnerImage) {
        return;
    }
    if (!stopSpinner) {
        handler->spinnerImage->fill_amount += kSpinnerStep;
    }
    if (handler->spinnerImage->fill_amount > kSpinnerFull) {
        handler->levelFail_CompleteStatusEvent(false);
        go().set_active(false); // one failure per time-out: the check and the passes end here
    }
}
