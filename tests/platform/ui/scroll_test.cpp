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

TEST(ScrollView, TheBarShowsOnlyWhileTheContentOverflowsAndFittingContentKeepsItsPlace)
{
    // A vertical list in a 600-unit view: its bar is there to scroll, never as decoration.
    struct Case {
        const char* what;
        float height; ///< the content's height
        bool bar;     ///< whether the bar shows
    };
    const Case cases[] = {
        {"shorter than the view", 400, false},
        {"exactly the view", 600, false},
        {"taller than the view", 900, true},
    };
    for (const Case& c : cases) {
        UiWorld w;
        GameObject& canvas = ui::canvas(w.scene(), "Canvas");
        ScrollRect& view =
            ui::scroll_view(canvas, "List", ui::center(0, 0, 400, 600), {400, c.height}, false);
        // Centred in the view, as a short list is laid out.
        ui::place(view.content->go(), ui::center(0, 0, 400, c.height));
        view.vertical_scrollbar->set_value(0.0f); // scrolled to the end
        w.world.frame();
        w.ui.layout();
        const glm::vec4 r = view.content->screen_rect();
        EXPECT_EQ(view.vertical_scrollbar->go().active_self(), c.bar) << c.what;
        if (!c.bar) {
            EXPECT_NEAR(r.y + r.w * 0.5f, 540.0f, 0.01f) << c.what << ": left in the middle";
        } else {
            EXPECT_NEAR(r.y + r.w, 540.0f + 300.0f, 0.01f) << c.what << ": its end in view";
        }
    }

    // A list that grows past its view gets its bar back, and one that shrinks again goes home.
    UiWorld w;
    GameObject& canvas = ui::canvas(w.scene(), "Canvas");
    ScrollRect& view =
        ui::scroll_view(canvas, "List", ui::center(0, 0, 400, 600), {400, 400}, false);
    ui::place(view.content->go(), ui::center(0, 0, 400, 400));
    w.world.frame();
    EXPECT_FALSE(view.vertical_scrollbar->go().active_self());
    view.content->size_delta.y = 1200.0f;
    view.vertical_scrollbar->set_value(1.0f);
    w.world.frame();
    w.ui.layout();
    EXPECT_TRUE(view.vertical_scrollbar->go().active_self());
    EXPECT_NEAR(view.vertical_scrollbar->size, 0.5f, 1e-5f);
    EXPECT_NEAR(view.content->screen_rect().y, 540.0f - 300.0f, 0.01f) << "its top in view";
    view.content->size_delta.y = 400.0f;
    w.world.frame();
    w.ui.layout();
    EXPECT_FALSE(view.vertical_scrollbar->go().active_self());
    EXPECT_NEAR(view.content->screen_rect().y, 540.0f - 200.0f, 0.01f) << "back in the middle";
}

} // namespace
} // namespace hm::test
