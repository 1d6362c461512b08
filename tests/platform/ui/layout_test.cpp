/*
 * Checks where rect transforms land on the screen and in what order canvases are drawn. Expected
 * rects are x, y, width and height in window pixels with y running down, while offsets in the
 * canvas count upwards and are multiplied by the canvas scale. The canvas tests call layout() and
 * then emit() to collect a draw list they can inspect. The last test lets whole engine frames do
 * this with a headless render system.
 */
#include <gtest/gtest.h>

#include "platform/render/render_system.hpp"
#include "platform/ui/ui_builder.hpp"
#include "platform/ui/ui_system.hpp"
#include "ui_fixture.hpp"

namespace hm::test {
namespace {

// Compares x, y, width and height one by one. The tolerance of 0.01 pixel covers table values
// rounded to three decimals, such as 13.333.
void expect_rect(const glm::vec4& got, const glm::vec4& want, const char* what)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(got[i], want[i], 0.01f) << what << " component " << i;
    }
}

TEST(Layout, AnchorsAndPivotAtTwoWindowSizes)
{
    struct Case {
        int w, h;
        // At 0 the scale follows the width alone. The first two windows have the shape of the 1920
        // x 1080 reference, so width and height give the same scale there.
        float match;
        glm::vec4 corner; // top-right box, 10 in and 20 down, 200 x 100, pivot (1, 1)
        glm::vec4 band;   // stretched across the bottom, 40 high, 5 up, inset 30 each side
        glm::vec4 centred;
    };
    // In the first row the corner box ends 10 before the right edge, so x is 1920 - 10 - 200 =
    // 1710, and the band's top is 1080 - 5 - 40 = 1035. The second row is half of that. In the
    // third the band's top is 1024 - 45 * 2/3 = 994.
    const Case cases[] = {
        {1920, 1080, 0.5f, {1710, 20, 200, 100}, {30, 1035, 1860, 40}, {860, 490, 200, 100}},
        {960, 540, 0.5f, {855, 10, 100, 50}, {15, 517.5f, 930, 20}, {430, 245, 100, 50}},
        // Width matched on a squarer window: scale 2/3, the canvas is 1920 x 1536 units.
        {1280,
         1024,
         0.0f,
         {1140, 13.333f, 133.333f, 66.667f},
         {20, 994, 1240, 26.667f},
         {573.333f, 478.667f, 133.333f, 66.667f}},
    };
    for (const Case& c : cases) {
        UiWorld u;
        u.resize(c.w, c.h);
        GameObject& canvas = ui::canvas(u.scene(), "Canvas", 0, {1920, 1080}, c.match);
        GameObject& corner =
            ui::panel(canvas, "Corner", ui::top_right(-10, -20, 200, 100), Color::white());
        ui::Place band_place = ui::bottom_band(5, 40);
        // On a stretched axis the size is relative to the parent's width: -60 leaves 30 free on
        // each side, 1920 - 60 = 1860.
        band_place.size.x = -60;
        GameObject& band = ui::panel(canvas, "Band", band_place, Color::white());
        GameObject& centred =
            ui::panel(canvas, "Centred", ui::center(0, 0, 200, 100), Color::white());
        u.world.settle();

        expect_rect(corner.get<RectTransform>()->screen_rect(), c.corner, "corner");
        expect_rect(band.get<RectTransform>()->screen_rect(), c.band, "band");
        expect_rect(centred.get<RectTransform>()->screen_rect(), c.centred, "centred");
        // The UI system places them where the rect transforms say.
        expect_rect(*u.ui.rect_of(corner), c.corner, "ui corner");
    }
}

TEST(Layout, ChildrenFollowParentAndScale)
{
    UiWorld u;
    GameObject& canvas = ui::canvas(u.scene(), "Canvas");
    GameObject& panel = ui::panel(canvas, "Panel", ui::bottom_left(100, 100, 400, 200));
    GameObject& child = ui::panel(panel, "Child", ui::fill(10));
    u.world.settle();
    // Measured from the bottom, the panel spans 100 to 300 and the child, inset by 10, spans 110
    // to 290. Counted from the top that begins at 1080 - 290, with a height of 180.
    expect_rect(child.get<RectTransform>()->screen_rect(), {110, 1080 - 290, 380, 180}, "child");

    // Scaling the parent about its pivot (its lower-left corner) scales the child with it.
    panel.set_local_scale({0.5f, 0.5f, 1.0f});
    // Halved about (100, 100), the left edge goes from 110 to 105 and the top from 290 to 195. It
    // is read without settling again, so screen_rect has to follow the new scale at once.
    expect_rect(child.get<RectTransform>()->screen_rect(), {105, 1080 - 195, 190, 90}, "scaled");
}

TEST(Layout, OffsetsMoveOneCornerOnly)
{
    UiWorld u;
    GameObject& canvas = ui::canvas(u.scene(), "Canvas");
    GameObject& panel = ui::panel(canvas, "Panel", ui::center(0, 0, 200, 100));
    RectTransform& rt = *panel.get<RectTransform>();
    // The box starts with its corners at (-100, -50) and (100, 50) from the centre. Moving the
    // lower-left one has to change size and position together so that the other stays put.
    rt.set_offset_min({-150, -50});
    EXPECT_NEAR(rt.offset_max().x, 100, 1e-4);
    EXPECT_NEAR(rt.offset_max().y, 50, 1e-4);
    rt.set_offset_max({120, 80});
    EXPECT_NEAR(rt.offset_min().x, -150, 1e-4);
    EXPECT_NEAR(rt.offset_min().y, -50, 1e-4);
    // The upper corner lies 80 above the centre, so y is 540 - 80. The width is 150 + 120 and the
    // height 50 + 80.
    expect_rect(rt.screen_rect(), {960 - 150, 540 - 80, 270, 130}, "offsets");
}

