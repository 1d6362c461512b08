#include "platform/audio/audio_system.hpp"

#include "platform/audio/audio_source.hpp"
#include "platform/audio/internal/mixer_backend.hpp"
#include "platform/audio/internal/source_registry.hpp"
#include "platform/core/threads.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace hm {

AudioSystem::AudioSystem(Options options) : options_(options)
{
    // Headless nobody hears a note: clips come silent, at their lengths, and nothing is made.
    // In a window the clips are made on a thread of their own, so the first play of the music
    // does not stall a frame.
    clips::set_synthesis(!options_.headless);
    if (!options_.headless) {
        // Without threads each clip is made on its first use instead, so the first frame does
        // not wait for all of them.
        if constexpr (kHasThreads) {
            warm_up_ = std::thread([] {
                clips::make_all();
#if defined(__GLIBC__)
                // The clips were mixed in float buffers twice their size, freed by now; their
                // pages go back to the system (the renderer tells the allocator to keep freed
                // memory, for the driver's sake, so it would otherwise stay for the whole run).
                malloc_trim(0);
#endif
            });
        }
        if constexpr (kHasThreads) {
            opening_ = std::thread([this] {
                opened_mixer_ = detail::MixerBackend::open(options_.channels);
                detail::MixerBackend::end_thread();
                opened_.store(true, std::memory_order_release);
            });
        } else {
            opened_mixer_ = detail::MixerBackend::open(options_.channels);
            opened_.store(true, std::memory_order_release);
            adopt_device();
        }
    }
}

AudioSystem::~AudioSystem()
{
    if (opening_.joinable()) {
        opening_.join();
    }
    // Sources that outlive the mixer keep their clocks; their channels are gone with it.
    mixer_.reset();
    opened_mixer_.reset();
    if (warm_up_.joinable()) {
        warm_up_.join();
    }
}

void AudioSystem::adopt_device()
{
    if (mixer_ || !opened_.load(std::memory_order_acquire)) {
        return;
    }
    if (opening_.joinable()) {
        opening_.join();
    }
    mixer_ = std::move(opened_mixer_);
    if (mixer_) {
        mixer_->set_held(held_);
        mixer_->make_current();
    }
}

void AudioSystem::wait_for_device()
{
    if (opening_.joinable()) {
        opening_.join();
    }
    adopt_device();
}

bool AudioSystem::has_device() const
{
    return mixer_ != nullptr;
}

int AudioSystem::channels_in_use() const
{
    return mixer_ ? mixer_->in_use() : 0;
}

void AudioSystem::set_focus_hold(bool held)
{
    held_ = held;
    if (mixer_) {
        mixer_->set_held(held);
    }
}

void AudioSystem::end_frame()
{
    adopt_device(); // the sources playing start on it in the sync below
    for (AudioSource* s : detail::live_sources()) {
        s->sync();
    }
    if (mixer_) {
        mixer_->reap();
    }
}

} // namespace hm
