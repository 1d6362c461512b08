// The splash tells a keyboard player the keys and a touch player the on-screen controls, and
// a phone's player learns it from the first finger even when the page said nothing.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/input/input.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui_system.hpp"
#include "scenes/scenes.hpp"
#include "support/test_world.hpp"

namespace {

using hm::test::object_at;
using hm::test::TestWorld;

// Each case must show the keys first, then plays its input, and one frame later the hint must
// match the case's own text. The first two cases expect no change, the last two a switch to touch.
TEST(TouchHints, TheSplashNamesTheKeysOrThePadAsThePlayerPlays)
{
    const std::string keys = "Drive with W A S D or the arrow keys";
    const std::string touch = "Steer with the slider, drive with the GAS and BRAKE pedals";
    struct Case {
        const char* name;
        std::function<void(hm::Input&)> play;
        // Refers to one of the two strings above instead of copying it, so both must outlive the
        // table.
        const std::string& hint;
    };
    const Case cases[] = {
        {"a keyboard and mouse", [](hm::Input&) {}, keys},
        {"a mouse click",
         [](hm::Input& in) {
             in.pointer_event({hm::PointerEvent::Kind::Down, {5, 5}});
         },
         keys},
        {"a touch screen reported", [](hm::Input& in) { in.set_touch_screen(true); }, touch},
        {"a finger on the splash",
         [](hm::Input& in) {
             // The same press at the same point as the mouse click; only the third field, 1 here
             // and left at its default there, tells the two apart.
             in.pointer_event({hm::PointerEvent::Kind::Down, {5, 5}, 1});
         },
         touch},
    };
    for (const Case& c : cases) {
        // A fresh world per case, so a touch seen in one cannot spoil the next one's check for the
        // keys.
        TestWorld world;
        world.engine().add_system(std::make_unique<hm::UiSystem>());
        std::string error;
        ASSERT_TRUE(scenes::register_all(world.engine().scenes(), error)) << error;
        world.load_now("Boot");
        // Swapping the screens by hand avoids any input before the first check.
        object_at("Canvas/ConsentScreen")->set_active(false);
        object_at("Canvas/SplashScreen")->set_active(true);
        world.frame();
        const hm::Text* hint = object_at("Canvas/SplashScreen/Hint")->get<hm::Text>();
        ASSERT_NE(hint, nullptr);
        // Without this check, a hint stuck on the touch text would pass the last two cases.
        EXPECT_EQ(hint->text, keys) << c.name << ": before any input";
        c.play(world.engine().input());
        world.frame();
        EXPECT_EQ(hint->text, c.hint) << c.name;
    }
}

TEST(TouchHints, TheStepListNamesTheButtonsAloneOnceAFingerTouches)
{
    TestWorld world;
    world.engine().add_system(std::make_unique<hm::UiSystem>());
    std::string error;
    ASSERT_TRUE(scenes::register_all(world.engine().scenes(), error)) << error;
    world.load_now("GamePlay");
    world.seconds(1.0f);
    const hm::Text* attach = object_at("Canvas/HUD/Steps/Step2")->get<hm::Text>();
    const hm::Text* lower = object_at("Canvas/HUD/Steps/Step3")->get<hm::Text>();
    ASSERT_TRUE(attach && lower);
    EXPECT_EQ(attach->text, "[ ] Attach it: E or ATTACH");
    EXPECT_EQ(lower->text, "[ ] Lower it: F or LOWER");
    // The first finger, on an unchanged step: the lines are written again.
    world.engine().input().pointer_event({hm::PointerEvent::Kind::Down, {5, 5}, 1});
    // The press is only queued against the text until a frame has run, so the lines are read after
    // it.
    world.frame();
    // The box is still empty, so the wording changed without the step being done.
    EXPECT_EQ(attach->text, "[ ] Attach it: tap ATTACH");
    EXPECT_EQ(lower->text, "[ ] Lower it: tap LOWER");
}

} // namespace
