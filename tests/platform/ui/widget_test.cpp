/*
 * Puts one widget on the canvas of a fresh headless UI world, changes it through its fields and
 * setters, a pointer event or a click, then checks the value, rectangle or draw list that results.
 * Pointer events go to the engine's input and are followed by a frame, while clicks go straight to
 * the UI system. Tests that read the draw list settle the world and lay out before the first emit.
 * Centred widgets lie around (960, 540), which the pointer positions rely on.
 */
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/font.hpp"
#include "ui_fixture.hpp"

namespace hm::test {
namespace {

TEST(Slider, ValueStaysInsideTheRange)
{
    struct Case {
        float min, max;
        bool whole;
        float set;
        float expected;
    };
    // With whole numbers on, the value is rounded and still held to the range: 3.6 gives 4, and 12
    // gives 10.
    const Case cases[] = {
        {0, 1, false, 1.5f, 1.0f}, {0, 1, false, -0.2f, 0.0f}, {2, 5, false, 0.0f, 2.0f},
        {2, 5, false, 3.5f, 3.5f}, {0, 10, true, 3.6f, 4.0f},  {0, 10, true, 12.0f, 10.0f},
    };
    UiWorld u;
    GameObject& canvas = ui::canvas(u.scene(), "Canvas");
    Slider& s = ui::slider(canvas, "S", ui::center(0, 0, 400, 40));
    u.world.settle();
    // One slider serves all the rows, so the range goes in before the value. Between the two range
    // writes the minimum may pass the old maximum (2 over 1 in the third row); the value is
    // checked only after set_value.
    for (const Case& c : cases) {
        s.min_value = c.min;
        s.max_value = c.max;
        s.whole_numbers = c.whole;
        s.set_value(c.set);
        EXPECT_FLOAT_EQ(s.value(), c.expected) << c.min << ".." << c.max << " set " << c.set;
    }
}

TEST(Slider, ProgressAddedEachFrameFillsAndNotifiesOnChange)
{
    UiWorld u;
    GameObject& canvas = ui::canvas(u.scene(), "Canvas");
    Slider& s = ui::slider(canvas, "S", ui::center(0, 0, 400, 40));
    u.world.settle();
    std::vector<float> seen;
    s.on_value_changed.add_listener([&](float v) { seen.push_back(v); });
    // The steps ask for 0.3, 0.6, 0.9 and 1.2, the last held at 1. The fifth asks for 1.3, lands
    // on 1 again and leaves the listener silent.
    for (int i = 0; i < 5; ++i) {
        s.set_value(s.value() + 0.3f);
    }
    EXPECT_FLOAT_EQ(s.value(), 1.0f);
    ASSERT_EQ(seen.size(), 4u) << "full after four steps; the fifth changes nothing";
    EXPECT_FLOAT_EQ(seen[2], 0.9f);
    // The fill rectangle reaches the value.
    s.set_value(0.25f);
    EXPECT_FLOAT_EQ(s.fill_rect->anchor_max.x, 0.25f);
    // No frame runs after set_value, so the moved anchor must show in the rectangle at once: a
    // quarter of 400 units is 100.
    const glm::vec4 bar = s.go().get<RectTransform>()->screen_rect();
    const glm::vec4 fill = s.fill_rect->screen_rect();
    EXPECT_NEAR(fill.z, bar.z * 0.25f, 0.01f);
    // Narrowing the range keeps the value inside it.
    s.max_value = 0.1f;
    EXPECT_FLOAT_EQ(s.value(), 0.1f);
}

TEST(Slider, DragSetsValueFromPointer)
{
    UiWorld u;
    GameObject& canvas = ui::canvas(u.scene(), "Canvas");
    Slider& s = ui::slider(canvas, "S", ui::center(0, 0, 400, 40), 0, 10, 0);
    u.world.settle();
    Input& in = u.world.engine().input();
    // The slider is 400 wide and centred, so it starts at x = 760. A press 100 units in is a
    // quarter of the way, or 2.5 on a range of 0 to 10.
    in.pointer_event({PointerEvent::Kind::Down, {760 + 100, 540}});
    u.world.frame();
    EXPECT_NEAR(s.value(), 2.5f, 0.01f);
    // No Up event came, so the drag goes on although 2000 is far past the right edge at 1160; the
    // value stops at the maximum.
    in.pointer_event({PointerEvent::Kind::Move, {2000, 540}});
    u.world.frame();
    EXPECT_FLOAT_EQ(s.value(), 10.0f);
}

TEST(Scrollbar, ValueClampsSnapsAndMovesHandle)
{
    UiWorld u;
    GameObject& canvas = ui::canvas(u.scene(), "Canvas");
    Scrollbar& sb =
        ui::scrollbar(canvas, "SB", ui::right(0, 0, 30, 800), Direction::BottomToTop, 0.25f);
    u.world.settle();
    sb.set_value(1.7f);
    EXPECT_FLOAT_EQ(sb.value(), 1.0f);
    // A handle of size 0.25 has 0.75 of the track left to travel, so at value 1 it spans 0.75 to
    // 1.
    EXPECT_FLOAT_EQ(sb.handle_rect->anchor_max.y, 1.0f);
    EXPECT_FLOAT_EQ(sb.handle_rect->anchor_min.y, 0.75f);
    sb.set_value(0.0f);
    EXPECT_FLOAT_EQ(sb.handle_rect->anchor_min.y, 0.0f);
    // Five steps are the stops 0, 0.25, 0.5, 0.75 and 1; 0.3 is nearest to 0.25.
    sb.number_of_steps = 5;
    sb.set_value(0.3f);
    EXPECT_FLOAT_EQ(sb.value(), 0.25f);
}

TEST(Image, FillAmountStaysInsideZeroToOne)
{
    UiWorld u;
    GameObject& canvas = ui::canvas(u.scene(), "Canvas");
    Image& img = ui::fill_bar(canvas, "Bar", ui::center(0, 0, 400, 40), Color::white(), 0.8f);
    // The sum would be 1.2. Plain assignment to the field is enough to keep the amount in range,
    // with no setter to call.
    img.fill_amount += 0.2f;
    img.fill_amount += 0.2f;
    EXPECT_FLOAT_EQ(img.fill_amount, 1.0f);
    img.fill_amount = -3.0f;
    EXPECT_FLOAT_EQ(img.fill_amount, 0.0f);
    img.fill_amount = 0.4f;
    img.fill_method = FillMethod::Radial360;
    img.fill_origin = 2;
    u.world.settle();

    UiDrawList list;
    u.ui.layout();
    u.ui.emit(list);
    ASSERT_EQ(list.quad_count(), 1u);
    const UiQuad& q = std::get<UiQuad>(list.items()[0]);
    EXPECT_EQ(q.fill_method, kUiFillRadial360);
    EXPECT_FLOAT_EQ(q.fill_amount, 0.4f);
    EXPECT_EQ(q.fill_origin, 2);
    // An empty filled image draws nothing; a simple image ignores the amount.
    img.fill_amount = 0.0f;
    // Cleared so that the count covers this emit alone. No layout is run again: emit picks up the
    // new amount, and later the new type, by itself.
    list.clear();
    u.ui.emit(list);
    EXPECT_EQ(list.quad_count(), 0u);
    img.type = ImageType::Simple;
    list.clear();
    u.ui.emit(list);
    ASSERT_EQ(list.quad_count(), 1u);
    EXPECT_EQ(std::get<UiQuad>(list.items()[0]).fill_method, kUiFillNone);
}

TEST(Text, ColourSizeAlignmentAndGroupAlphaReachTheDrawList)
{
    UiWorld u;
    u.resize(960, 540); // canvas scale 0.5
    GameObject& canvas = ui::canvas(u.scene(), "Canvas");
    GameObject& panel = ui::panel(canvas, "Panel", ui::fill());
    panel.add<CanvasGroup>().alpha = 0.5f;
    Text& t = ui::text(panel, "Timer", "0:09", 60, ui::top(0, -10, 400, 100),
                       TextAnchor::UpperRight, Color::white());
    t.color = Color::red();
    u.world.settle();
    UiDrawList list;
    u.ui.layout();
    u.ui.emit(list);
    ASSERT_EQ(list.text_count(), 1u);
    // std::get throws on the wrong kind, so this also needs the panel, made without a colour, to
    // put no quad ahead of the label.
    const UiText& d = std::get<UiText>(list.items()[0]);
    EXPECT_EQ(d.text, "0:09");
    EXPECT_FLOAT_EQ(d.size, 30.0f);
    EXPECT_EQ(d.align, kUpperRight);
    EXPECT_EQ(d.color, Color(1, 0, 0, 0.5f));
    // The 400-unit box is 200 pixels wide at this scale, and centred on 480 it starts at 380; the
    // 10-unit drop from the top becomes 5.
    EXPECT_NEAR(d.rect.x, 380, 0.01f);
    EXPECT_NEAR(d.rect.y, 5, 0.01f);
}

TEST(Text, BestFitShrinksToTheRect)
{
    if (!Font::default_font().loaded()) {
        GTEST_SKIP() << "no font on this machine";
    }
    UiWorld u;
    GameObject& canvas = ui::canvas(u.scene(), "Canvas");
    Text& t = ui::text(canvas, "T", "A LONG LINE OF TEXT", 80, ui::center(0, 0, 300, 60));
    t.wrap = false;
    EXPECT_FLOAT_EQ(t.fitted_size({300, 60}), 80.0f) << "best fit off";
    t.best_fit = true;
    const float s = t.fitted_size({300, 60});
    EXPECT_LT(s, 80.0f);
    EXPECT_LE(t.measure(s).x, 300.0f);
    // Two units larger must already overflow, which rules out a fit that merely shrinks the text
    // far too much.
    EXPECT_GT(t.measure(s + 2.0f).x, 300.0f) << "not smaller than needed";
}

TEST(Toggle, ClickFlipsAndShowsCheckmark)
{
    UiWorld u;
    GameObject& canvas = ui::canvas(u.scene(), "Canvas");
    Toggle& tg = ui::toggle(canvas, "T", ui::center(0, 0, 100, 100), true);
    u.world.settle();
    int changes = 0;
    tg.on_value_changed.add_listener([&](bool) { ++changes; });
    EXPECT_TRUE(u.ui.click_at({960, 540}));
    EXPECT_FALSE(tg.is_on);
    EXPECT_FALSE(tg.graphic->enabled());
    // A toggle that is not interactable lets the click go untaken, so neither its state nor the
    // change count moves.
    tg.interactable = false;
    EXPECT_FALSE(u.ui.click_at({960, 540}));
    EXPECT_FALSE(tg.is_on);
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace hm::test
