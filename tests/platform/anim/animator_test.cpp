/*
 * Plays clips on an Animator by trigger name and checks the values they write to the animated
 * objects. set_trigger() picks the clip and shows its first frame, then each world frame of 0.1 s
 * moves it on by scaled time. Tracks can drive alpha, scale and position, on the animator's own
 * object or on a named child. FadeRig holds the overlay and its three clips for the first two
 * tests; the others build their own logo.
 */
#include <gtest/gtest.h>

#include "platform/anim/animator.hpp"
#include "platform/ui/ui_builder.hpp"
#include "support/test_world.hpp"

namespace hm::test {
namespace {

// A fade overlay as the boot scene builds it: an image under a canvas group, animated by
// "FadeIn" (0 -> 1 over 0.5 s), "FadeOut" (1 -> 0) and "Fade" (in and out).
struct FadeRig {
    // At 0.1 s a frame, a 0.5 s fade takes 5 frames.
    TestWorld world{0.1f};
    GameObject* canvas;
    GameObject* overlay;
    Animator* animator;

    FadeRig()
    {
        canvas = &ui::canvas(world.scene(), "Canvas");
        overlay = &ui::panel(*canvas, "Fade", ui::fill(), Color::black());
        overlay->add<CanvasGroup>();
        animator = &overlay->add<Animator>();
        animator->add_clip("FadeIn", AnimClip::fade(0.0f, 1.0f, 0.5f));
        animator->add_clip("FadeOut", AnimClip::fade(1.0f, 0.0f, 0.5f));
        AnimClip both;
        // Each key is a time in seconds and an alpha: up to 1 at 0.5 s, back to 0 at 1 s.
        both.alpha = {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}};
        animator->add_clip("Fade", both);
        world.settle();
    }
    float alpha() const { return overlay->get<CanvasGroup>()->alpha; }
};

TEST(Animator, TriggerPlaysItsClipInScaledTime)
{
    FadeRig r;
    r.animator->set_trigger("FadeIn");
    EXPECT_FLOAT_EQ(r.alpha(), 0.0f) << "the clip's first frame shows at once";
    // 2 frames are 0.2 s of a 0.5 s fade, so alpha is 0.2 / 0.5 = 0.4.
    r.world.frames(2);
    EXPECT_NEAR(r.alpha(), 0.4f, 1e-4);
    r.world.time().set_time_scale(0.0f);
    r.world.frames(10);
    EXPECT_NEAR(r.alpha(), 0.4f, 1e-4) << "a paused game holds the clip";
    r.world.time().set_time_scale(1.0f);
    // This makes 0.7 s in all, beyond the clip's end: alpha must rest on the last key and not run
    // past 1.
    r.world.frames(5);
    EXPECT_FLOAT_EQ(r.alpha(), 1.0f);
    EXPECT_FALSE(r.animator->is_playing());

    r.animator->set_trigger("Fade");
    r.world.frames(5);
    EXPECT_NEAR(r.alpha(), 1.0f, 1e-4);
    r.world.frames(5);
    EXPECT_NEAR(r.alpha(), 0.0f, 1e-4);
    EXPECT_EQ(r.animator->last_trigger(), "Fade");
    // Counts are kept by name, so the later "Fade" leaves this one at 1.
    EXPECT_EQ(r.animator->trigger_count("FadeIn"), 1);
}

TEST(Animator, UnknownTriggerIsRecordedAndDoesNothing)
{
    FadeRig r;
    r.animator->set_trigger("FadeOut");
    r.world.frames(2);
    // FadeOut is 0.2 s in, so this is about 0.6. Another 0.2 s brings it down to about 0.2.
    const float before = r.alpha();
    r.animator->set_trigger("Transition");
    r.world.frames(2);
    EXPECT_EQ(r.animator->last_trigger(), "Transition");
    EXPECT_EQ(r.animator->trigger_count("Transition"), 1);
    // The recorded trigger and the playing state part ways here: a name without a clip changes the
    // first and not the second.
    EXPECT_EQ(r.animator->current_state(), "FadeOut");
    EXPECT_LT(r.alpha(), before) << "the playing clip goes on";
}

TEST(Animator, ScaleAndPositionTracksOnChildAndGraphicAlpha)
{
    TestWorld world(0.1f);
    GameObject& canvas = ui::canvas(world.scene(), "Canvas");
    GameObject& logo = ui::panel(canvas, "Logo", ui::center(0, 0, 200, 200));
    Image& pic = ui::image(logo, "Pic", ui::fill(), Color::white());
    Animator& a = logo.add<Animator>();
    AnimClip clip;
    clip.scale = {{0.0f, glm::vec3(0.5f)}, {1.0f, glm::vec3(1.0f)}};
    clip.position = {{0.0f, {0, -100, 0}}, {1.0f, {0, 0, 0}}};
    a.add_clip("Transition", clip);
    // A second clip under the same name joins the first instead of replacing it, so one trigger
    // runs scale, position and the alpha of the child "Pic" together.
    a.add_clip("Transition", AnimClip::fade(0.0f, 1.0f, 1.0f, "Pic"));
    world.settle();
    a.set_trigger("Transition");
    // Halfway through 1 s: scale 0.5 + 0.5 * 0.5 = 0.75, y from -100 to -50, alpha 0.5.
    world.frames(5);
    EXPECT_NEAR(logo.local_scale().x, 0.75f, 1e-4);
    // On a UI object the position track moves the anchored position.
    EXPECT_NEAR(logo.get<RectTransform>()->anchored_position.y, -50.0f, 1e-3);
    EXPECT_NEAR(pic.color.a, 0.5f, 1e-4);
    world.frames(10);
    EXPECT_FLOAT_EQ(logo.local_scale().x, 1.0f);
    EXPECT_FLOAT_EQ(pic.color.a, 1.0f);
}

TEST(Animator, FadeOfAnObjectWithoutGraphicFadesItsSubtree)
{
    TestWorld world(0.1f);
    GameObject& canvas = ui::canvas(world.scene(), "Canvas");
    GameObject& logo = ui::panel(canvas, "Logo", ui::center(0, 0, 600, 200));
    ui::text(logo, "Name", "HARROWMERE", 80);
    Animator& a = logo.add<Animator>();
    a.add_clip("Transition", AnimClip::fade(0.0f, 1.0f, 1.0f));
    world.settle();
    a.set_trigger("Transition");
    world.frames(5);
    // The test adds no CanvasGroup to the logo itself. A group's alpha covers everything below it,
    // which is how the text fades along.
    ASSERT_NE(logo.get<CanvasGroup>(), nullptr);
    EXPECT_NEAR(logo.get<CanvasGroup>()->alpha, 0.5f, 1e-4);
}

} // namespace
} // namespace hm::test
