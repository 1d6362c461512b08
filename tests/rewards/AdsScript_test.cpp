/*
 * Checks that the advert facade is a set of inert calls: each request, made three times over,
 * leaves the log, analytics, saved score, time scale and running sequences as they were. A second
 * test follows the static instance pointer as a newer facade takes it over, survives a scene load
 * and is cleared once that facade is destroyed.
 */
#include <gtest/gtest.h>

#include "platform/core/time.hpp"
#include "rewards/AdsScript.hpp"
#include "support/test_world.hpp"

using hm::test::TestWorld;

TEST(AdsScript, EveryRequestReturnsAtOnceAndChangesNothing)
{
    TestWorld world;
    auto& ads = world.spawn<AdsScript>("Ads");
    world.prefs().set_int("TotalScore", 7);
    const size_t log_before = world.log().lines().size();
    const uint64_t frame = world.time().frame_count();
    for (int round = 0; round < 3; ++round) {
        ads.ShowInterstitial();
        ads.ShowVideoAd();
        ads.ShowBannerOnTop();
        ads.ShowBannerOnBottom();
        ads.ShowBannerMedium();
        ads.HideBanner();
        ads.PausedAds();
        ads.FailedAds();
        ads.CompletedAds();
        ads.alternativeAds();
    }
    // Work that a request had put off would show up in these frames; the frame count must then
    // have risen by exactly three.
    world.frames(3);
    EXPECT_EQ(world.log().lines().size(), log_before);
    EXPECT_TRUE(world.engine().analytics().events().empty());
    EXPECT_EQ(world.prefs().get_int("TotalScore", 0), 7);
    EXPECT_FLOAT_EQ(world.time().time_scale(), 1.0f);
    EXPECT_EQ(world.engine().running_sequences(), 0u);
    EXPECT_EQ(world.time().frame_count(), frame + 3);
}

TEST(AdsScript, ALaterFacadeReplacesTheInstanceAndAKeptOneOutlivesItsScene)
{
    TestWorld world;
    auto& first = world.spawn<AdsScript>("Ads");
    EXPECT_EQ(AdsScript::instance.get(), &first);
    auto& second = world.spawn<AdsScript>("Ads 2");
    EXPECT_EQ(AdsScript::instance.get(), &second);

    second.go().keep_across_loads();
    world.engine().scenes().add({"Other", -1, {}, [](hm::Scene&, const hm::PreparedScene&) {}});
    world.load_now("Other");
    EXPECT_EQ(AdsScript::instance.get(), &second) << "a facade kept across loads still answers";
    second.go().destroy();
    world.frame();
    EXPECT_EQ(AdsScript::instance.get(), nullptr)
        << "a destroyed facade leaves no dangling instance";
}
