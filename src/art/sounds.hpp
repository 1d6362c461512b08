#pragma once
// The game's sounds, synthesised in code: "click", "type", "clunk", "success", "failure",
// "menu_music", "level_music", "engine", "coin", "whoosh", "countdown", "work" (an implement in
// the soil, a loop), "splash" (into the water), "chime" (the splash screen), "won" (a won
// level's result). Their recipes are
// registered with the engine's clip registry; the music and the engine loop are made early.

#include <memory>
#include <string_view>

#include "platform/audio/audio_clip.hpp"

namespace art {

/// Registers every recipe (once; later calls do nothing). The program does it before the audio
/// system starts, so the early clips are made ahead of their first play.
void register_sounds();
/// The game's clip of this name (registering the recipes first if need be); nullptr and one log
/// line for a name it does not have.
std::shared_ptr<hm::AudioClip> sound(std::string_view name);

} // namespace art
