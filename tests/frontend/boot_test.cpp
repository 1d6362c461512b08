// The boot scene: consent screen, splash and the fade overlay.

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "frontend/Links.hpp"
#include "platform/core/engine.hpp"
#include "progress/keys.hpp"
#include "support/test_world.hpp"

namespace {

using hm::test::TestWorld;

/// A boot scene in a test world, with an empty "Menu" to load.
struct BootWorld {
    TestWorld world;
    fixtures::Shared shared;
    Fade* fade = nullptr;
    fixtures::Boot boot;

    explicit BootWorld(int is_first_time)
    {
        fixtures::ResetStatics();
        world.engine().scenes().add(
            {"Menu", -1, {}, [](hm::Scene& s, const hm::PreparedScene&) { s.create("MenuRoot"); }});
        if (is_first_time >= 0) {
            kIsFirstTime.set(is_first_time);
        }
        shared = fixtures::AddShared(world.scene());
        fade = &fixtures::AddFade(world.scene());
        boot = fixtures::AddBoot(world.scene());
        world.settle();
    }
    const std::string& scene() { return world.engine().scenes().active_name(); }
};

TEST(ConsentScreen, FirstStartShowsConsentAndMarksItAtOnce)
{
    BootWorld w(-1); // key absent
    EXPECT_EQ(kIsFirstTime.get(), 2);
    EXPECT_TRUE(w.boot.consentScreen->active_self());
    EXPECT_FALSE(w.boot.splashScreen->active_self());

    // Nothing happens while the player reads: no splash, no menu.
    w.world.seconds(10.0f);
    EXPECT_TRUE(w.boot.consentScreen->active_self());
    EXPECT_EQ(w.scene(), "Test");

    // Accept: overlay at once, splash 0.6 s later under it, overlay gone at 0.8.
    w.boot.consent->ClickYes();
    EXPECT_TRUE(w.fade->FadeImage->active_self());
    w.world.frames(29);
    EXPECT_FALSE(w.boot.splashScreen->active_self());
    w.world.frames(1); // T + 0.6
    EXPECT_TRUE(w.boot.splashScreen->active_self());
    EXPECT_FALSE(w.boot.consentScreen->active_self());
    EXPECT_TRUE(w.fade->FadeImage->active_self());
    w.world.frames(10); // T + 0.8
    EXPECT_FALSE(w.fade->FadeImage->active_self());

    // "Menu" follows 7 s after the splash was shown (T + 7.6).
    w.world.frames(340); // T + 7.6 - one frame
    EXPECT_EQ(w.scene(), "Test");
    w.world.frames(1);
    EXPECT_EQ(w.scene(), "Menu");
}

TEST(ConsentScreen, LaterStartsGoStraightToTheSplash)
{
    for (int stored : {2, 1, 7}) {
        BootWorld w(stored);
        EXPECT_FALSE(w.boot.consentScreen->active_self()) << stored;
        EXPECT_TRUE(w.boot.splashScreen->active_self()) << stored;
        EXPECT_EQ(kIsFirstTime.get(), stored) << "only a first start writes the key";
        // The splash's first frame is at 0.02 s; "Menu" comes 7 s after it.
        w.world.frames(350);
        EXPECT_EQ(w.scene(), "Test") << stored;
        w.world.frames(1);
        EXPECT_EQ(w.scene(), "Menu") << stored;
    }
}

TEST(ConsentScreen, NoOpensThePrivacyPolicyAndKeepsTheScreen)
{
    BootWorld w(0);
    w.boot.consent->ClickNo();
    w.world.seconds(1.0f);
    ASSERT_EQ(w.world.engine().platform().opened_urls().size(), 1u);
    EXPECT_EQ(w.world.engine().platform().opened_urls()[0], frontend::Links().privacy);
    EXPECT_TRUE(w.boot.consentScreen->active_self());
    EXPECT_FALSE(w.boot.splashScreen->active_self());
    EXPECT_EQ(fixtures::Clicks(), 0u) << "the consent screen's No plays no click";
    // The player can still accept.
    w.boot.consent->ClickYes();
    w.world.seconds(0.62f);
    EXPECT_TRUE(w.boot.splashScreen->active_self());
}

TEST(SplashScreen, BarFillsInFiveSecondsAndLogoPlaysAtOne)
{
    BootWorld w(2);
    w.world.frames(50); // the splash's first frame is at 0.02 s
    EXPECT_EQ(w.boot.logo->trigger_count("Transition"), 0);
    w.world.frames(1); // 1 s after it
    EXPECT_EQ(w.boot.logo->trigger_count("Transition"), 1);
    EXPECT_NEAR(w.boot.bar->value(), 0.2f, 0.01f);
    w.world.seconds(2.5f);
    EXPECT_NEAR(w.boot.bar->value(), 0.7f, 0.01f);
    w.world.seconds(1.6f); // 5.1 s
    EXPECT_FLOAT_EQ(w.boot.bar->value(), 1.0f);
    w.world.seconds(1.8f); // 6.9 s: still full, still the splash
    EXPECT_FLOAT_EQ(w.boot.bar->value(), 1.0f);
    EXPECT_EQ(w.boot.logo->trigger_count("Transition"), 1);
    EXPECT_EQ(w.scene(), "Test");
}

TEST(SplashScreen, PausedTimeHoldsTheSplash)
{
    BootWorld w(2);
    w.world.time().set_time_scale(0.0f);
    w.world.seconds(20.0f);
    EXPECT_EQ(w.scene(), "Test");
    EXPECT_FLOAT_EQ(w.boot.bar->value(), 0.0f);
    w.world.time().set_time_scale(1.0f);
    w.world.seconds(7.02f);
    EXPECT_EQ(w.scene(), "Menu");
}

TEST(Fade, OperationsShowTheOverlayAndHideItOnTime)
{
    struct Case {
        void (Fade::*op)();
        const char* trigger;
        int hide_frames; // 0.8 s, 0.8 s, 1.0 s at 0.02 s a frame
    };
    const Case cases[] = {
        {&Fade::FadeIn, "FadeIn", 40},
        {&Fade::FadeOut, "FadeOut", 40},
        {&Fade::FadeInOut, "Fade", 50},
    };
    for (const Case& c : cases) {
        BootWorld w(2);
        auto* animator = w.fade->get<hm::Animator>();
        (w.fade->*c.op)();
        EXPECT_TRUE(w.fade->FadeImage->active_self()) << c.trigger;
        EXPECT_EQ(animator->trigger_count(c.trigger), 1) << c.trigger;
        w.world.frames(c.hide_frames - 1);
        EXPECT_TRUE(w.fade->FadeImage->active_self()) << c.trigger;
        w.world.frames(1);
        EXPECT_FALSE(w.fade->FadeImage->active_self()) << c.trigger;
    }
}

TEST(Fade, SecondFadeInKeepsTheFirstHide)
{
    BootWorld w(2);
    w.fade->FadeIn();
    w.world.seconds(0.4f);
    w.fade->FadeIn(); // the first hide is still due at 0.8
    EXPECT_EQ(w.fade->get<hm::Animator>()->trigger_count("FadeIn"), 2);
    w.world.seconds(0.38f);
    EXPECT_TRUE(w.fade->FadeImage->active_self());
    w.world.seconds(0.02f); // 0.8 s after the first call
    EXPECT_FALSE(w.fade->FadeImage->active_self()) << "the first call's hide fired";
    w.world.seconds(0.5f); // the second hide fires on a hidden overlay
    EXPECT_FALSE(w.fade->FadeImage->active_self());
}

TEST(Fade, FirstInstanceSurvivesSceneChangesAndKeepsTheStatic)
{
    BootWorld w(2);
    Fade* first = w.fade;
    EXPECT_EQ(Fade::FadeInstance.get(), first);
    w.world.frame(); // before its first frame it marks itself to survive
    w.world.engine().scenes().add(
        {"Later", -1, {}, [](hm::Scene& s, const hm::PreparedScene&) { fixtures::AddFade(s); }});
    w.world.load_now("Later");
    w.world.frame();
    ASSERT_TRUE(Fade::FadeInstance);
    EXPECT_EQ(Fade::FadeInstance.get(), first) << "a later Fade leaves the first in place";
    first->FadeIn();
    EXPECT_TRUE(first->FadeImage->active_self());
}

TEST(Fade, DestroyedInstanceCountsAsEmpty)
{
    {
        BootWorld w(2);
        ASSERT_TRUE(Fade::FadeInstance);
    }
    EXPECT_FALSE(Fade::FadeInstance) << "the old world's overlay is gone";
    BootWorld w(2);
    EXPECT_EQ(Fade::FadeInstance.get(), w.fade);
}

TEST(Fade, TransitionWaitsFadeInTime)
{
    BootWorld w(2);
    w.fade->FadeInTime = 0.3f;
    w.boot.consentScreen->set_active(true);
    w.boot.splashScreen->set_active(false);
    w.boot.consent->ClickYes();
    w.world.frames(14);
    EXPECT_FALSE(w.boot.splashScreen->active_self());
    w.world.frames(1); // 0.3 s
    EXPECT_TRUE(w.boot.splashScreen->active_self());
    w.world.frames(10); // hidden at 0.5 s
    EXPECT_FALSE(w.fade->FadeImage->active_self());
}

} // namespace
