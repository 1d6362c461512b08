/*
 * Plays clips through SDL_mixer by letting each channel loop a silent chunk and having an effect
 * callback overwrite that silence with clip samples. open() builds the backend, on any thread, and
 * make_current() publishes it to the main thread. From there start() claims a voice and hands out
 * a token, update() changes the voice through atomics, and stop(), or release() followed by
 * reap(), gives it back. A voice's clip and position belong to the audio thread from registering
 * the effect until the channel is halted, so they are written only outside that span.
 */
#include "platform/audio/internal/mixer_backend.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>

#include "platform/core/log.hpp"
#include "platform/core/threads.hpp"

namespace hm::detail {

namespace {

MixerBackend* g_current = nullptr;

/// Runs on the audio thread: replaces the channel's silent chunk with the clip.
void write_clip(int /*channel*/, void* stream, int len, void* udata)
{
    // The settings are read once per call, so a change made by update() is heard from the next
    // call on. A length of 4096 bytes on 2 speakers gives 1024 frames.
    auto& v = *static_cast<MixerBackend::Voice*>(udata);
    auto* out = static_cast<int16_t*>(stream);
    const int frames = len / static_cast<int>(sizeof(int16_t)) / v.out_channels;
    const bool silent = v.paused.load(std::memory_order_relaxed) ||
                        (v.held && v.held->load(std::memory_order_relaxed)) ||
                        v.done.load(std::memory_order_relaxed) || !v.clip || v.clip->pcm().empty();
    // Position does not move here, so a paused or held clip goes on from the same sample. A clip
    // without stored samples also ends up here and never sets done.
    if (silent) {
        std::fill(out, out + static_cast<ptrdiff_t>(frames) * v.out_channels, int16_t{0});
        return;
    }
    const std::vector<int16_t>& s = v.clip->pcm();
    const double n = static_cast<double>(s.size());
    const float gain = std::clamp(v.gain.load(std::memory_order_relaxed), 0.0f, 1.0f);
    // Pitch 0 gives a step of 0: the clip stands on one sample and does not end.
    const double step = v.step * std::clamp(v.pitch.load(std::memory_order_relaxed), 0.0f, 4.0f);
    const bool loop = v.loop.load(std::memory_order_relaxed);
    bool done = false;
    for (int f = 0; f < frames; ++f) {
        float x = 0.0f;
        if (!done) {
            // Position is below the sample count here: start() clamps it, and the code below wraps
            // it or sets done. At position 10.25 between samples 100 and 200 the result is 125.
            const size_t i0 = static_cast<size_t>(v.pos);
            const float frac = static_cast<float>(v.pos - static_cast<double>(i0));
            const auto a = static_cast<float>(s[i0]);
            // The last sample blends towards the first when looping, so the seam is smooth, and
            // towards silence otherwise.
            const auto b = static_cast<float>(i0 + 1 < s.size() ? s[i0 + 1] : (loop ? s[0] : 0));
            x = a + (b - a) * frac; // in 16-bit units

            v.pos += step;
            if (v.pos >= n) {
                if (loop) {
                    // The remainder is kept so that the loop does not drift: with 1000 samples,
                    // 1001.5 becomes 1.5.
                    v.pos = std::fmod(v.pos, n);
                } else {
                    done = true;
                }
            }
        }
        const float scaled = std::clamp(x * gain, -32768.0f, 32767.0f);
        const auto value = static_cast<int16_t>(std::lrint(scaled));
        for (int c = 0; c < v.out_channels; ++c) {
            out[f * v.out_channels + c] = value;
        }
    }
    // Done stays set until start() reuses the voice, so the channel gives silence until it is
    // halted.
    if (done) {
        v.done.store(true, std::memory_order_relaxed);
    }
}

} // namespace

MixerBackend* MixerBackend::current()
{
    return g_current;
}

void MixerBackend::make_current()
{
    g_current = this;
}

void MixerBackend::end_thread()
{
    SDL_TLSCleanup();
}

std::unique_ptr<MixerBackend> MixerBackend::open(int channels)
{
    // One mixer at a time in a process: SDL_mixer has one device. Taken while opening, so a
    // second audio system opening beside the first fails cleanly.
    static std::atomic<bool> taken{false};
    // This return comes before the guard below exists, so a refused caller does not clear the flag
    // of the mixer that holds it.
    if (g_current || taken.exchange(true)) {
        log_line("Audio: a mixer is already open; this audio system stays silent");
        return nullptr;
    }
    // Gives the flag back on every failed return below; on success the flag passes to the mixer,
    // whose destructor clears it.
    struct Release {
        bool keep = false;
        ~Release()
        {
            if (!keep) {
                taken.store(false);
            }
        }
    } release;
    const std::lock_guard<std::mutex> sdl(sdl_subsystems());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_line(std::string("Audio: no sound device (") + SDL_GetError() +
                 "); the game runs silent");
        return nullptr;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        log_line(std::string("Audio: could not open the mixer (") + Mix_GetError() +
                 "); the game runs silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int frequency = 0;
    Uint16 format = 0;
    int out_channels = 0;
    // write_clip stores 16-bit samples and start() divides by the frequency, so another format or
    // a zero rate cannot be used.
    if (Mix_QuerySpec(&frequency, &format, &out_channels) == 0 || format != AUDIO_S16SYS ||
        out_channels < 1 || frequency <= 0) {
        log_line("Audio: the mixer opened in a format it cannot feed; the game runs silent");
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<MixerBackend> m(new MixerBackend());
    m->frequency_ = frequency;
    m->out_channels_ = out_channels;
    // A long silent chunk, so the effect is rarely called twice per device buffer.
    m->silence_.assign(static_cast<size_t>(16384 * out_channels) * sizeof(int16_t), 0);
    // SDL_mixer plays straight from this buffer without copying it, so silence_ must not be
    // resized or freed while the chunk exists.
    m->chunk_ = Mix_QuickLoad_RAW(m->silence_.data(), static_cast<Uint32>(m->silence_.size()));
    if (!m->chunk_) {
        log_line(std::string("Audio: mixer chunk failed (") + Mix_GetError() +
                 "); the game runs silent");
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(std::max(1, channels));
    // An argument of -1 only asks for the count, which may be lower than requested; voices_ must
    // match it index for index.
    const int allocated = Mix_AllocateChannels(-1);
    for (int i = 0; i < allocated; ++i) {
        m->voices_.push_back(std::make_unique<Voice>());
    }
    release.keep = true;
    m->taken_ = &taken;
    log_line("Audio: mixer open, " + std::to_string(frequency) + " Hz, " +
             std::to_string(out_channels) + " speakers, " + std::to_string(allocated) +
             " channels");
    return m;
}

// Channels are halted first, so the audio thread lets go of the voices before they are destroyed.
// The flag is cleared last, so another open() cannot begin until the device is closed.
MixerBackend::~MixerBackend()
{
    Mix_HaltChannel(-1);
    Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk_));
    Mix_CloseAudio();
    {
        const std::lock_guard<std::mutex> sdl(sdl_subsystems());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (g_current == this) {
        g_current = nullptr;
    }
    if (taken_) {
        taken_->store(false);
    }
}

// Doubles the channels. Voices are held by pointer because the audio thread keeps their addresses
// while the vector grows.
bool MixerBackend::grow()
{
    const int want = static_cast<int>(voices_.size()) * 2;
    const int got = Mix_AllocateChannels(want);
    for (int i = static_cast<int>(voices_.size()); i < got; ++i) {
        voices_.push_back(std::make_unique<Voice>());
    }
    return got > 0 && static_cast<size_t>(got) == voices_.size();
}

int MixerBackend::start(const Start& s, uint32_t& token)
{
    if (!s.clip) {
        return -1;
    }
    auto free_slot = [&] {
        for (size_t i = 0; i < voices_.size(); ++i) {
            if (!voices_[i]->used) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    int ch = free_slot();
    if (ch < 0 && grow()) {
        ch = free_slot();
    }
    if (ch < 0) {
        return -1;
    }
    Voice& v = *voices_[static_cast<size_t>(ch)];
    // The channel is halted, so the audio thread does not read the voice until the effect is
    // registered below (which takes the mixer's lock).
    v.clip = s.clip;
    // On a 48000 Hz device this is 0.91875 clip samples per frame, which keeps the clip at its own
    // speed.
    v.step = static_cast<double>(AudioClip::kSampleRate) / frequency_;
    // Starting at 2 seconds in a clip of 44100 samples is clamped from 88200 to 44099, the last
    // sample.
    v.pos = std::clamp(s.position * AudioClip::kSampleRate, 0.0,
                       std::max(0.0, static_cast<double>(s.clip->sample_count()) - 1.0));
    v.out_channels = out_channels_;
    v.gain.store(s.gain);
    v.pitch.store(s.pitch);
    v.loop.store(s.loop);
    v.paused.store(s.paused);
    v.done.store(false);
    v.held = &held_;
    v.used = true;
    v.released = false;
    v.release_frames = 0;
    // A fresh token for each start makes calls from an earlier owner of this channel miss in
    // find().
    v.token = token = next_token_++;
    // The chunk loops without end, so the channel stays open until halted. Until the effect is
    // registered it plays plain silence.
    if (Mix_PlayChannel(ch, static_cast<Mix_Chunk*>(chunk_), -1) < 0 ||
        Mix_RegisterEffect(ch, write_clip, nullptr, &v) == 0) {
        Mix_HaltChannel(ch);
        v.used = false;
        v.clip.reset();
        return -1;
    }
    return ch;
}

MixerBackend::Voice* MixerBackend::find(int channel, uint32_t token)
{
    if (channel < 0 || static_cast<size_t>(channel) >= voices_.size()) {
        return nullptr;
    }
    Voice* v = voices_[static_cast<size_t>(channel)].get();
    return v->used && v->token == token ? v : nullptr;
}

void MixerBackend::update(int channel, uint32_t token, float gain, float pitch, bool loop,
                          bool paused)
{
    if (Voice* v = find(channel, token)) {
        v->gain.store(gain, std::memory_order_relaxed);
        v->pitch.store(pitch, std::memory_order_relaxed);
        v->loop.store(loop, std::memory_order_relaxed);
        v->paused.store(paused, std::memory_order_relaxed);
    }
}

void MixerBackend::stop(int channel, uint32_t token)
{
    if (Voice* v = find(channel, token)) {
        Mix_HaltChannel(channel); // removes the effect: the voice is ours again
        v->used = false;
        v->clip.reset();
    }
}

void MixerBackend::release(int channel, uint32_t token)
{
    if (Voice* v = find(channel, token)) {
        v->released = true;
        // A looping clip would never set done, so looping is switched off to let it run to its
        // end.
        v->loop.store(false, std::memory_order_relaxed);
    }
}

void MixerBackend::reap()
{
    // A released clip normally ends within a device buffer; the frame limit frees channels
    // whose clip was held (paused) when its source gave it up.
    constexpr int kMaxReleaseFrames = 120;
    for (size_t i = 0; i < voices_.size(); ++i) {
        Voice& v = *voices_[i];
        if (v.used && v.released &&
            (v.done.load(std::memory_order_relaxed) || ++v.release_frames > kMaxReleaseFrames)) {
            // Halting comes before dropping the clip, since the effect may still be reading it.
            Mix_HaltChannel(static_cast<int>(i));
            v.used = false;
            v.clip.reset();
        }
    }
}

// Released channels still count until reap() frees them.
int MixerBackend::in_use() const
{
    int n = 0;
    for (const auto& v : voices_) {
        n += v->used ? 1 : 0;
    }
    return n;
}

} // namespace hm::detail
