#pragma once
// The sound and music bars shared by the main menu and a level's settings dialog: two filled
// images whose fill amounts are the sound level (the global volume, music included) and the
// music level (the music source's own volume), saved as "Volume" and "Music".

#include "platform/audio/audio_source.hpp"
#include "platform/ui/image.hpp"

namespace frontend {

/// One step of a bar: 0.2 in single precision, so five steps down from 1.0 leave about 3e-8
/// and the sixth lands on 0. The fill amount keeps itself inside 0..1.
inline constexpr float kLevelStep = 0.2f;

/// Raises the bar by one step unless it is full.
inline void RaiseLevel(hm::Image* bar)
{
    if (bar && bar->fill_amount < 1.0f) {
        bar->fill_amount += kLevelStep;
    }
}

/// Lowers the bar by one step unless it is empty.
inline void LowerLevel(hm::Image* bar)
{
    if (bar && bar->fill_amount > 0.0f) {
        bar->fill_amount -= kLevelStep;
    }
}

/// Sets the bars from "Volume" and "Music" (0.0 when absent).
void LoadLevels(hm::Image* soundB, hm::Image* musicB);

/// Applies the bars (global volume, music volume) and writes them to "Volume" and "Music".
void ApplyAndSaveLevels(const hm::Image* soundB, const hm::Image* musicB, hm::AudioSource* music);

} // namespace frontend
