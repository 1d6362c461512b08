#include "platform/audio/audio_clip.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "support/test_world.hpp"

namespace hm {
namespace {

TEST(AudioClip, RecipesAreMadeOnceSharedAndNamedAndTheFirstOfANameStays)
{
    test::TestWorld world; // the log
    int made = 0;
    clips::add_recipe("test_beep", {[&made] {
                                        ++made;
                                        return std::vector<float>(441, 0.25f);
                                    },
                                    0.01f});
    clips::add_recipe("test_beep", {[] { return std::vector<float>(10, 0.5f); }, 0.0f});
    EXPECT_TRUE(
        world.log().contains("Audio: \"test_beep\" is registered already; the first recipe stays"));
    auto clip = clips::get("test_beep");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip, clips::get("test_beep"));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(clip->name(), "test_beep");
    EXPECT_EQ(clip->sample_count(), 441u);
    EXPECT_FLOAT_EQ(clip->peak(), 0.25f);
    const auto names = clips::names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "test_beep"), 1);
}

TEST(AudioClip, WithoutSynthesisAClipIsSilentAtItsRecipesLength)
{
    bool made = false;
    clips::add_recipe("test_hum", {[&made] {
                                       made = true;
                                       return std::vector<float>(22050, 0.1f);
                                   },
                                   0.5f});
    clips::set_synthesis(false);
    const auto silent = clips::get("test_hum");
    clips::set_synthesis(true);
    ASSERT_TRUE(silent);
    EXPECT_FALSE(made);
    EXPECT_TRUE(silent->samples().empty());
    EXPECT_EQ(silent->sample_count(), clips::get("test_hum")->sample_count());
    EXPECT_TRUE(made);
}

TEST(AudioClip, UnknownNameGivesNullAndALogLine)
{
    test::TestWorld world;
    EXPECT_EQ(clips::get("trumpet"), nullptr);
    EXPECT_TRUE(world.log().contains("Audio: no clip named \"trumpet\""));
}

} // namespace
} // namespace hm
