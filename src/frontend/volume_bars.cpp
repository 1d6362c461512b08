/*
 * Moves the two levels between the saved preferences, the bars and the audio side. Loading fills
 * just the bars; what is heard follows once ApplyAndSaveLevels runs.
 */
#include "frontend/volume_bars.hpp"

#include "platform/audio/audio_listener.hpp"
#include "platform/core/game_object.hpp"
#include "progress/keys.hpp"

namespace frontend {

void LoadLevels(hm::Image* soundB, hm::Image* musicB)
{
    if (soundB) {
        soundB->fill_amount = kVolume.get();
    }
    if (musicB) {
        musicB->fill_amount = kMusic.get();
    }
}

void ApplyAndSaveLevels(const hm::Image* soundB, const hm::Image* musicB, hm::AudioSource* music)
{
    if (soundB) {
        hm::AudioListener::set_volume(soundB->fill_amount);
    }
    // Without a music source the bar's level is still saved below.
    if (music && musicB) {
        music->volume = musicB->fill_amount;
    }
    if (soundB) {
        kVolume.set(soundB->fill_amount);
    }
    if (musicB) {
        kMusic.set(musicB->fill_amount);
    }
}

} // namespace frontend
