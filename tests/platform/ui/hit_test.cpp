/*
 * Checks which widget a screen point reaches, and how clicks, fingers and keys act on it. Most
 * tests start from TwoButtons, whose overlapping buttons count their own clicks, change one thing
 * and then look at the hit, the counters or the selection. Changes to the hierarchy are followed
 * by world.settle(). Input events are queued on Input and take effect in the next world.frame(),
 * and a second tap of the same key needs a frame in between for the release.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "ui_fixture.hpp"

namespace hm::test {
namespace {

// Two buttons overlapping at (960, 540); "B" comes later in the hierarchy, so it is on top.
struct TwoButtons : UiWorld {
    // These pointers are only borrowed; the objects belong to the scene.
    GameObject* canvas;
    GameObject* a;
    GameObject* b;
    int a_clicks = 0;
    int b_clicks = 0;

    TwoButtons()
    {
        canvas = &ui::canvas(scene(), "Canvas");
        // In a 1920 x 1080 window A covers x from 660 to 1060 and B from 860 to 1260, both y from
        // 440 to 640. The handlers hold the this pointer, so the fixture must not be copied or
        // moved.
        a = &ui::button(*canvas, "A", "Left", ui::center(-100, 0, 400, 200),
                        [this] { ++a_clicks; });
        b = &ui::button(*canvas, "B", "Right", ui::center(100, 0, 400, 200),
                        [this] { ++b_clicks; });
        world.settle();
    }
    std::string hit(glm::vec2 px)
    {
        // A null result becomes "none", so that the table below can compare plain names.
        Button* btn = ui.hit_test(px);
        return btn ? btn->go().name() : "none";
    }
};

TEST(HitTest, TopmostActiveInteractableWidgetTakesTheHit)
{
    struct Case {
        const char* what;
        std::function<void(TwoButtons&)> change;
        const char* expected;
    };
    // The expected name tells covering from letting through. "none" means the front widget takes
    // the hit though it cannot be clicked, while "A" means the hit passes through B.
    const Case cases[] = {
        {"later sibling is on top", [](TwoButtons&) {}, "B"},
        {"inactive top button", [](TwoButtons& t) { t.b->set_active(false); }, "A"},
        {"non-interactable top button covers",
         [](TwoButtons& t) { t.b->get<Button>()->interactable = false; }, "none"},
        {"disabled button component still covers with its image",
         [](TwoButtons& t) { t.b->get<Button>()->set_enabled(false); }, "none"},
        {"image not a raycast target lets hits through",
         [](TwoButtons& t) {
             // With the button off, the image is what still covers A, as the case before shows;
             // taking it out of raycasts as well opens the way.
             t.b->get<Button>()->set_enabled(false);
             t.b->get<Image>()->raycast_target = false;
         },
         "A"},
        {"raycast-target overlay in front blocks",
         [](TwoButtons& t) {
             ui::panel(*t.canvas, "Overlay", ui::fill(), Color::black().with_alpha(0.5f));
         },
         "none"},
        {"overlay that takes no hits does not block",
         [](TwoButtons& t) {
             ui::panel(*t.canvas, "Overlay", ui::fill(), Color::black())
                 .get<Image>()
                 ->raycast_target = false;
         },
         "B"},
        {"group switching interaction off",
         [](TwoButtons& t) { t.b->add<CanvasGroup>().interactable = false; }, "none"},
        {"group not blocking raycasts",
         [](TwoButtons& t) { t.b->add<CanvasGroup>().blocks_raycasts = false; }, "A"},
        {"canvas sorted below another canvas",
         [](TwoButtons& t) {
             // Made after the first canvas yet below it, so the sorting order outranks the order
             // of creation.
             GameObject& back = ui::canvas(t.scene(), "Back", -1);
             ui::button(back, "C", "Back", ui::fill());
         },
         "B"},
        {"canvas sorted above",
         [](TwoButtons& t) {
             GameObject& front = ui::canvas(t.scene(), "Front", 1);
             ui::button(front, "C", "Front", ui::fill());
         },
         "C"},
    };
    // Each case gets a world of its own, so no change leaks into the next one.
    for (const Case& c : cases) {
        TwoButtons t;
        c.change(t);
        t.world.settle();
        EXPECT_EQ(t.hit({960, 540}), c.expected) << c.what;
    }
}

TEST(HitTest, LabelAndInactiveParentsAndOutside)
{
    TwoButtons t;
    // Hitting the label (a child Text) reaches its button.
    EXPECT_EQ(t.hit({700, 540}), "A");
    EXPECT_EQ(t.hit({10, 10}), "none");
    t.canvas->get<Canvas>()->set_enabled(false);
    EXPECT_EQ(t.hit({700, 540}), "none");
    t.canvas->get<Canvas>()->set_enabled(true);
    // A canvas inside another one: switching it off hides its subtree.
    Canvas& inner = t.a->add<Canvas>();
    // An enabled inner canvas leaves the hit as it was; only switching it off hides A.
    EXPECT_EQ(t.hit({700, 540}), "A");
    inner.set_enabled(false);
    EXPECT_EQ(t.hit({700, 540}), "none");
    destroy(inner);
    t.world.frame();
    EXPECT_EQ(t.hit({700, 540}), "A");
    // Switched off and on again, so the "none" below is due to the inactive object alone.
    t.canvas->get<Canvas>()->set_enabled(false);
    t.canvas->get<Canvas>()->set_enabled(true);
    t.canvas->set_active(false);
    EXPECT_EQ(t.hit({700, 540}), "none");
    // A hidden widget has no centre. The tests that dereference center_of do so for visible
    // widgets only.
    EXPECT_FALSE(t.ui.center_of(*t.a).has_value());
}

TEST(Click, ClickAtRunsListenersOnlyWhenInteractable)
{
    TwoButtons t;
    EXPECT_TRUE(t.ui.click_at({1200, 540}));
    EXPECT_EQ(t.b_clicks, 1);
    t.b->get<Button>()->interactable = false;
    // x = 1000 lies in the overlap. B still covers A there, so the click reaches neither button.
    EXPECT_FALSE(t.ui.click_at({1000, 540}));
    EXPECT_EQ(t.b_clicks, 1);
    EXPECT_EQ(t.a_clicks, 0) << "a covered button is not clicked";
    // Button::click follows the same rules.
    EXPECT_FALSE(t.b->get<Button>()->click());
    // Interaction is turned back on so that the next refusal comes from the disabled component
    // alone.
    t.b->get<Button>()->interactable = true;
    t.b->get<Button>()->set_enabled(false);
    EXPECT_FALSE(t.b->get<Button>()->click());
    EXPECT_EQ(t.b_clicks, 1);
}

TEST(Click, PointerPressAndReleaseOnTheSameButton)
{
    TwoButtons t;
    Input& in = t.world.engine().input();
    // The centre of each button lies on the other's edge, at x 860 and 1060. Moving 150 outwards
    // gives 710 and 1210, points that belong to one button only.
    const glm::vec2 on_a = *t.ui.center_of(*t.a) - glm::vec2(150, 0);
    const glm::vec2 on_b = *t.ui.center_of(*t.b) + glm::vec2(150, 0);

    in.pointer_event({PointerEvent::Kind::Down, on_a});
    // The press is handled in this frame, and the release gets a frame of its own so that the
    // pressed state can be seen.
    t.world.frame();
    EXPECT_EQ(t.a->get<Button>()->state(), SelectionState::Pressed);
    EXPECT_EQ(t.a_clicks, 0) << "a press alone is no click";
    in.pointer_event({PointerEvent::Kind::Up, on_a});
    t.world.frame();
    EXPECT_EQ(t.a_clicks, 1);

    // Pressed on A, released on B: neither is clicked.
    in.pointer_event({PointerEvent::Kind::Down, on_a});
    t.world.frame();
    in.pointer_event({PointerEvent::Kind::Move, on_b});
    in.pointer_event({PointerEvent::Kind::Up, on_b});
    t.world.frame();
    // A click needs the press and the release on the same button, so this drag counts for neither.
    EXPECT_EQ(t.a_clicks, 1);
    EXPECT_EQ(t.b_clicks, 0);

    // A tap (down and up within one frame) clicks.
    in.pointer_event({PointerEvent::Kind::Down, on_b});
    in.pointer_event({PointerEvent::Kind::Up, on_b});
    t.world.frame();
    EXPECT_EQ(t.b_clicks, 1);
}

TEST(Click, EachFingerPressesItsOwnButton)
{
    TwoButtons t;
    Input& in = t.world.engine().input();
    const glm::vec2 on_a = *t.ui.center_of(*t.a) - glm::vec2(150, 0);
    const glm::vec2 on_b = *t.ui.center_of(*t.b) + glm::vec2(150, 0);

    // One finger holds A while another taps B: B is clicked, A stays pressed.
    in.pointer_event({PointerEvent::Kind::Down, on_a, 1});
    t.world.frame();
    in.pointer_event({PointerEvent::Kind::Down, on_b, 2});
    t.world.frame();
    // The third event field is the finger's id. Presses are kept per finger, so both buttons can
    // be pressed at the same time.
    EXPECT_EQ(t.a->get<Button>()->state(), SelectionState::Pressed);
    EXPECT_EQ(t.b->get<Button>()->state(), SelectionState::Pressed);
    in.pointer_event({PointerEvent::Kind::Up, on_b, 2});
    t.world.frame();
    EXPECT_EQ(t.b_clicks, 1);
    EXPECT_EQ(t.a_clicks, 0) << "the other finger's release is not A's";
    EXPECT_EQ(t.a->get<Button>()->state(), SelectionState::Pressed);
    in.pointer_event({PointerEvent::Kind::Up, on_a, 1});
    t.world.frame();
    EXPECT_EQ(t.a_clicks, 1);
    EXPECT_EQ(t.b_clicks, 1);

    // A finger that went down on A and is lifted on B clicks neither, whatever the other does.
    in.pointer_event({PointerEvent::Kind::Down, on_a, 1});
    // The second finger holds B while the first is lifted over it. That release must be matched
    // with the button its own finger went down on, or B would be clicked too early.
    in.pointer_event({PointerEvent::Kind::Down, on_b, 2});
    t.world.frame();
    in.pointer_event({PointerEvent::Kind::Move, on_b, 1});
    in.pointer_event({PointerEvent::Kind::Up, on_b, 1});
    t.world.frame();
    EXPECT_EQ(t.a_clicks, 1);
    EXPECT_EQ(t.b_clicks, 1);
    // This finger went down and up on B, so the count rises from 1 to 2.
    in.pointer_event({PointerEvent::Kind::Up, on_b, 2});
    t.world.frame();
    EXPECT_EQ(t.b_clicks, 2);
}

TEST(Click, StateTintsTheTargetGraphic)
{
    TwoButtons t;
    Button& b = *t.b->get<Button>();
    // The states get different colours, so the tint tells which one the button is in.
    b.colors.disabled = Color(0.5f, 0.5f, 0.5f, 0.5f);
    b.colors.highlighted = Color(0.9f, 0.9f, 0.9f, 1.0f);
    Input& in = t.world.engine().input();
    // A move without a press is enough to highlight the button.
    in.pointer_event({PointerEvent::Kind::Move, {1200, 540}});
    t.world.frame();
    EXPECT_EQ(t.b->get<Image>()->tint, b.colors.highlighted);
    // The pointer is still over B, so this also shows that disabled outranks highlighted.
    b.interactable = false;
    t.world.frame();
    EXPECT_EQ(t.b->get<Image>()->tint, b.colors.disabled);
    EXPECT_EQ(t.b->get<Image>()->drawn_color().a, 0.5f);
}

TEST(Navigation, TabArrowsAndEnter)
{
    TwoButtons t;
    Input& in = t.world.engine().input();
    // Arrows alone do not take the menu (they drive).
    in.tap(Key::Right);
    t.world.frame();
    EXPECT_EQ(t.ui.selected(), nullptr);

    // With nothing selected, Tab starts at the first button. From then on the arrows move the
    // selection.
    in.tap(Key::Tab);
    t.world.frame();
    ASSERT_EQ(t.ui.selected(), t.a->get<Button>());
    in.tap(Key::Right);
    t.world.frame();
    ASSERT_EQ(t.ui.selected(), t.b->get<Button>());
    t.world.frame();    // the tap's release
    in.tap(Key::Right); // nothing further right
    t.world.frame();
    EXPECT_EQ(t.ui.selected(), t.b->get<Button>());
    in.tap(Key::Enter);
    t.world.frame();
    EXPECT_EQ(t.b_clicks, 1);
    // Tab wraps, and skips what cannot be pressed.
    t.a->get<Button>()->interactable = false;
    // Going on from B would wrap to A, but A is not interactable, so the search comes back to B
    // itself.
    in.tap(Key::Tab);
    t.world.frame();
    EXPECT_EQ(t.ui.selected(), t.b->get<Button>());
}

TEST(Navigation, KeysDoNotReachButtonsUnderADialog)
{
    TwoButtons t;
    Input& in = t.world.engine().input();
    in.tap(Key::Tab);
    t.world.frame();
    ASSERT_EQ(t.ui.selected(), t.a->get<Button>());
    // A dialog opens over both buttons, with its own button.
    GameObject& dialog = ui::panel(*t.canvas, "Dialog", ui::fill(), Color::black());
    int ok = 0;
    ui::button(dialog, "BtnOk", "OK", ui::bottom(0, 100, 200, 80), [&] { ++ok; });
    // The dialog fills the canvas and now covers A, which is still the selected button when Enter
    // arrives.
    t.world.settle();
    t.world.frame();
    in.tap(Key::Enter);
    t.world.frame();
    EXPECT_EQ(t.a_clicks, 0) << "the covered button is not pressed";
    t.world.frame();
    // The covered buttons are passed over, which leaves the dialog's own button as the one to
    // select.
    in.tap(Key::Tab);
    t.world.frame();
    EXPECT_EQ(t.ui.selected()->go().name(), "BtnOk");
    t.world.frame();
    in.tap(Key::Enter);
    t.world.frame();
    EXPECT_EQ(ok, 1);
}

TEST(Navigation, ControllerStartsWithEnterAndLosesClosedPanels)
{
    TwoButtons t;
    Input& in = t.world.engine().input();
    in.tap(Key::Enter); // the controller's A: takes the menu, clicks nothing yet
    t.world.frame();
    ASSERT_EQ(t.ui.selected(), t.a->get<Button>());
    EXPECT_EQ(t.a_clicks, 0);
    t.world.frame(); // the tap's release
    in.tap(Key::Enter);
    t.world.frame();
    EXPECT_EQ(t.a_clicks, 1);
    // Closing the panel hands the arrows back to driving.
    t.a->set_active(false);
    // The selection is dropped in a frame after its button became inactive, not by set_active
    // itself.
    t.world.frame();
    EXPECT_EQ(t.ui.selected(), nullptr);
    // With no selection left, an arrow must not start a new one.
    in.tap(Key::Left);
    t.world.frame();
    EXPECT_EQ(t.ui.selected(), nullptr);
}

TEST(Navigation, SliderTakesLeftAndRightWhileSelected)
{
    UiWorld u;
    GameObject& canvas = ui::canvas(u.scene(), "Canvas");
    Slider& s = ui::slider(canvas, "S", ui::center(0, 0, 400, 40), 0, 1, 0.5f);
    u.world.settle();
    // Selected directly, so the test does not depend on Tab.
    u.ui.select(&s);
    Input& in = u.world.engine().input();
    in.tap(Key::Right);
    u.world.frame();
    // One tap moves the value by a tenth on the range 0 to 1, from 0.5 to 0.6. The key is used up
    // by the slider, so the selection stays.
    EXPECT_NEAR(s.value(), 0.6f, 1e-5);
    EXPECT_EQ(u.ui.selected(), &s);
}

TEST(ListUi, PathsLabelsAndKinds)
{
    TwoButtons t;
    GameObject& panel = ui::panel(*t.canvas, "Panel", ui::fill());
    ui::text(panel, "Title", "GARAGE", 40);
    ui::slider(panel, "Bar", ui::bottom(0, 50, 600, 40));
    t.b->set_active(false);
    t.world.settle();
    const auto entries = t.ui.list_active();
    // The entries are A, the title and the slider. The canvas and the panel are not listed, A's
    // label is part of A's own entry, and the inactive B is left out.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].path, "Canvas/A");
    EXPECT_EQ(entries[0].label, "Left");
    EXPECT_EQ(entries[0].kind, "Button");
    EXPECT_TRUE(entries[0].interactable);
    EXPECT_EQ(entries[1].path, "Canvas/Panel/Title");
    EXPECT_EQ(entries[1].kind, "Text");
    EXPECT_EQ(entries[1].label, "GARAGE");
    EXPECT_EQ(entries[2].kind, "Slider");
}

} // namespace
} // namespace hm::test
