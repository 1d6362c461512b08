#pragma once
// The audio system: keeps every source's mixer channel in step with the source (volume x
// global volume, pitch, pause) each frame. Headless, it is a null backend: sources keep their
// playing state and play position so clips end and tests can check. With a device it opens
// SDL_mixer; when that fails it logs one line and carries on as the null backend. The device is
// opened on a thread of its own (with no device, the attempt alone takes a tenth of a second),
// so the first frames do not wait for it: until it is open the game plays silent, sources
// keeping their clocks, and those playing then start on the mixer where their clocks stand.
// Headless, no clip is synthesised: they come silent, at their real lengths.

#include <atomic>
#include <memory>
#include <thread>

#include "platform/core/engine.hpp"

namespace hm {

namespace detail {
class MixerBackend;
}

class AudioSystem : public EngineSystem {
  public:
    struct Options {
        bool headless = true;
        int channels = 64; ///< mixer channels allocated at start (more are added when needed)
    };

    explicit AudioSystem(Options options);
    ~AudioSystem() override;

    /// Whether a real mixer is open (false headless, after a failed open, and while it is still
    /// being opened).
    bool has_device() const;
    /// Waits until the device's opening is over, and takes the mixer if it opened.
    void wait_for_device();
    /// Mixer channels in use by sources now.
    int channels_in_use() const;
    /// Holds every sound while the window is out of focus, apart from the game's own global
    /// pause (AudioListener), which it leaves as it is.
    void set_focus_hold(bool held);

    void end_frame() override;

  private:
    Options options_;
    std::unique_ptr<detail::MixerBackend> mixer_;
    /// Takes the mixer the opening thread made, once it is done; on the main thread.
    void adopt_device();
    std::thread warm_up_; ///< in a window: makes the registered clips ahead of first use
    std::thread opening_; ///< in a window: opens the device
    std::atomic<bool> opened_{false};
    std::unique_ptr<detail::MixerBackend> opened_mixer_; ///< set by opening_ before opened_
    bool held_ = false;
};

} // namespace hm
