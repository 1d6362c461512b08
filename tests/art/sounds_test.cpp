#include "art/sounds.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The clip registry lives as long as the process, and a clip once made is handed out as it is
// whether synthesis is on or off. The silent stand-ins are therefore taken here, before any test
// has made a clip, so what the test of them sees does not depend on which tests ran before it.
struct SilentTake {
    std::shared_ptr<hm::AudioClip> click;               ///< made before synthesis went off
    std::vector<std::shared_ptr<hm::AudioClip>> silent; ///< by hm::clips::names()
};
SilentTake g_silent_take;

class SoundsEnvironment : public ::testing::Environment {
  public:
    void SetUp() override
    {
        art::register_sounds();
        // Silent for every clip but the click, which is made before synthesis goes off.
        g_silent_take.click = hm::clips::get("click");
        hm::clips::set_synthesis(false);
        for (const std::string& name : hm::clips::names()) {
            g_silent_take.silent.push_back(hm::clips::get(name));
        }
        hm::clips::set_synthesis(true);
    }
    void TearDown() override { g_silent_take = SilentTake{}; }
};
const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new SoundsEnvironment);

TEST(Sounds, EveryClipSoundsWithoutClipping)
{
    struct Case {
        std::string_view name;
        float min_s, max_s;
    };
    const Case cases[] = {
        {"click", 0.01f, 0.1f},       {"type", 0.01f, 0.06f},     {"clunk", 0.1f, 0.6f},
        {"success", 0.5f, 1.9f},      {"failure", 0.5f, 1.45f},   {"menu_music", 3.0f, 20.0f},
        {"level_music", 3.0f, 20.0f}, {"engine", 0.2f, 2.0f},     {"coin", 0.1f, 0.8f},
        {"whoosh", 0.2f, 1.0f},       {"countdown", 0.05f, 0.4f}, {"work", 0.2f, 2.0f},
        {"splash", 0.4f, 1.5f},       {"chime", 0.8f, 2.5f},      {"won", 1.0f, 2.5f},
    };
    ASSERT_EQ(hm::clips::names().size(), std::size(cases));
    for (const Case& c : cases) {
        auto clip = hm::clips::get(c.name);
        ASSERT_TRUE(clip) << c.name;
        EXPECT_EQ(clip->name(), c.name);
        EXPECT_EQ(clip, hm::clips::get(c.name)) << "made once, then shared";
        EXPECT_GE(clip->length(), c.min_s) << c.name;
        EXPECT_LE(clip->length(), c.max_s) << c.name;
        EXPECT_GT(clip->rms(), 0.03f) << c.name << " is near silent";
        EXPECT_LT(clip->peak(), 0.95f) << c.name << " clips";
        EXPECT_EQ(clip->non_finite_samples(), 0u) << c.name;
    }
}

// The success jingle must end before the result dialog pauses all sound (2 s after the
// report), the failure one before its dialog (1.5 s): covered by the lengths above.

TEST(Sounds, LoopsJoinWithoutAClick)
{
    for (std::string_view name : {"engine", "work", "menu_music", "level_music"}) {
        auto clip = hm::clips::get(name);
        const auto& s = clip->samples();
        ASSERT_GT(s.size(), 2u);
        // The step across the seam is no bigger than the steps inside the clip.
        float biggest = 0.0f;
        for (size_t i = 1; i < s.size(); ++i) {
            biggest = std::max(biggest, std::abs(s[i] - s[i - 1]));
        }
        EXPECT_LE(std::abs(s.front() - s.back()), biggest) << name;
        EXPECT_GT(std::abs(s.back()) + std::abs(s.front()), 0.0f) << name << " fades at the seam";
    }
}

TEST(Sounds, MusicHasMoreThanOneVoice)
{
    // Melody, bass and rhythm: energy in the bass band and above it, and beats (the loudness
    // rises and falls across the bar).
    for (std::string_view name : {"menu_music", "level_music"}) {
        const auto& s = hm::clips::get(name)->samples();
        double low = 0.0, high = 0.0, lp = 0.0;
        const double a = 1.0 - std::exp(-2.0 * 3.14159265 * 200.0 / hm::AudioClip::kSampleRate);
        std::vector<double> window_rms;
        double acc = 0.0;
        const size_t window = hm::AudioClip::kSampleRate / 20;
        for (size_t i = 0; i < s.size(); ++i) {
            lp += a * (s[i] - lp);
            low += lp * lp;
            high += (s[i] - lp) * (s[i] - lp);
            acc += static_cast<double>(s[i]) * s[i];
            if ((i + 1) % window == 0) {
                window_rms.push_back(std::sqrt(acc / window));
                acc = 0.0;
            }
        }
        EXPECT_GT(low / s.size(), 1e-3) << name << ": no bass";
        EXPECT_GT(high / s.size(), 1e-3) << name << ": no melody";
        const auto [lo, hi] = std::minmax_element(window_rms.begin(), window_rms.end());
        EXPECT_GT(*hi, *lo * 1.5) << name << ": no rhythm";
    }
}

TEST(Sounds, SilentClipsKeepTheRealLengthsAndAMadeClipStays)
{
    const auto& silent = g_silent_take.silent;
    const auto& click = g_silent_take.click;
    ASSERT_EQ(silent.size(), hm::clips::names().size());
    for (size_t i = 0; i < silent.size(); ++i) {
        const std::string name = hm::clips::names()[i];
        const auto real = hm::clips::get(name);
        ASSERT_TRUE(silent[i] && real) << name;
        EXPECT_EQ(silent[i]->sample_count(), real->sample_count()) << name;
        EXPECT_FLOAT_EQ(silent[i]->length(), real->length()) << name;
        if (name == "click") {
            EXPECT_EQ(silent[i], click) << "a clip already made is handed out as it is";
        } else {
            EXPECT_TRUE(silent[i]->samples().empty()) << name << " was synthesised";
            EXPECT_EQ(silent[i]->peak(), 0.0f) << name;
        }
    }
}

} // namespace
