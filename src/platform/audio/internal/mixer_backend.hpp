#pragma once
// The SDL_mixer side of the audio layer. Internal to the audio library.
//
// Each playing clip owns one mixer channel. The channel plays a silent looping chunk and an
// effect on it writes the clip instead, read at the source's pitch (linear interpolation),
// scaled by its gain and held while paused. So pitch follows the engine's speed continuously,
// with no resampled copies of the clip, and the main thread only ever touches atomics of a
// playing channel.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio_clip.hpp"

namespace hm::detail {

class MixerBackend {
  public:
    struct Start {
        std::shared_ptr<AudioClip> clip;
        double position = 0.0; ///< seconds into the clip
        bool loop = false;
        float gain = 1.0f;
        float pitch = 1.0f;
        bool paused = false;
    };

    /// Opens the device; nullptr and one log line when there is none. Safe on any thread; the
    /// mixer is current (sources play through it) only once make_current is called, on the
    /// main thread.
    static std::unique_ptr<MixerBackend> open(int channels);
    /// Frees what SDL keeps for the calling thread. SDL frees it by itself only for threads it
    /// started, so a thread of ours that opened the device calls this before it ends.
    static void end_thread();
    void make_current();
    /// The open mixer, or nullptr (headless, or none could be opened).
    static MixerBackend* current();
    ~MixerBackend();
    MixerBackend(const MixerBackend&) = delete;
    MixerBackend& operator=(const MixerBackend&) = delete;

    /// Starts a clip on a free channel (adding channels when all are taken). Returns the
    /// channel and sets `token`, which every later call must give back; -1 on failure.
    int start(const Start& s, uint32_t& token);
    void update(int channel, uint32_t token, float gain, float pitch, bool loop, bool paused);
    /// Cuts the channel at once.
    void stop(int channel, uint32_t token);
    /// Lets the channel sound out its clip, then frees it (see reap).
    void release(int channel, uint32_t token);
    /// Frees released channels that have finished. Once a frame.
    void reap();
    /// Holds every channel (the window lost focus) or lets them go on.
    void set_held(bool held) { held_.store(held, std::memory_order_relaxed); }
    int in_use() const;
    int channel_count() const { return static_cast<int>(voices_.size()); }

    struct Voice {
        std::shared_ptr<AudioClip> clip;
        double pos = 0.0;  ///< in clip samples; the audio thread's own while playing
        double step = 1.0; ///< clip samples per device frame at pitch 1
        int out_channels = 2;
        std::atomic<float> gain{0.0f};
        std::atomic<float> pitch{1.0f};
        std::atomic<bool> loop{false};
        std::atomic<bool> paused{false};
        std::atomic<bool> done{false};
        const std::atomic<bool>* held = nullptr;
        uint32_t token = 0;
        bool used = false;
        bool released = false;
        int release_frames = 0;
    };

  private:
    MixerBackend() = default;
    bool grow();
    Voice* find(int channel, uint32_t token);

    std::vector<std::unique_ptr<Voice>> voices_;
    std::vector<uint8_t> silence_;
    void* chunk_ = nullptr; ///< Mix_Chunk of silence_
    int frequency_ = 44100;
    int out_channels_ = 2;
    std::atomic<bool> held_{false};
    uint32_t next_token_ = 1;
    std::atomic<bool>* taken_ = nullptr; ///< open's one-mixer flag, let go with this mixer
};

} // namespace hm::detail
