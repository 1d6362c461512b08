/*
 * Registers sound recipes, fetches clips from them by name and checks how samples are stored. A
 * recipe pairs a function that makes the samples with a length in seconds. clips::get() runs that
 * function at the first request and hands out the same clip afterwards; with synthesis off it
 * returns a silent clip of the stated length. AudioClip itself turns float samples into 16-bit
 * ones.
 */
#include "platform/audio/audio_clip.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "support/test_world.hpp"

namespace hm {
namespace {

TEST(AudioClip, RecipesAreMadeOnceSharedAndNamedAndTheFirstOfANameStays)
{
    test::TestWorld world; // the log
    int made = 0;
    // 441 samples at 44100 a second last 0.01 s, the length given beside the function.
    clips::add_recipe("test_beep", {[&made] {
                                        ++made;
                                        return std::vector<float>(441, 0.25f);
                                    },
                                    0.01f});
    // Differs from the first in count and level, so if it won, the checks below would find 10
    // samples and a peak of 0.5.
    clips::add_recipe("test_beep", {[] { return std::vector<float>(10, 0.5f); }, 0.0f});
    EXPECT_TRUE(
        world.log().contains("Audio: \"test_beep\" is registered already; the first recipe stays"));
    auto clip = clips::get("test_beep");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip, clips::get("test_beep"));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(clip->name(), "test_beep");
    EXPECT_EQ(clip->sample_count(), 441u);
    // Storage at 16 bits rounds the peak, hence a tolerance of one step.
    EXPECT_NEAR(clip->peak(), 0.25f, 1.0f / AudioClip::kFullScale);
    const auto names = clips::names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "test_beep"), 1);
}

TEST(AudioClip, WithoutSynthesisAClipIsSilentAtItsRecipesLength)
{
    bool made = false;
    // 22050 samples are 0.5 s at 44100 a second, so the made and the silent clip should have equal
    // counts.
    clips::add_recipe("test_hum", {[&made] {
                                       made = true;
                                       return std::vector<float>(22050, 0.1f);
                                   },
                                   0.5f});
    clips::set_synthesis(false);
    const auto silent = clips::get("test_hum");
    // The switch is shared by all clips, so it is put back before any check can leave the test
    // early.
    clips::set_synthesis(true);
    ASSERT_TRUE(silent);
    EXPECT_FALSE(made);
    EXPECT_TRUE(silent->samples().empty());
    // This second request does run the recipe: the silent clip must not have been kept as the
    // finished one.
    EXPECT_EQ(silent->sample_count(), clips::get("test_hum")->sample_count());
    EXPECT_TRUE(made);
}

TEST(AudioClip, SamplesAreHeldAt16BitsClippedAndWithoutNonNumbers)
{
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> in = {0.0f, 0.5f,  -0.5f,         1.0f, -1.0f,
                                   1.5f, -3.0f, std::nanf(""), inf,  1e-6f};
    // 1.0 maps to 32767, so 0.5 gives 16383.5 and rounds away from zero to 16384. Values beyond ±1
    // are clipped to ±32767, NaN and infinity become 0, and 1e-6 is less than half a step.
    const std::vector<int16_t> want = {0, 16384, -16384, 32767, -32767, 32767, -32767, 0, 0, 0};
    const AudioClip clip("table", in);
    EXPECT_EQ(clip.pcm(), want);
    EXPECT_EQ(clip.sample_count(), in.size());
    // NaN and infinity are counted; the clipped 1.5 and -3.0 are not.
    EXPECT_EQ(clip.non_finite_samples(), 2u);
    EXPECT_FLOAT_EQ(clip.peak(), 1.0f);
    const std::vector<float> back = clip.samples();
    ASSERT_EQ(back.size(), in.size());
    // The first five inputs are in range and come back within half a step. The later ones were
    // clipped, replaced or rounded to 0.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(back[i], in[i], 0.5f / AudioClip::kFullScale) << i;
    }
}

TEST(AudioClip, UnknownNameGivesNullAndALogLine)
{
    test::TestWorld world;
    // An unknown name is an ordinary result for the caller to check, not an exception.
    EXPECT_EQ(clips::get("trumpet"), nullptr);
    EXPECT_TRUE(world.log().contains("Audio: no clip named \"trumpet\""));
}

} // namespace
} // namespace hm
