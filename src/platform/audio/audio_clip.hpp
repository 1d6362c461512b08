#pragma once
// Audio clips: mono float samples at 44100 Hz. The game carries no sound files; every clip
// it uses is synthesised in code the first time it is asked for (clips::get).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

class AudioClip {
  public:
    static constexpr int kSampleRate = 44100;

    AudioClip(std::string name, std::vector<float> samples);

    const std::string& name() const { return name_; }
    /// Mono samples in -1..1.
    const std::vector<float>& samples() const { return samples_; }
    size_t sample_count() const { return samples_.size(); }
    int frequency() const { return kSampleRate; }
    /// Length in seconds.
    float length() const { return static_cast<float>(samples_.size()) / kSampleRate; }
    /// Largest absolute sample.
    float peak() const;
    /// Root mean square of the samples (0 for an empty clip).
    float rms() const;

  private:
    std::string name_;
    std::vector<float> samples_;
};

namespace clips {
/// The built-in clip of this name, synthesised on first use and shared afterwards:
/// "click", "type", "clunk", "success", "failure", "menu_music", "level_music", "engine",
/// "coin", "whoosh", "countdown". An unknown name gives nullptr and one log line.
std::shared_ptr<AudioClip> get(std::string_view name);
/// Makes every built-in clip now (the audio system does it on a thread of its own at start,
/// so the first play of the music does not stall a frame). Safe from any thread.
void make_all();
/// The names get() knows, in the order above.
const std::vector<std::string_view>& names();
} // namespace clips

} // namespace hm
