#pragma once
// The shadows' quality a frame is drawn with. The player's setting (kShadows) fixes it; left on
// automatic, it starts high on a desktop and low on a phone, and goes down a step (to off at
// last) when the frames of the last two seconds came slower than 40 a second, so a phone that
// cannot afford shadows stops paying for them. It never goes back up by itself within a run:
// a game that stepped up again would stutter every time it tried.

#include "platform/render/render_system.hpp"

namespace frontend {

class ShadowChoice {
  public:
    /// The setting's values, as kShadows keeps them.
    enum Setting { Automatic = 0, Off = 1, Low = 2, High = 3 };

    /// After each frame drawn: the setting as saved, the wall time since the frame before, and
    /// whether this is a phone (touch play, or the browser).
    hm::ShadowQuality update(int setting, double frame_seconds, bool phone);
    hm::ShadowQuality quality() const { return quality_; }

    /// The text the settings button shows for a setting ("SHADOWS: AUTO" ...), and the next one
    /// a press on it chooses.
    static const char* label(int setting);
    static int next(int setting);

  private:
    static constexpr double kWindow = 2.0;   ///< seconds of frames judged together
    static constexpr double kSlowFps = 40.0; ///< below this the quality steps down
    hm::ShadowQuality quality_ = hm::ShadowQuality::High;
    bool automatic_started_ = false;
    double window_seconds_ = 0.0;
    int window_frames_ = 0;
};

} // namespace frontend
