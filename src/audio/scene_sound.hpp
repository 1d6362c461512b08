#pragma once
// Named sounds, found one way. The campaign and front-end scenes hold each sound as a scene
// object with an audio source ("ClickSound", "AudioSource" for the music); the kit's scenes
// play theirs through the one SoundManager (SoundManager::playClickIfPresent).

#include <string_view>

#include "platform/audio/audio_source.hpp"

namespace sounds {

/// The audio source on the scene object `name`, or nullptr when the scene has neither.
hm::AudioSource* source_named(std::string_view name);

/// Plays the audio source on the scene object `name`; nothing when the scene has none.
void play_named(std::string_view name);

} // namespace sounds
