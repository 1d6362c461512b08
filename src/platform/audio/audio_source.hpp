#pragma once
// An audio source plays one clip at a time on a mixer channel of its own, so sources never
// cut each other. play() always restarts its clip from the beginning and cuts what that same
// source was playing. The play position advances in unscaled time (a game paused through the
// time scale still plays its sounds); the listener's global pause holds it.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio_clip.hpp"
#include "platform/core/component.hpp"

namespace hm {

class AudioSource : public Component {
  public:
    AudioSource();
    ~AudioSource() override;

    std::shared_ptr<AudioClip> clip;
    float volume = 1.0f;        ///< 0..1, scaled by AudioListener::volume()
    float pitch = 1.0f;         ///< playback rate (0..4); 2 is an octave up and twice as fast
    bool loop = false;          ///< loops the clip until stopped
    bool play_on_enable = true; ///< plays the clip each time the source is enabled
    bool mute = false;          ///< silences without stopping

    /// Starts the clip from its beginning, cutting what this source played (without a clip it
    /// only cuts). Does nothing while the source is disabled or its object inactive.
    void play();
    /// Stops the clip and any one-shots; the position goes back to 0.
    void stop();
    /// Holds the clip where it is; play() restarts it, unpause() goes on.
    void pause();
    void unpause();
    /// Plays a clip over whatever the source plays, without cutting it (no loop).
    void play_one_shot(std::shared_ptr<AudioClip> one_shot, float volume_scale = 1.0f);

    /// True from play() until the clip ends (never, when looping) or stop()/pause(); stays
    /// true while only the listener's global pause holds it.
    bool is_playing() const;
    /// True after pause() until unpause(), play() or stop().
    bool is_paused() const { return paused_; }
    /// Play position in seconds within the clip.
    float time() const;
    /// Number of times the clip was started by play() (for tests and diagnostics).
    uint64_t play_count() const { return play_count_; }
    /// One-shots still sounding.
    int one_shots_playing() const;
    /// The loudness the mixer gives it now: volume x global volume, 0 when muted.
    float effective_volume() const;

    /// Brings the play clock up to now; the audio system calls it every frame.
    void sync();

  protected:
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

  private:
    struct Voice {
        std::shared_ptr<AudioClip> clip;
        double position = 0.0; ///< seconds into the clip
        float gain = 1.0f;     ///< one-shot volume scale
        bool loop = false;
        bool playing = false;
        int channel = -1; ///< mixer channel, -1 on the null backend
        uint32_t token = 0;
    };

    double advance(const Voice& v, double now) const;
    void start_voice(Voice& v);
    void stop_voice(Voice& v);
    void push_to_mixer(Voice& v, float gain);

    Voice main_;
    std::vector<Voice> shots_;
    bool paused_ = false;
    double synced_at_ = 0.0; ///< unscaled seconds of the last sync
    uint64_t play_count_ = 0;
    friend class AudioSystem;
};

} // namespace hm
