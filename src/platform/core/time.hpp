#pragma once
// Game time. Frame time and elapsed time are scaled by the time scale, so a paused game
// (scale 0) holds every wait and every physics step; unscaled time is the engine's own.

#include <cstdint>

namespace hm {

class Time {
  public:
    static constexpr float kFixedStep = 0.02f; ///< the physics step, in scaled seconds

    /// Seconds of scaled time this frame (the fixed step inside a physics step).
    float delta_time() const { return in_step_ ? kFixedStep : delta_; }
    /// Scaled seconds since the engine started, as of this frame.
    double time() const { return time_; }
    float time_scale() const { return scale_; }
    /// Sets the scale; negative values are taken as 0.
    void set_time_scale(float scale) { scale_ = scale > 0.0f ? scale : 0.0f; }
    float unscaled_delta_time() const { return unscaled_delta_; }
    double unscaled_time() const { return unscaled_time_; }
    uint64_t frame_count() const { return frames_; }

  private:
    void begin_frame(float unscaled_dt)
    {
        unscaled_delta_ = unscaled_dt;
        unscaled_time_ += unscaled_dt;
        delta_ = unscaled_dt * scale_;
        time_ += delta_;
        ++frames_;
    }

    float delta_ = 0.0f;
    double time_ = 0.0;
    float scale_ = 1.0f;
    float unscaled_delta_ = 0.0f;
    double unscaled_time_ = 0.0;
    uint64_t frames_ = 0;
    bool in_step_ = false;
    friend class Engine;
};

} // namespace hm
