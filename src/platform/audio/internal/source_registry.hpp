#pragma once
// Every live audio source, so the listener's switches and the audio system reach them all.
// Internal to the audio library.

#include <vector>

namespace hm {
class AudioSource;
namespace detail {
std::vector<AudioSource*>& live_sources();
/// The clock sources play by: the running engine's unscaled time (0 without an engine).
double audio_clock();
} // namespace detail
} // namespace hm
