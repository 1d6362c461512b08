#pragma once
// A kit level's countdown: writes "Time Left: MM:SS" every pass, turns red under 10 s, and at
// 0.5 s left shows the extra-time offer and fills its spinner; a full spinner fails the level.

#include <cstdint>
#include <optional>
#include <string>

#include "kit/level_links.hpp"
#include "platform/core/color.hpp"
#include "platform/core/component.hpp"

namespace hm {
class Text;
}

class TimerScript : public hm::Component {
  public:
    hm::Text* timerText = nullptr;
    /// Seconds left.
    float time = 1200.0f;
    bool stopTimer = false;
    bool stopSpinner = false;
    /// Given by the handler running the level as it spawns it.
    LevelLinks links;

    /// One countdown pass: takes off the scaled time that passed since the previous pass of
    /// its chain (a chain's first pass: this frame's time), waits 0.01 s, writes the text and
    /// starts the next pass. Ends at once while stopTimer is set.
    hm::Sequence StartCoundownTimer();

    /// The text's colour under 10 s: a light red, readable on the time bar's dark slate (and
    /// under the shade of the offer) where a pure red sank into it.
    static constexpr hm::Color kLowTimeColor = hm::Color::rgb8(255, 112, 100);

    /// "Time Left: " with two-digit minutes and seconds: 125.3 gives "Time Left: 02:05".
    static std::string time_left_text(float seconds);

  protected:
    void on_start() override;
    void on_late_update() override;

  private:
    uint64_t passes_ = 0; ///< passes started; only the latest one goes on
    /// Scaled clock at the last pass's subtraction; unset once a chain has ended, so the time
    /// the offer stood (the clock stopped) is never taken off.
    std::optional<double> counted_to_;
};
