/*
 * Renders sound into float buffers at kRate samples a second. The waves are tabulated once at
 * start-up, osc() reads the tables, and the Track methods mix in notes and drum hits through
 * add(), which settles what happens past the end of the buffer. Notes are summed without a limit,
 * so normalise() and fade_edges() belong after the last note. Noise and filters carry state from
 * sample to sample, so they must be called in time order.
 */
#include "platform/audio/synth.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hm::synth {

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
}

// Every 12 notes double the frequency: 81 gives 880 Hz and 57 gives 220 Hz. Fractions give pitches
// between the notes.
float note_hz(float midi)
{
    return 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f);
}

namespace {

/// One cycle of a wave, computed from its harmonics.
double exact(Wave wave, double p)
{
    switch (wave) {
    case Wave::Sine:
        return std::sin(kTwoPi * p);
    case Wave::Triangle:
        // Starts at -1, reaches 1 at half a cycle and comes back; the other waves start at 0.
        return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    case Wave::Square: {
        // First odd harmonics only: a soft, round square that does not alias.
        double s = 0.0;
        for (int k = 1; k <= 9; k += 2) {
            s += std::sin(kTwoPi * p * k) / k;
        }
        // 4 / pi scales the sum to the height of a square wave and 0.85 makes room for its ripple;
        // p = 0.25 gives about 0.90.
        return s * 4.0 / std::numbers::pi * 0.85;
    }
    case Wave::Saw: {
        double s = 0.0;
        for (int k = 1; k <= 8; ++k) {
            s += std::sin(kTwoPi * p * k) / k;
        }
        return s * 0.55;
    }
    case Wave::Organ:
        return 0.6 * std::sin(kTwoPi * p) + 0.25 * std::sin(kTwoPi * p * 2) +
               0.15 * std::sin(kTwoPi * p * 3);
    }
    return 0.0;
}

constexpr size_t kTable = 4096;
constexpr int kWaves = 5;

/// Wave tables, so a minute of music renders in tens of milliseconds.
struct Tables {
    float t[kWaves][kTable + 1];
    Tables()
    {
        for (int w = 0; w < kWaves; ++w) {
            // The extra last entry repeats the first, so osc() can read t[i + 1] at i = 4095.
            for (size_t i = 0; i <= kTable; ++i) {
                t[w][i] = static_cast<float>(
                    exact(static_cast<Wave>(w), static_cast<double>(i % kTable) / kTable));
            }
        }
    }
};

// Filled during static initialisation, so a static initialiser in another source file must not
// call osc(): the tables may still be zero.
const Tables g_tables;

} // namespace

float osc(Wave wave, double phase)
{
    // Phases are never negative here, so truncation is floor.
    const double cycles = phase >= 0.0 ? phase : phase - std::floor(phase);
    // A phase of 2.3 gives p = 1228.8: entry 1228, then 0.8 of the way to the next.
    const double p = (cycles - static_cast<double>(static_cast<int64_t>(cycles))) * kTable;
    const size_t i = std::min(static_cast<size_t>(p), kTable - 1);
    const float frac = static_cast<float>(p - static_cast<double>(i));
    const float* t = g_tables.t[static_cast<int>(wave)];
    return t[i] + (t[i + 1] - t[i]) * frac;
}

float Noise::next()
{
    // xorshift32
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Maps the state to -1..1, with 0x80000000 at 0. The constructor rules out a state of 0, which
    // the shifts would never leave.
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
}

void Filter::step(float in, float cutoff, float q)
{
    const float f = 2.0f * std::sin(static_cast<float>(std::numbers::pi) *
                                    std::clamp(cutoff, 10.0f, 8000.0f) / kRate);
    const float damp = 1.0f / std::max(q, 0.5f);
    // The order matters: low_ takes the old band_, high_ the new low_, and band_ the new high_.
    // Each call advances all three, so a filter serves one signal, with one call per sample.
    low_ += f * band_;
    high_ = in - low_ - damp * band_;
    band_ += f * high_;
}

float Filter::lowpass(float in, float cutoff, float q)
{
    step(in, cutoff, q);
    return low_;
}

float Filter::bandpass(float in, float cutoff, float q)
{
    step(in, cutoff, q);
    return band_;
}

float Filter::highpass(float in, float cutoff, float q)
{
    step(in, cutoff, q);
    return high_;
}

Track::Track(float seconds, bool wraps)
    : data_(static_cast<size_t>(std::max(0.0f, seconds) * kRate), 0.0f), wraps_(wraps)
{
}

void Track::add(size_t i, float value)
{
    if (data_.empty()) {
        return;
    }
    if (i >= data_.size()) {
        if (!wraps_) {
            return;
        }
        i %= data_.size();
    }
    data_[i] += value;
}

