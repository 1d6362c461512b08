// The UI lays out and draws again only what changed, and what it hands the renderer is always
// what a layout from nothing gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/render/ui_draw_list.hpp"
#include "platform/ui/canvas_group.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/text.hpp"
#include "ui_fixture.hpp"

namespace hm::test {
namespace {

struct Screen {
    UiWorld u;
    GameObject* panel = nullptr;
    Text* label = nullptr;
    Image* icon = nullptr;
    Image* other = nullptr;

    Screen()
    {
        GameObject& canvas = ui::canvas(u.scene(), "Canvas");
        panel = &ui::panel(canvas, "Panel", ui::center(-300, 0, 400, 200), Color::white());
        label = &ui::text(*panel, "Label", "Ready", 30.0f);
        icon = &ui::image(*panel, "Icon", ui::center(0, 0, 50, 50), Color::rgb8(200, 0, 0));
        other = &ui::image(canvas, "Other", ui::center(300, 0, 100, 100));
        u.world.settle();
    }
};

/// The list a UI system that has never laid anything out draws for the same objects.
UiDrawList from_nothing(UiWorld& u)
{
    UiSystem& fresh = u.world.engine().add_system(std::make_unique<UiSystem>());
    fresh.layout();
    UiDrawList list;
    fresh.emit(list);
    return list;
}

TEST(ChangeDrivenUi, LaysOutAndDrawsOnlyWhatChanged)
{
    struct Case {
        const char* what;
        std::function<void(Screen&)> change;
        uint64_t laid_out;
        uint64_t drawn;
    };
    const Case cases[] = {
        {"nothing", [](Screen&) {}, 0, 0},
        {"a label's text", [](Screen& s) { s.label->text = "Steady as she goes"; }, 0, 1},
        {"an image's colour", [](Screen& s) { s.other->color = Color::rgb8(0, 0, 200); }, 0, 1},
        {"a fill",
         [](Screen& s) {
             s.icon->type = ImageType::Filled;
             s.icon->fill_amount = 0.25f;
         },
         0, 1},
        // The panel's rect changes and carries its children along; its sibling stays.
        {"a panel moved",
         [](Screen& s) { s.panel->get<RectTransform>()->anchored_position.x += 40.0f; }, 3, 3},
        {"a panel's scale",
         [](Screen& s) {
             s.panel->set_local_scale({1.5f, 1.5f, 1.0f});
         },
         3, 3},
        {"a group faded on the panel", [](Screen& s) { s.panel->add<CanvasGroup>().alpha = 0.5f; },
         3, 3},
        // Gone from the list: the rest is drawn again in its new places, none laid out.
        {"a label switched off", [](Screen& s) { s.label->go().set_active(false); }, 0, 3},
    };
    for (const Case& c : cases) {
        Screen s;
        UiDrawList list;
        s.u.ui.layout();
        s.u.ui.emit(list);
        ASSERT_EQ(s.u.ui.laid_out_total(), 5u) << "the first layout places every object";

        const uint64_t laid_out = s.u.ui.laid_out_total();
        const uint64_t drawn = s.u.ui.drawn_total();
        c.change(s);
        s.u.world.settle();
        list.clear();
        s.u.ui.layout();
        s.u.ui.emit(list);
        EXPECT_EQ(s.u.ui.laid_out_total() - laid_out, c.laid_out) << c.what;
        EXPECT_EQ(s.u.ui.drawn_total() - drawn, c.drawn) << c.what;
        EXPECT_TRUE(list == from_nothing(s.u)) << c.what;
    }
}

TEST(ChangeDrivenUi, AnObjectComingBackBeforeOthersKeepsTheListRight)
{
    // The label goes and comes back before the icon and the other image, which are kept (at a
    // new place among the kept objects) and then move.
    Screen s;
    UiDrawList list;
    const std::function<void()> steps[] = {
        [&] { s.label->go().set_active(false); },
        [&] { s.label->go().set_active(true); },
        [&] { s.other->get<RectTransform>()->anchored_position.y += 30.0f; },
        [&] { s.icon->get<RectTransform>()->anchored_position.y -= 30.0f; },
    };
    for (size_t step = 0; step < std::size(steps); ++step) {
        steps[step]();
        s.u.world.settle();
        list.clear();
        s.u.ui.layout();
        s.u.ui.emit(list);
        EXPECT_TRUE(list == from_nothing(s.u)) << "step " << step;
    }
}

TEST(ChangeDrivenUi, AStillScreenIsNeitherLaidOutNorDrawnInAFrame)
{
    Screen s;
    s.u.world.frame();
    s.label->text = "Changed";
    s.u.world.frame();
    EXPECT_EQ(s.u.ui.laid_out_last_frame(), 0);
    s.panel->get<RectTransform>()->size_delta.x = 500.0f;
    s.u.world.frame();
    EXPECT_EQ(s.u.ui.laid_out_last_frame(), 3);
    s.u.world.frames(3);
    EXPECT_EQ(s.u.ui.laid_out_last_frame(), 0);
    EXPECT_EQ(s.u.ui.drawn_last_frame(), 0);
}

TEST(UiDrawList, TextsAndQuadsTradingSlotsReadBackAsGiven)
{
    // Buffers pass between slots as the kinds change places (reserved, put, set, cleared and
    // filled again): what comes out must be what went in, whatever slot a string came from.
    auto text = [](std::string s) {
        UiText t;
        t.text = std::move(s);
        t.size = 20.0f;
        return UiDrawList::Item{t};
    };
    auto quad = [](float x) {
        UiQuad q;
        q.rect = {x, 0.0f, 10.0f, 10.0f};
        return UiDrawList::Item{q};
    };
    const std::string longer(UiDrawList::kTextRoom + 50, 'w'); // more than a slot's room
    const std::vector<std::vector<UiDrawList::Item>> rounds = {
        {text("first"), quad(1), text("second line"), quad(2)},
        {quad(3), text("a"), text(longer), quad(4), text("b")},
        {text("only")},
        {quad(5), quad(6), quad(7), text("after quads"), text(longer + "!")},
    };
    UiDrawList list;
    list.reserve(4, 2);
    for (const auto& round : rounds) {
        list.clear();
        UiDrawList other;
        for (const auto& item : round) {
            other.clear();
            std::visit(
                [&](const auto& x) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(x)>, UiQuad>) {
                        other.quad(x);
                    } else {
                        other.text(x);
                    }
                },
                item);
            list.append(other);
        }
        ASSERT_EQ(list.size(), round.size());
        EXPECT_TRUE(std::equal(round.begin(), round.end(), list.items().begin()));
        // Each slot given the other kind in place.
        std::vector<UiDrawList::Item> swapped = round;
        for (size_t i = 0; i < swapped.size(); ++i) {
            swapped[i] = std::holds_alternative<UiQuad>(swapped[i])
                             ? text("set " + std::to_string(i))
                             : quad(100.0f + i);
            list.set(i, swapped[i]);
        }
        EXPECT_TRUE(std::equal(swapped.begin(), swapped.end(), list.items().begin()));
    }
}

} // namespace
} // namespace hm::test
