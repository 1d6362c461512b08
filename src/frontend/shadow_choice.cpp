#include "frontend/shadow_choice.hpp"

namespace frontend {

hm::ShadowQuality ShadowChoice::update(int setting, double frame_seconds, bool phone)
{
    switch (setting) {
    case Off:
        quality_ = hm::ShadowQuality::Off;
        automatic_started_ = false;
        return quality_;
    case Low:
        quality_ = hm::ShadowQuality::Low;
        automatic_started_ = false;
        return quality_;
    case High:
        quality_ = hm::ShadowQuality::High;
        automatic_started_ = false;
        return quality_;
    default:
        break;
    }
    if (!automatic_started_) {
        // Chosen again from the top whenever the player goes back to automatic.
        automatic_started_ = true;
        quality_ = phone ? hm::ShadowQuality::Low : hm::ShadowQuality::High;
        window_seconds_ = 0.0;
        window_frames_ = 0;
        return quality_;
    }
    // A frame longer than a second is a pause (a load, the window hidden), not a slow GPU.
    if (frame_seconds <= 0.0 || frame_seconds > 1.0) {
        return quality_;
    }
    window_seconds_ += frame_seconds;
    ++window_frames_;
    if (window_seconds_ >= kWindow) {
        const double fps = static_cast<double>(window_frames_) / window_seconds_;
        if (fps < kSlowFps && quality_ != hm::ShadowQuality::Off) {
            quality_ = quality_ == hm::ShadowQuality::High ? hm::ShadowQuality::Low
                                                           : hm::ShadowQuality::Off;
        }
        window_seconds_ = 0.0;
        window_frames_ = 0;
    }
    return quality_;
}

const char* ShadowChoice::label(int setting)
{
    switch (setting) {
    case Off:
        return "SHADOWS: OFF";
    case Low:
        return "SHADOWS: LOW";
    case High:
        return "SHADOWS: HIGH";
    default:
        return "SHADOWS: AUTO";
    }
}

int ShadowChoice::next(int setting)
{
    // AUTO, HIGH, LOW, OFF, AUTO...; anything unknown counts as automatic.
    switch (setting) {
    case High:
        return Low;
    case Low:
        return Off;
    case Off:
        return Automatic;
    default:
        return High;
    }
}

} // namespace frontend
