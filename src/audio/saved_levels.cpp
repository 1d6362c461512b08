/*
 * Reads each saved level as an optional and writes it to the listener or a source only when it
 * holds a value and the target exists. The two key sets never mix: the campaign branch returns
 * before the kit's.
 */
#include "audio/saved_levels.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "audio/SoundManager.hpp"
#include "audio/scene_sound.hpp"
#include "platform/audio/audio_listener.hpp"
#include "platform/core/engine.hpp"
#include "progress/keys.hpp"

namespace {

/// The saved level under `key`, held within 0..1; nothing when absent (or not a number).
std::optional<float> saved_level(const FloatKey& key)
{
    // NAN stands for an absent key because 0 is a real level, a muted one, and must still be
    // applied.
    const float value = hm::prefs().get_float(key.name, NAN);
    if (std::isnan(value)) {
        return std::nullopt;
    }
    // A stored 1.4 becomes 1.0 and -0.2 becomes 0.0.
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

void SavedSoundLevels::Apply(Keys keys)
{
    if (keys == Keys::Campaign) {
        if (const auto sound = saved_level(kVolume)) {
            hm::AudioListener::set_volume(*sound);
        }
        if (const auto music = saved_level(kMusic)) {
            if (hm::AudioSource* source = sounds::source_named("AudioSource")) {
                source->volume = *music;
            }
        }
        return;
    }
    if (const auto sound = saved_level(kVol)) {
        hm::AudioListener::set_volume(*sound);
    }
    SoundManager* manager = SoundManager::_SoundManager.get();
    if (const auto click = saved_level(kSFXVol); click && manager && manager->sfxSource) {
        manager->sfxSource->volume = *click;
    }
}
