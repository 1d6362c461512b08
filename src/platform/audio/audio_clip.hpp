#pragma once
// Audio clips: mono samples at 44100 Hz, held as 16-bit PCM, the sound device's own format (a
// float copy would hold twice the memory for no sound the device can play; the music alone is
// half a minute). The game carries no sound files: it registers
// a recipe for every clip it uses (clips::add_recipe), and a clip is made the first time it is
// asked for (clips::get). Runs without a sound device ask for silent clips instead: the same
// lengths, no samples, no synthesis.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

class AudioClip {
  public:
    static constexpr int kSampleRate = 44100;

    /// Samples in -1..1, stored at 16 bits; beyond the range they are clipped, and a sample
    /// that is not a number at all is stored as silence (and counted).
    AudioClip(std::string name, const std::vector<float>& samples);
    /// A clip of `sample_count` samples of silence that stores none: it plays, ends and loops
    /// like the real one, for runs where nobody can hear it.
    AudioClip(std::string name, size_t sample_count);

    const std::string& name() const { return name_; }
    /// The mono samples as the device plays them (full scale 32767); empty for a silent clip.
    const std::vector<int16_t>& pcm() const { return pcm_; }
    /// The samples in -1..1, a copy made on each call (for measuring a clip, not playing it).
    std::vector<float> samples() const;
    /// Samples the recipe gave that were not finite numbers (stored as silence).
    size_t non_finite_samples() const { return non_finite_; }
    size_t sample_count() const { return sample_count_; }
    int frequency() const { return kSampleRate; }
    /// Length in seconds.
    float length() const { return static_cast<float>(sample_count_) / kSampleRate; }
    /// Largest absolute sample.
    float peak() const;
    /// Root mean square of the samples (0 for an empty clip).
    float rms() const;

    /// Full scale of pcm(): a sample of 1.0 is stored as this.
    static constexpr float kFullScale = 32767.0f;

  private:
    std::string name_;
    std::vector<int16_t> pcm_;
    size_t sample_count_ = 0;
    size_t non_finite_ = 0;
};

namespace clips {
/// How to make a clip in code.
struct Recipe {
    std::function<std::vector<float>()> make; ///< the samples (mono, 44100 Hz)
    float seconds = 0.0f;                     ///< the length make() gives, known without it
    bool early = false;                       ///< made first by make_all (long clips)
};
/// Registers a clip the game makes in code; the engine itself registers none. A name
/// registered twice keeps its first recipe (and says so in the log). Safe from any thread.
void add_recipe(std::string name, Recipe recipe);
/// The registered clip of this name, made on first use and shared afterwards. An unknown name
/// gives nullptr and one log line.
std::shared_ptr<AudioClip> get(std::string_view name);
/// Makes every registered clip now, the early ones first (the audio system does it on a
/// thread of its own at start, so the first play of the music does not stall a frame).
void make_all();
/// Off: get() hands out silent clips of the recipes' lengths instead of making them (headless
/// runs, where the music alone would cost a tenth of a second of every start). A clip already
/// made is handed out as it is. On by default.
void set_synthesis(bool on);
/// The registered names, in the order they were added.
std::vector<std::string> names();
} // namespace clips

} // namespace hm
