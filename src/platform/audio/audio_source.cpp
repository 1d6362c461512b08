/*
 * Plays one main clip and a limited number of one-shots, timing them by the audio clock, so that
 * positions and endings work without a mixer too. Each voice holds its position as of synced_at_;
 * sync() brings them all up to now, ends those that ran out and passes the current settings to the
 * mixer. Starting a voice or changing the pause calls sync() first, so that the time before is
 * counted under the old state.
 */
#include "platform/audio/audio_source.hpp"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_listener.hpp"
#include "platform/audio/internal/mixer_backend.hpp"
#include "platform/audio/internal/source_registry.hpp"
#include "platform/core/game_object.hpp"

namespace hm {

namespace {
constexpr size_t kMaxOneShots = 16;

// std::clamp would let a NaN through, so it is turned into normal pitch first. A pitch of 0 holds
// the position still.
float clamped_pitch(float p)
{
    return std::isnan(p) ? 1.0f : std::clamp(p, 0.0f, 4.0f);
}
} // namespace

AudioSource::AudioSource()
{
    // The list holds plain pointers, so the destructor has to take this one out again.
    detail::live_sources().push_back(this);
    synced_at_ = detail::audio_clock();
}

AudioSource::~AudioSource()
{
    stop_voice(main_);
    for (Voice& v : shots_) {
        stop_voice(v);
    }
    auto& all = detail::live_sources();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

double AudioSource::advance(const Voice& v, double now) const
{
    if (!v.playing || paused_ || AudioListener::pause()) {
        return v.position;
    }
    // The clock reads 0 when there is no engine, so `now` can lie before synced_at_; the floor
    // keeps a position from running backwards.
    const double dt = std::max(0.0, now - synced_at_);
    // The present pitch is applied to the whole stretch since the last sync: 0.5 s at pitch 2 is 1
    // s of clip.
    return v.position + dt * clamped_pitch(pitch);
}

float AudioSource::effective_volume() const
{
    if (mute) {
        return 0.0f;
    }
    const float v = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    return v * AudioListener::volume();
}

void AudioSource::sync()
{
    const double now = detail::audio_clock();
    auto settle = [&](Voice& v, bool looping) {
        if (!v.playing || !v.clip) {
            return;
        }
        double p = advance(v, now);
        const double len = v.clip->length();
        if (p >= len) {
            if (looping && len > 0.0) {
                // Keeps the overshoot, so the loop stays in time: 2.5 in a clip of 2 s goes on at
                // 0.5.
                p = std::fmod(p, len);
            } else {
                v.playing = false;
                p = 0.0;
                if (auto* m = detail::MixerBackend::current(); m && v.channel >= 0) {
                    m->release(v.channel, v.token);
                }
                v.channel = -1;
            }
        }
        v.position = p;
    };
    settle(main_, loop);
    for (Voice& v : shots_) {
        settle(v, false);
    }
    // Set only after every voice is settled, because advance() measures from the old value.
    synced_at_ = now;
    shots_.erase(
        std::remove_if(shots_.begin(), shots_.end(), [](const Voice& v) { return !v.playing; }),
        shots_.end());
    if (detail::MixerBackend::current()) {
        push_to_mixer(main_, 1.0f);
        for (Voice& v : shots_) {
            push_to_mixer(v, v.gain);
        }
    }
}

void AudioSource::push_to_mixer(Voice& v, float gain)
{
    auto* m = detail::MixerBackend::current();
    if (!m || !v.playing) {
        return;
    }
    if (v.channel < 0) {
        // Started before the mixer opened, or no channel was free then.
        start_voice(v);
        return;
    }
    m->update(v.channel, v.token, effective_volume() * gain, clamped_pitch(pitch),
              &v == &main_ ? loop : false, paused_ || AudioListener::pause());
}

void AudioSource::start_voice(Voice& v)
{
    auto* m = detail::MixerBackend::current();
    if (!m || !v.playing || !v.clip) {
        v.channel = -1;
        return;
    }
    detail::MixerBackend::Start s;
    s.clip = v.clip;
    s.position = v.position;
    // The main voice is told by its address; one-shots do not loop, whatever `loop` says.
    s.loop = &v == &main_ ? loop : false;
    s.gain = effective_volume() * (&v == &main_ ? 1.0f : v.gain);
    s.pitch = clamped_pitch(pitch);
    s.paused = paused_ || AudioListener::pause();
    v.channel = m->start(s, v.token);
}

void AudioSource::stop_voice(Voice& v)
{
    if (auto* m = detail::MixerBackend::current(); m && v.channel >= 0) {
        m->stop(v.channel, v.token);
    }
    v.channel = -1;
    v.playing = false;
    v.position = 0.0;
}

void AudioSource::play()
{
    if (!enabled() || !go().active_in_hierarchy()) {
        return;
    }
    // Also moves synced_at_ to now; otherwise the new voice would be credited with time from
    // before it started.
    sync();
    // Comes before the clip test, so play() without a clip still ends the sound that was running.
    stop_voice(main_);
    if (!clip) {
        return;
    }
    main_.clip = clip;
    main_.position = 0.0;
    main_.gain = 1.0f;
    main_.playing = true;
    paused_ = false;
    ++play_count_;
    start_voice(main_);
}

void AudioSource::stop()
{
    sync();
    stop_voice(main_);
    for (Voice& v : shots_) {
        stop_voice(v);
    }
    shots_.clear();
    paused_ = false;
}

void AudioSource::pause()
{
    // The first sync banks the time played up to now, the second tells the mixer of the pause.
    sync();
    paused_ = true;
    sync();
}

void AudioSource::unpause()
{
    // With paused_ still set, this adds nothing to the positions but moves synced_at_ to now, so
    // the held time does not count as played.
    sync();
    paused_ = false;
    sync();
}

void AudioSource::play_one_shot(std::shared_ptr<AudioClip> one_shot, float volume_scale)
{
    if (!one_shot || !enabled() || !go().active_in_hierarchy()) {
        return;
    }
    sync();
    if (shots_.size() >= kMaxOneShots) {
        // The front is the oldest one-shot, since new ones are added at the back.
        stop_voice(shots_.front());
        shots_.erase(shots_.begin());
    }
    Voice v;
    v.clip = std::move(one_shot);
    v.gain = std::isnan(volume_scale) ? 0.0f : std::clamp(volume_scale, 0.0f, 1.0f);
    v.playing = true;
    shots_.push_back(std::move(v));
    start_voice(shots_.back());
}

bool AudioSource::is_playing() const
{
    if (!main_.playing || !main_.clip || paused_) {
        return false;
    }
    // Worked out from the clock, because a voice that has run out stays marked as playing until
    // the next sync(). The global pause only freezes the position, so a source held by it still
    // counts as playing.
    return loop || advance(main_, detail::audio_clock()) < main_.clip->length();
}

float AudioSource::time() const
{
    if (!main_.playing || !main_.clip) {
        return 0.0f;
    }
    double p = advance(main_, detail::audio_clock());
    const double len = main_.clip->length();
    if (p >= len) {
        // The same wrap as in sync(), without storing it: a clip past its end reads 0 unless it
        // loops.
        p = (loop && len > 0.0) ? std::fmod(p, len) : 0.0;
    }
    return static_cast<float>(p);
}

int AudioSource::one_shots_playing() const
{
    const double now = detail::audio_clock();
    int n = 0;
    for (const Voice& v : shots_) {
        // play_one_shot() turns away null clips, so each voice here has one to measure.
        n += (v.playing && advance(v, now) < v.clip->length()) ? 1 : 0;
    }
    return n;
}

void AudioSource::on_enable()
{
    synced_at_ = detail::audio_clock();
    if (play_on_enable && clip) {
        play();
    }
}

void AudioSource::on_disable()
{
    stop();
}

void AudioSource::on_destroy()
{
    stop();
}

} // namespace hm
