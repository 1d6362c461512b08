#pragma once
// Stand-ins for the game's clips in tests of code below the game's art: quiet tones of the
// game's names and lengths, registered with the engine's clip registry (once per process).

#include <cmath>
#include <mutex>
#include <vector>

#include "platform/audio/audio_clip.hpp"

namespace hm::test {

inline void register_test_clips()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct Stand {
            const char* name;
            float seconds;
            float hz;
        };
        for (const Stand s : {Stand{"click", 0.04f, 1200.0f}, Stand{"type", 0.025f, 1800.0f},
                              Stand{"clunk", 0.4f, 90.0f}, Stand{"success", 1.6f, 660.0f},
                              Stand{"failure", 1.3f, 220.0f}, Stand{"menu_music", 16.0f, 440.0f},
                              Stand{"level_music", 14.545455f, 392.0f},
                              Stand{"engine", 1.0f, 60.0f}, Stand{"coin", 0.5f, 990.0f},
                              Stand{"whoosh", 0.6f, 300.0f}, Stand{"countdown", 0.16f, 880.0f}}) {
            clips::add_recipe(
                s.name, {[s] {
                             const auto n = static_cast<size_t>(s.seconds * AudioClip::kSampleRate);
                             std::vector<float> v(n);
                             for (size_t i = 0; i < n; ++i) {
                                 v[i] = 0.3f * std::sin(6.2831853f * s.hz * static_cast<float>(i) /
                                                        AudioClip::kSampleRate);
                             }
                             return v;
                         },
                         s.seconds});
        }
    });
}

} // namespace hm::test
