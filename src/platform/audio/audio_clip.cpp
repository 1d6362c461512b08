#include "platform/audio/audio_clip.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "platform/core/recipe_registry.hpp"

namespace hm {

AudioClip::AudioClip(std::string name, const std::vector<float>& samples)
    : name_(std::move(name)), pcm_(samples.size()), sample_count_(samples.size())
{
    for (size_t i = 0; i < samples.size(); ++i) {
        const float s = samples[i];
        if (!std::isfinite(s)) {
            ++non_finite_;
            continue; // stays 0
        }
        pcm_[i] = static_cast<int16_t>(std::lrint(std::clamp(s, -1.0f, 1.0f) * kFullScale));
    }
}

AudioClip::AudioClip(std::string name, size_t sample_count)
    : name_(std::move(name)), sample_count_(sample_count)
{
}

std::vector<float> AudioClip::samples() const
{
    std::vector<float> out(pcm_.size());
    for (size_t i = 0; i < pcm_.size(); ++i) {
        out[i] = static_cast<float>(pcm_[i]) / kFullScale;
    }
    return out;
}

float AudioClip::peak() const
{
    int top = 0;
    for (int16_t s : pcm_) {
        top = std::max(top, std::abs(static_cast<int>(s)));
    }
    return static_cast<float>(top) / kFullScale;
}

float AudioClip::rms() const
{
    if (pcm_.empty()) {
        return 0.0f;
    }
    double sum = 0.0;
    for (int16_t s : pcm_) {
        sum += static_cast<double>(s) * s;
    }
    return static_cast<float>(std::sqrt(sum / static_cast<double>(pcm_.size())) / kFullScale);
}

namespace {

/// Beside each clip: whether it is made yet, and the silent stand-in handed out meanwhile when
/// synthesis is off.
struct SilentStandIn {
    std::atomic<bool> made{false}; ///< the real clip is set
    std::once_flag once;
    std::shared_ptr<AudioClip> clip;
};

using ClipRegistry = RecipeRegistry<clips::Recipe, std::shared_ptr<AudioClip>, SilentStandIn>;

std::atomic<bool> g_synthesis{true};

ClipRegistry& registry()
{
    static ClipRegistry all("Audio", "clip");
    return all;
}

} // namespace

namespace clips {

void add_recipe(std::string name, Recipe recipe)
{
    registry().add(std::move(name), std::move(recipe));
}

std::shared_ptr<AudioClip> get(std::string_view name)
{
    ClipRegistry::Entry* found = registry().find(name);
    if (!found) {
        return nullptr;
    }
    ClipRegistry::Entry& entry = *found;
    if (!g_synthesis.load(std::memory_order_relaxed)) {
        if (entry.extra.made.load(std::memory_order_acquire)) {
            return entry.made;
        }
        std::call_once(entry.extra.once, [&] {
            // The same sample count the made clip holds.
            const float seconds = std::max(0.0f, entry.recipe.seconds);
            entry.extra.clip = std::make_shared<AudioClip>(
                entry.name, static_cast<size_t>(seconds * AudioClip::kSampleRate));
        });
        return entry.extra.clip;
    }
    const std::shared_ptr<AudioClip>& clip = registry().made(entry, [](ClipRegistry::Entry& e) {
        return std::make_shared<AudioClip>(e.name, e.recipe.make());
    });
    // Only once the clip is set, so a silent run that sees the flag finds the clip.
    entry.extra.made.store(true, std::memory_order_release);
    return clip;
}

void make_all()
{
    // The early ones first: they are the ones worth making ahead of time.
    for (bool early : {true, false}) {
        for (const std::string& name : names()) {
            ClipRegistry::Entry* e = registry().find_quietly(name);
            if (e && e->recipe.early == early) {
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
    return registry().names();
}

} // namespace clips
} // namespace hm
