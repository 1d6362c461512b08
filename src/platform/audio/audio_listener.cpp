/*
 * Keeps the process-wide volume and pause, and the list of live sources they act on; both setters
 * walk that list and sync the sources, so a change reaches them at once.
 */
#include "platform/audio/audio_listener.hpp"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_source.hpp"
#include "platform/audio/internal/source_registry.hpp"
#include "platform/core/engine.hpp"

namespace hm {

namespace {
float g_volume = 1.0f;
bool g_pause = false;
} // namespace

namespace detail {
std::vector<AudioSource*>& live_sources()
{
    static std::vector<AudioSource*> sources;
    return sources;
}

// Unscaled time, so sounds keep their pace when the game's time scale changes.
double audio_clock()
{
    Engine* e = Engine::current_or_null();
    return e ? e->time().unscaled_time() : 0.0;
}
} // namespace detail

float AudioListener::volume()
{
    return g_volume;
}

void AudioListener::set_volume(float value)
{
    g_volume = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    for (AudioSource* s : detail::live_sources()) {
        s->sync();
    }
}

bool AudioListener::pause()
{
    return g_pause;
}

void AudioListener::set_pause(bool value)
{
    // Each source banks the time it played up to now before the switch changes.
    for (AudioSource* s : detail::live_sources()) {
        s->sync();
    }
    g_pause = value;
    // The second sync passes the new pause state on to the mixer.
    for (AudioSource* s : detail::live_sources()) {
        s->sync();
    }
}

} // namespace hm
