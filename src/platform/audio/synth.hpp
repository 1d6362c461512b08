#pragma once
// Small synthesiser the game's clips are made with: oscillators, envelopes, a state-variable
// filter and a buffer that notes are mixed into. The game's sound recipes use it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hm::synth {

constexpr float kRate = 44100.0f;

/// Frequency of a MIDI note number (69 = A4 = 440 Hz).
float note_hz(float midi);

enum class Wave { Sine, Triangle, Square, Saw, Organ };

/// One band-limited-enough oscillator sample at phase (in cycles, any value).
float osc(Wave wave, double phase);

/// Deterministic white noise in -1..1.
class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1u) {}
    float next();

  private:
    uint32_t state_;
};

/// Chamberlin state-variable filter; cutoff in Hz, q >= 0.5.
class Filter {
  public:
    float lowpass(float in, float cutoff, float q = 0.7f);
    float bandpass(float in, float cutoff, float q = 0.7f);
    float highpass(float in, float cutoff, float q = 0.7f);

  private:
    void step(float in, float cutoff, float q);
    float low_ = 0.0f, band_ = 0.0f, high_ = 0.0f;
};

/// A buffer of mono samples. In a loop buffer, sound that runs past the end wraps to the
/// start, so the clip loops without a seam.
class Track {
  public:
    Track(float seconds, bool wraps);
    size_t size() const { return data_.size(); }
    /// Adds `value` at sample i (wrapping or dropping past the end).
    void add(size_t i, float value);
    /// A tone: wave at hz, starting at `start` seconds, lasting `length`, with attack and an
    /// exponential release of `release` seconds after the note ends, and a vibrato.
    void tone(Wave wave, float hz, float start, float length, float gain, float attack = 0.005f,
              float release = 0.08f, float vibrato = 0.0f);
    /// A plucked/struck tone: fast attack, exponential decay of `decay` seconds.
    void pluck(Wave wave, float hz, float start, float decay, float gain);
    /// A kick drum: a sine falling from 150 Hz to 45 Hz.
    void kick(float start, float gain);
    /// A snare: noise burst with a tonal body.
    void snare(float start, float gain, uint32_t seed);
    /// A closed hi-hat: high-passed noise, very short.
    void hat(float start, float gain, uint32_t seed);
    /// Scales the whole buffer so its largest sample is `peak`.
    void normalise(float peak);
    /// Short fades at both ends (only for clips that do not loop).
    void fade_edges(float in_seconds, float out_seconds);
    std::vector<float> take() { return std::move(data_); }
    std::vector<float>& data() { return data_; }

  private:
    std::vector<float> data_;
    bool wraps_;
};

} // namespace hm::synth