TEST(Layout, SafeAreaAnchorsKeepPanelInside)
{
    // What the safe-area fitter does: anchors from the safe area over the screen size.
    UiWorld u;
    u.resize(2340, 1080);
    GameObject& canvas = ui::canvas(u.scene(), "Canvas");
    GameObject& panel = ui::panel(canvas, "Safe", ui::fill());
    RectTransform& rt = *panel.get<RectTransform>();
    // Anchors are fractions of the parent, so the canvas scale drops out: 80 pixels stay free on
    // both sides and 2260 - 80 = 2180 remain.
    rt.set_anchors({80.0f / 2340.0f, 0.0f}, {2260.0f / 2340.0f, 1.0f});
    u.world.settle();
    expect_rect(rt.screen_rect(), {80, 0, 2180, 1080}, "safe");
}

TEST(Canvas, ModeSwitchKeepsCameraAndLook)
{
    UiWorld u;
    GameObject& canvas_obj = ui::canvas(u.scene(), "Canvas");
    ui::button(canvas_obj, "Btn", "GO", ui::center(0, 0, 300, 100));
    u.world.settle();
    Canvas& canvas = *canvas_obj.get<Canvas>();

    UiDrawList overlay;
    // Layout comes first, as emit writes out the rects that it computed.
    u.ui.layout();
    u.ui.emit(overlay);

    auto* fake_camera = reinterpret_cast<Camera*>(&canvas_obj); // only held, never used here
    canvas.render_mode = RenderMode::ScreenSpaceCamera;
    canvas.world_camera = fake_camera;
    EXPECT_TRUE(canvas.uses_camera());
    UiDrawList camera_mode;
    u.ui.layout();
    u.ui.emit(camera_mode);
    ASSERT_EQ(overlay.size(), camera_mode.size());
    // With one quad each, the first items can be compared. std::get throws if an item is not a
    // quad, so this also relies on the button's image coming before its label.
    ASSERT_EQ(overlay.quad_count(), 1u);
    EXPECT_EQ(std::get<UiQuad>(overlay.items()[0]).rect,
              std::get<UiQuad>(camera_mode.items()[0]).rect);
    // Hits must work in camera mode too, at the same place on the screen.
    EXPECT_TRUE(u.ui.click_at({960, 540}));

    // Back to overlay: the camera stays with the canvas for the next switch.
    canvas.render_mode = RenderMode::ScreenSpaceOverlay;
    EXPECT_FALSE(canvas.uses_camera());
    EXPECT_EQ(canvas.world_camera, fake_camera);
}

TEST(Canvas, SortingOrderDecidesDrawOrder)
{
    UiWorld u;
    GameObject& top = ui::canvas(u.scene(), "Top", 5);
    ui::panel(top, "TopPanel", ui::fill(), Color::red());
    GameObject& bottom = ui::canvas(u.scene(), "Bottom", -1);
    ui::panel(bottom, "BottomPanel", ui::fill(), Color::black());
    u.world.settle();
    UiDrawList list;
    u.ui.layout();
    u.ui.emit(list);
    // Items are painted in list order, so the canvas with order -1 comes first although it was
    // made last.
    ASSERT_EQ(list.quad_count(), 2u);
    EXPECT_EQ(std::get<UiQuad>(list.items()[0]).color, Color::black());
    EXPECT_EQ(std::get<UiQuad>(list.items()[1]).color, Color::red());
    // The raycast runs the other way round and finds what was painted last.
    EXPECT_EQ(u.ui.raycast({10, 10})->name(), "TopPanel");
}

} // namespace
} // namespace hm::test

namespace hm::test {
namespace {

TEST(UiSystem, FillsTheRenderSystemsListEachFrame)
{
    UiWorld u;
    RenderSystem::Options options;
    options.headless = true;
    // The engine takes ownership of the system; the reference is kept to read its statistics.
    RenderSystem& rs = u.world.engine().add_system(std::make_unique<RenderSystem>(options));
    GameObject& canvas = ui::canvas(u.scene(), "Canvas");
    GameObject& panel = ui::panel(canvas, "Panel", ui::fill(), Color::black());
    ui::button(panel, "Btn", "PLAY", ui::center(0, 0, 300, 100), [&] { panel.set_active(false); });
    u.world.settle();
    u.world.frame();
    // The panel and the button's image are the two quads and the label is the text, which makes
    // the three items below.
    EXPECT_EQ(u.ui.quads_last_frame(), 2);
    EXPECT_EQ(u.ui.texts_last_frame(), 1);
    EXPECT_EQ(rs.stats_last_frame().ui_items, 3);
    // A click that closes the panel shows in the frame it happens.
    const glm::vec2 at = *u.ui.center_of(*panel.find_child("Btn"));
    // Press and release are queued for a single frame. The click has to be handled before the draw
    // list is filled, or the closed panel would still show in that frame.
    u.world.engine().input().pointer_event({PointerEvent::Kind::Down, at});
    u.world.engine().input().pointer_event({PointerEvent::Kind::Up, at});
    u.world.frame();
    EXPECT_FALSE(panel.active_self());
    EXPECT_EQ(rs.stats_last_frame().ui_items, 0);
}

} // namespace
} // namespace hm::test
