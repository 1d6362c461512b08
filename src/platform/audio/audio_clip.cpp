#include "platform/audio/audio_clip.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>

#include "platform/core/log.hpp"

namespace hm {

AudioClip::AudioClip(std::string name, std::vector<float> samples)
    : name_(std::move(name)), samples_(std::move(samples)), sample_count_(samples_.size())
{
}

AudioClip::AudioClip(std::string name, size_t sample_count)
    : name_(std::move(name)), sample_count_(sample_count)
{
}

float AudioClip::peak() const
{
    float top = 0.0f;
    for (float s : samples_) {
        top = std::max(top, std::abs(s));
    }
    return top;
}

float AudioClip::rms() const
{
    if (samples_.empty()) {
        return 0.0f;
    }
    double sum = 0.0;
    for (float s : samples_) {
        sum += static_cast<double>(s) * s;
    }
    return static_cast<float>(std::sqrt(sum / static_cast<double>(samples_.size())));
}

namespace {

struct Slot {
    std::string name;
    clips::Recipe recipe;
    std::once_flag once;
    std::shared_ptr<AudioClip> clip;
    std::atomic<bool> made{false}; ///< clip is set
    std::once_flag silent_once;
    std::shared_ptr<AudioClip> silent;
};

std::atomic<bool> g_synthesis{true};
std::mutex g_mutex;

/// One slot per recipe, never moved once added; each clip is made once, by whichever thread
/// asks first.
std::deque<Slot>& slots()
{
    static std::deque<Slot> all;
    return all;
}

Slot* find(std::string_view name)
{
    std::lock_guard lock(g_mutex);
    for (Slot& s : slots()) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

} // namespace

namespace clips {

void add_recipe(std::string name, Recipe recipe)
{
    std::lock_guard lock(g_mutex);
    for (const Slot& s : slots()) {
        if (s.name == name) {
            log_line("Audio: \"" + name + "\" is registered already; the first recipe stays");
            return;
        }
    }
    Slot& s = slots().emplace_back();
    s.name = std::move(name);
    s.recipe = std::move(recipe);
}

std::shared_ptr<AudioClip> get(std::string_view name)
{
    Slot* found = find(name);
    if (!found) {
        log_line("Audio: no clip named \"" + std::string(name) + "\"");
        return nullptr;
    }
    Slot& slot = *found;
    if (!g_synthesis.load(std::memory_order_relaxed)) {
        if (slot.made.load(std::memory_order_acquire)) {
            return slot.clip;
        }
        std::call_once(slot.silent_once, [&] {
            // The same sample count the made clip holds.
            const float seconds = std::max(0.0f, slot.recipe.seconds);
            slot.silent = std::make_shared<AudioClip>(
                slot.name, static_cast<size_t>(seconds * AudioClip::kSampleRate));
        });
        return slot.silent;
    }
    std::call_once(slot.once, [&] {
        slot.clip = std::make_shared<AudioClip>(slot.name, slot.recipe.make());
        slot.made.store(true, std::memory_order_release);
    });
    return slot.clip;
}

void make_all()
{
    // The early ones first: they are the ones worth making ahead of time.
    for (bool early : {true, false}) {
        for (const std::string& name : names()) {
            Slot* s = find(name);
            if (s && s->recipe.early == early) {
                get(name);
            }
        }
    }
}

void set_synthesis(bool on)
{
    g_synthesis.store(on, std::memory_order_relaxed);
}

std::vector<std::string> names()
{
    std::lock_guard lock(g_mutex);
    std::vector<std::string> list;
    for (const Slot& s : slots()) {
        list.push_back(s.name);
    }
    return list;
}

} // namespace clips
} // namespace hm