void Track::tone(Wave wave, float hz, float start, float length, float gain, float attack,
                 float release, float vibrato)
{
    const size_t first = static_cast<size_t>(std::max(0.0f, start) * kRate);
    const size_t held = static_cast<size_t>(std::max(0.0f, length) * kRate);
    // Five release times bring the tail down to exp(-5), about 0.7%, before it is cut.
    const size_t tail = static_cast<size_t>(std::max(0.0f, release) * kRate * 5.0f);
    const float attack_n = std::max(1.0f, attack * kRate);
    // Decay by a constant factor per sample: exp() once, not per sample.
    const float fall = std::exp(-1.0f / (std::max(release, 1e-3f) * kRate));
    const double vib_step = 5.5 / kRate;
    double phase = 0.0;
    double vib_phase = 0.0;
    float env_tail = 1.0f;
    for (size_t n = 0; n < held + tail; ++n) {
        float env = std::min(1.0f, static_cast<float>(n) / attack_n);
        if (n >= held) {
            env *= env_tail;
            env_tail *= fall;
        }
        float f = hz;
        if (vibrato > 0.0f) {
            f *= 1.0f + vibrato * osc(Wave::Sine, vib_phase);
            vib_phase += vib_step;
        }
        // Summing the phase keeps the wave continuous while vibrato moves the pitch; a vibrato of
        // 0.01 swings 440 Hz between 435.6 and 444.4, 5.5 times a second.
        phase += static_cast<double>(f) / kRate;
        add(first + n, gain * env * osc(wave, phase));
    }
}

void Track::pluck(Wave wave, float hz, float start, float decay, float gain)
{
    const size_t first = static_cast<size_t>(std::max(0.0f, start) * kRate);
    const size_t n_total = static_cast<size_t>(decay * kRate * 6.0f);
    const float fall = std::exp(-1.0f / (std::max(decay, 1e-3f) * kRate));
    const float attack_n = 0.002f * kRate;
    float env = 1.0f;
    for (size_t n = 0; n < n_total; ++n) {
        const float a = std::min(1.0f, static_cast<float>(n) / attack_n);
        add(first + n,
            gain * a * env * osc(wave, static_cast<double>(hz) * static_cast<double>(n) / kRate));
        env *= fall;
    }
}

namespace {

/// Adds `sample(t)` to every sample of a drum hit `seconds` long from `start`, `t` in seconds
/// from the hit.
template <class Sample> void hit(Track& track, float start, float seconds, Sample sample)
{
    const size_t first = static_cast<size_t>(start * kRate);
    const size_t n_total = static_cast<size_t>(seconds * kRate);
    // Calls sample once per n and in order; the drums rely on this for their running phase, noise
    // and filter.
    for (size_t n = 0; n < n_total; ++n) {
        track.add(first + n, sample(static_cast<float>(n) / kRate));
    }
}

} // namespace

void Track::kick(float start, float gain)
{
    double phase = 0.0;
    hit(*this, start, 0.35f, [&](float t) {
        // Falls from 150 Hz at t = 0 to about 84 Hz after 0.04 s.
        const float hz = 45.0f + 105.0f * std::exp(-t / 0.04f);
        phase += hz / kRate;
        const float env = std::min(1.0f, t / 0.002f) * std::exp(-t / 0.12f);
        return gain * env * static_cast<float>(std::sin(kTwoPi * phase));
    });
}

void Track::snare(float start, float gain, uint32_t seed)
{
    // Noise and filter start afresh for each hit, so the same seed gives the same samples.
    Noise noise(seed);
    Filter filter;
    hit(*this, start, 0.25f, [&](float t) {
        const float body =
            std::sin(2.0f * std::numbers::pi_v<float> * 190.0f * t) * std::exp(-t / 0.05f);
        const float hiss = filter.bandpass(noise.next(), 3500.0f, 0.8f) * std::exp(-t / 0.07f);
        return gain * (0.5f * body + 1.2f * hiss);
    });
}

void Track::hat(float start, float gain, uint32_t seed)
{
    Noise noise(seed);
    Filter filter;
    hit(*this, start, 0.06f, [&](float t) {
        return gain * filter.highpass(noise.next(), 7000.0f, 0.7f) * std::exp(-t / 0.015f);
    });
}

void Track::normalise(float peak)
{
    float top = 0.0f;
    for (float s : data_) {
        top = std::max(top, std::abs(s));
    }
    // A silent or empty track is left as it is, since its peak of 0 cannot be divided by.
    if (top <= 0.0f) {
        return;
    }
    const float k = peak / top;
    for (float& s : data_) {
        s *= k;
    }
}

void Track::fade_edges(float in_seconds, float out_seconds)
{
    const size_t in_n = std::min(data_.size(), static_cast<size_t>(in_seconds * kRate));
    const size_t out_n = std::min(data_.size(), static_cast<size_t>(out_seconds * kRate));
    for (size_t i = 0; i < in_n; ++i) {
        // The first and last samples become exactly 0. If the clip is shorter than both fades
        // together, they overlap and multiply.
        data_[i] *= static_cast<float>(i) / static_cast<float>(in_n);
    }
    for (size_t i = 0; i < out_n; ++i) {
        data_[data_.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out_n);
    }
}

} // namespace hm::synth
