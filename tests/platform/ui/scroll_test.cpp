#include <gtest/gtest.h>

#include "ui_fixture.hpp"

namespace hm::test {
namespace {

// A level list: 10 buttons of 300 units in a 3000-unit row, seen through a 1000-unit view
// whose left edge is at x = 460.
struct LevelList : UiWorld {
    ScrollRect* view;
    GameObject* buttons[10];

    LevelList()
    {
        GameObject& canvas = ui::canvas(scene(), "Canvas");
        view = &ui::scroll_view(canvas, "Levels", ui::center(0, 0, 1000, 300), {3000, 300});
        for (int i = 0; i < 10; ++i) {
            buttons[i] =
                &ui::button(view->content->go(), "Level" + std::to_string(i), std::to_string(i + 1),
                            ui::at({0, 1}, 300.0f * static_cast<float>(i), 0, 300, 300));
        }
        world.settle();
    }
    std::string hit(float x)
    {
        Button* b = ui.hit_test({x, 540});
        return b ? b->go().name() : "none";
    }
};

TEST(ScrollView, ScrollBarMovesContentAndMaskClipsHits)
{
    LevelList l;
    Scrollbar& bar = *l.view->horizontal_scrollbar;
    EXPECT_EQ(l.hit(470), "Level0");
    EXPECT_EQ(l.hit(1450), "Level3");
    EXPECT_EQ(l.hit(1500), "none") << "Level3 goes on past the view's edge, clipped";
    EXPECT_NEAR(bar.size, 1000.0f / 3000.0f, 1e-5);

    bar.set_value(1.0f);
    EXPECT_EQ(l.hit(470), "Level6") << "the end of the row is in view";
    EXPECT_EQ(l.hit(1450), "Level9");
    bar.set_value(0.5f);
    l.world.frame(); // the content follows the bar when the UI is laid out
    EXPECT_NEAR(l.buttons[0]->get<RectTransform>()->screen_rect().x, 460.0f - 1000.0f, 0.01f);

    // Putting the bar back to its start shows the first levels again.
    bar.set_value(0.0f);
    EXPECT_EQ(l.hit(470), "Level0");

    UiDrawList list;
    l.ui.layout();
    l.ui.emit(list);
    bool clipped = false;
    for (const auto& item : list.items()) {
        if (const auto* q = std::get_if<UiQuad>(&item); q && q->clip.z > 0.0f) {
            clipped = true;
            EXPECT_NEAR(q->clip.x, 460.0f, 0.01f);
            EXPECT_NEAR(q->clip.z, 1000.0f, 0.01f);
        }
    }
    EXPECT_TRUE(clipped);
}

} // namespace
} // namespace hm::test
