// The level HUD's counting and pointer rules: overlapping passes, the driving pad, the HUD's
// size, the minimap's painted marks and the bale pointer kept clear of the HUD.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include <glm/geometric.hpp>

#include "hud/hover_above.hpp"
#include "hud/hud_keys.hpp"
#include "hud/hud_layout.hpp"
#include "hud/minimap.hpp"
#include "hud/nearest_mark.hpp"
#include "hud/run_record.hpp"
#include "hud/touch_drive.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/mesh.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/render/texture.hpp"
#include "platform/render/ui_draw_list.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/scroll_rect.hpp"
#include "platform/ui/ui_builder.hpp"
#include "platform/ui/ui_system.hpp"
#include "support/test_world.hpp"

namespace {

using hud::OverlapCounter;
using hud::TouchDrive;

/// Three patches in a row along z (4 m each), centres at z = 0, 4, 8.
std::vector<glm::vec3> row()
{
    return {{0, 0, 0}, {0, 0, 4}, {0, 0, 8}};
}

/// Drives the implement's centre along z from z0 to z1 in 0.5 m steps; the front (1.5 m ahead
/// of the centre) works each patch it reaches, as the trigger does.
void drive(hud::OverlapCounter& c, std::vector<bool>& worked, float& distance, float z0, float z1,
           bool working = true)
{
    const float dir = z1 > z0 ? 1.0f : -1.0f;
    for (float z = z0; dir * (z1 - z) >= 0.0f; z += 0.5f * dir) {
        const float front = z + 1.5f * dir;
        for (size_t i = 0; i < worked.size(); ++i) {
            if (working && std::fabs(front - 4.0f * static_cast<float>(i)) <= 2.0f) {
                worked[i] = true;
                c.worked(i, distance); // told again on every step over it: only the first counts
            }
        }
        c.step(distance, working, {0.0f, 0.0f, z});
        distance += 0.5f;
    }
}

TEST(OverlapCounter, CountsOnlyGroundWorkedOnAnEarlierPass)
{
    hud::OverlapCounter c;
    c.reset(row(), 4.0f);
    std::vector<bool> worked(3, false);
    float distance = 0.0f;
    drive(c, worked, distance, -6.0f, 14.0f);
    EXPECT_EQ(c.passes(), 3);
    EXPECT_EQ(c.overlaps(), 0) << "the front works a patch just before the centre enters it";
    EXPECT_EQ(c.percent(), 0);

    distance += 30.0f; // a turn
    drive(c, worked, distance, 14.0f, -6.0f);
    EXPECT_EQ(c.passes(), 6);
    EXPECT_EQ(c.overlaps(), 3);
    EXPECT_EQ(c.percent(), 50);
}

TEST(OverlapCounter, IdleImplementAndOpenGroundAreNoPasses)
{
    hud::OverlapCounter c;
    c.reset(row(), 4.0f);
    std::vector<bool> worked(3, false);
    float distance = 0.0f;
    drive(c, worked, distance, -6.0f, 14.0f, /*working=*/false);
    EXPECT_EQ(c.passes(), 0);
    EXPECT_EQ(c.percent(), 0) << "no division by zero";
    c.step(distance, true, {10.0f, 0.0f, 0.0f}); // beside the field
    EXPECT_EQ(c.passes(), 0);
    // Staying on one patch is one pass, however many frames.
    for (int i = 0; i < 20; ++i) {
        c.step(distance, true, {0.0f, 0.0f, 4.0f});
    }
    EXPECT_EQ(c.passes(), 1);
}

TEST(OverlapCounter, PatchWorkedByANeighbouringPassCounts)
{
    hud::OverlapCounter c;
    c.reset(row(), 4.0f);
    c.worked(1, 0.0f); // the edge of the last pass got it
    c.step(0.0f, true, {20.0f, 0.0f, 0.0f});
    c.step(25.0f, true, {0.0f, 0.0f, 4.0f});
    EXPECT_EQ(c.passes(), 1);
    EXPECT_EQ(c.overlaps(), 1);
}

TEST(TouchDrive, PadAndBrakeGiveTheDriveInput)
{
    const glm::vec4 pad{100.0f, 100.0f, 200.0f, 200.0f}; // centre (200, 200)
    const glm::vec4 brake{400.0f, 250.0f, 100.0f, 50.0f};
    struct Case {
        glm::vec2 at;
        bool some;
        float throttle, steer;
        bool brake;
    };
    const Case cases[] = {
        {{200, 200}, true, 0.0f, 0.0f, false},    // centre: nothing
        {{205, 195}, true, 0.0f, 0.0f, false},    // inside the dead zone
        {{200, 100.5f}, true, 1.0f, 0.0f, false}, // top edge: full gas
        {{200, 299}, true, -1.0f, 0.0f, false},   // bottom: reverse
        {{100, 200}, true, 0.0f, -1.0f, false},   // left edge: full left
        {{299, 100.5f}, true, 1.0f, 1.0f, false}, // top right corner
        {{420, 270}, true, 0.0f, 0.0f, true},     // brake
        {{50, 50}, false, 0, 0, false},           // on neither
    };
    for (const Case& c : cases) {
        const auto d = hud::TouchDrive::drive_from(c.at, &pad, &brake, 0.12f);
        ASSERT_EQ(d.has_value(), c.some) << c.at.x << "," << c.at.y;
        if (d) {
            EXPECT_NEAR(d->throttle, c.throttle, 0.02f) << c.at.x << "," << c.at.y;
            EXPECT_NEAR(d->steer, c.steer, 0.02f) << c.at.x << "," << c.at.y;
            EXPECT_EQ(d->brake, c.brake);
        }
    }
    // A control not reached (under a dialog) is passed as null: no input from it.
    EXPECT_FALSE(hud::TouchDrive::drive_from({200, 120}, nullptr, &brake, 0.12f).has_value());
}

TEST(HudLayout, SizeScalesTheHudWhichStillCoversTheCanvasAndIsSavedClamped)
{
    hm::test::TestWorld world;
    auto& ui = world.engine().add_system(std::make_unique<hm::UiSystem>());
    world.engine().screen().resize(1920, 1080);
    auto& canvas = hm::ui::canvas(world.scene(), "Canvas");
    auto& hud = hm::ui::panel(canvas, "HUD");
    auto& corner =
        hm::ui::panel(hud, "Corner", hm::ui::bottom_left(30, 30, 200, 100), hm::Color(1, 1, 1, 1));
    auto& layout = hud.add<hud::HudLayout>();
    layout.hud = &hud;
    world.settle();
    for (const auto& [asked, index] :
         {std::pair{0, 0}, std::pair{2, 2}, std::pair{7, 2}, std::pair{-3, 0}, std::pair{1, 1}}) {
        layout.set_scale(asked);
        world.frame();
        EXPECT_EQ(layout.scale_index(), index);
        EXPECT_EQ(world.prefs().get_int("game.hud.scale", -1), index);
        const float k = hud::HudLayout::kScales[index];
        const glm::vec4 whole = *ui.rect_of(hud);
        EXPECT_NEAR(whole.x, 0.0f, 0.5f);
        EXPECT_NEAR(whole.z, 1920.0f, 0.5f) << "the scaled HUD still covers the window";
        EXPECT_NEAR(whole.w, 1080.0f, 0.5f);
        // Sizes and gaps from the edges scale alike, so elements never run into each other.
        const glm::vec4 r = *ui.rect_of(corner);
        EXPECT_NEAR(r.z, 200.0f * k, 0.5f);
        EXPECT_NEAR(r.x, 30.0f * k, 0.5f);
        EXPECT_NEAR(1080.0f - (r.y + r.w), 30.0f * k, 0.5f);
    }
}

TEST(HudLayout, SavedSizeAndPlacesAreRestoredOnStart)
{
    hm::test::TestWorld world;
    world.prefs().set_int("game.hud.scale", 0);
    world.prefs().set_float("game.hud.DrivePad.x", 333.0f);
    world.prefs().set_float("game.hud.DrivePad.y", 44.0f);
    hm::GameObject& hud = world.create("HUD");
    hm::GameObject& pad = world.create("DrivePad", &hud);
    auto& rt = pad.add<hm::RectTransform>();
    auto& touch = hud.add<hud::TouchDrive>();
    touch.pad = &pad;
    auto& layout = hud.add<hud::HudLayout>();
    layout.touch = &touch;
    layout.hud = &hud;
    world.settle();
    world.frame();
    EXPECT_EQ(layout.scale_index(), 0);
    EXPECT_FLOAT_EQ(hud.local_scale().x, hud::HudLayout::kScales[0]);
    EXPECT_FLOAT_EQ(rt.anchored_position.x, 333.0f);
    EXPECT_FLOAT_EQ(rt.anchored_position.y, 44.0f);
}

/// A 1920 x 1080 HUD with the pad and the brake, as the level builds them.
struct PadWorld {
    hm::test::TestWorld world;
    hm::UiSystem& ui;
    hm::GameObject* hud;
    hm::GameObject* pad;
    hm::GameObject* brake;
    hud::TouchDrive* touch;
    hm::Input& in;

    PadWorld()
        : ui(world.engine().add_system(std::make_unique<hm::UiSystem>())),
          in(world.engine().input())
    {
        world.engine().screen().resize(1920, 1080);
        auto& canvas = hm::ui::canvas(world.scene(), "Canvas");
        hud = &hm::ui::panel(canvas, "HUD", hm::ui::fill(), hm::Color(0, 0, 0, 0));
        pad = &hm::ui::panel(*hud, "DrivePad", hm::ui::bottom_left(30, 170, 300, 300),
                             hm::Color(0.1f, 0.1f, 0.1f, 0.35f));
        brake = &hm::ui::panel(*hud, "BtnBrake", hm::ui::bottom_left(350, 30, 170, 110),
                               hm::Color(0.6f, 0.15f, 0.1f, 0.6f));
        touch = &hud->add<hud::TouchDrive>();
        touch->pad = pad;
        touch->brake = brake;
        world.settle();
        world.frame(); // laid out
    }
    glm::vec4 rect(hm::GameObject& o) { return *ui.rect_of(o); }
    void press(glm::vec2 at)
    {
        in.pointer_event({hm::PointerEvent::Kind::Down, at});
        world.frame();
    }
    void release(glm::vec2 at)
    {
        in.pointer_event({hm::PointerEvent::Kind::Up, at});
        world.frame();
    }
};

TEST(TouchDrive, HeldPointerDrivesUntilReleasedAndNotThroughADialog)
{
    PadWorld w;
    const glm::vec4 r = w.rect(*w.pad);
    const glm::vec2 top{r.x + r.z * 0.5f, r.y + 2.0f};
    w.press(top);
    w.world.frame(); // still held: still driving
    EXPECT_GT(w.in.drive().throttle, 0.9f);
    w.release(top);
    EXPECT_FLOAT_EQ(w.in.drive().throttle, 0.0f) << "letting go stops the override";

    // A dialog drawn over the pad takes the pointer.
    auto& dialog =
        hm::ui::panel(*w.hud->parent(), "Dialog", hm::ui::fill(), hm::Color(0, 0, 0, 0.5f));
    w.world.settle();
    w.world.frame();
    w.press(top);
    EXPECT_FLOAT_EQ(w.in.drive().throttle, 0.0f);
    w.release(top);
    dialog.set_active(false);
    w.world.frame();

    // Another source's override is left alone while the pad is not touched.
    w.in.set_drive_override({0.5f, 0.0f, false});
    w.world.frame();
    EXPECT_FLOAT_EQ(w.in.drive().throttle, 0.5f);
}

TEST(TouchDrive, AFingerOnThePadAndAnotherOnTheBrakeActTogether)
{
    PadWorld w;
    const glm::vec4 pad = w.rect(*w.pad);
    const glm::vec4 brake = w.rect(*w.brake);
    const glm::vec2 right{pad.x + pad.z - 2.0f, pad.y + pad.w * 0.5f};
    const glm::vec2 on_brake{brake.x + brake.z * 0.5f, brake.y + brake.w * 0.5f};
    auto finger = [&](hm::PointerEvent::Kind kind, glm::vec2 at, hm::PointerId id) {
        w.in.pointer_event({kind, at, id});
        w.world.frame();
    };
    using Kind = hm::PointerEvent::Kind;
    // Neither the order the fingers come down in nor the one they are lifted in matters:
    // lifting one leaves the other acting.
    for (const bool brake_down_first : {false, true}) {
        for (const bool brake_up_first : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "brake down first " << brake_down_first
                                              << ", brake up first " << brake_up_first);
            const hm::PointerId pad_id = brake_down_first ? 2 : 1;
            const hm::PointerId brake_id = brake_down_first ? 1 : 2;
            finger(Kind::Down, brake_down_first ? on_brake : right, 1);
            finger(Kind::Down, brake_down_first ? right : on_brake, 2);
            EXPECT_GT(w.in.drive().steer, 0.9f);
            EXPECT_TRUE(w.in.drive().brake);
            EXPECT_TRUE(w.in.claimed_held()) << "fingers on the controls make no pinch zoom";
            if (brake_up_first) {
                finger(Kind::Up, on_brake, brake_id);
                EXPECT_GT(w.in.drive().steer, 0.9f) << "the pad's finger still steers";
                EXPECT_FALSE(w.in.drive().brake);
                finger(Kind::Up, right, pad_id);
            } else {
                finger(Kind::Up, right, pad_id);
                EXPECT_FLOAT_EQ(w.in.drive().steer, 0.0f);
                EXPECT_TRUE(w.in.drive().brake) << "the brake's finger still brakes";
                finger(Kind::Up, on_brake, brake_id);
            }
            EXPECT_FLOAT_EQ(w.in.drive().steer, 0.0f);
            EXPECT_FALSE(w.in.drive().brake);
        }
    }

    // A finger moved off the pad stops steering; the one on the brake still brakes.
    finger(Kind::Down, right, 1);
    finger(Kind::Down, on_brake, 2);
    finger(Kind::Move, {pad.x + pad.z + 400.0f, pad.y}, 1);
    EXPECT_FLOAT_EQ(w.in.drive().steer, 0.0f);
    EXPECT_TRUE(w.in.drive().brake);
}

TEST(TouchDrive, PlacingDragsAControlAndSavesWhereItIsDropped)
{
    PadWorld w;
    w.touch->placing = true;
    const glm::vec4 before = w.rect(*w.brake);
    const glm::vec2 grab{before.x + 20.0f, before.y + 20.0f};
    w.press(grab);
    w.in.pointer_event({hm::PointerEvent::Kind::Move, grab + glm::vec2(300.0f, -200.0f)});
    w.world.frame();
    EXPECT_FLOAT_EQ(w.in.drive().throttle, 0.0f) << "placing never drives";
    w.release(grab + glm::vec2(300.0f, -200.0f));
    w.world.frame();
    const glm::vec4 after = w.rect(*w.brake);
    EXPECT_NEAR(after.x - before.x, 300.0f, 1.0f);
    EXPECT_NEAR(after.y - before.y, -200.0f, 1.0f);
    const auto* rt = w.brake->get<hm::RectTransform>();
    EXPECT_FLOAT_EQ(w.world.prefs().get_float("game.hud.BtnBrake.x", -1.0f),
                    rt->anchored_position.x);
    EXPECT_FLOAT_EQ(w.world.prefs().get_float("game.hud.BtnBrake.y", -1.0f),
                    rt->anchored_position.y);

    // Dragged off the screen, it is brought back inside.
    w.press({after.x + 10.0f, after.y + 10.0f});
    w.in.pointer_event({hm::PointerEvent::Kind::Move, {after.x - 3000.0f, after.y + 10.0f}});
    w.world.frame();
    w.release({after.x - 3000.0f, after.y + 10.0f});
    w.world.frames(2);
    EXPECT_GE(w.rect(*w.brake).x, -0.5f);
}

} // namespace

// The minimap's marks are one picture: a worked patch repaints only its own pixels, and a slide
// of the layer moves the one quad without painting anything.
TEST(MapMarks, AWorkedPatchRepaintsItsPixelsAndASlidePaintsNothing)
{
    hm::test::TestWorld world;
    auto& ui = world.engine().add_system(std::make_unique<hm::UiSystem>());
    world.engine().screen().resize(1920, 1080);
    auto& canvas = hm::ui::canvas(world.scene(), "Canvas");
    auto& frame = hm::ui::panel(canvas, "Map", hm::ui::top_left(20, -20, 100, 100));
    frame.add<hm::RectClip>();
    auto& layer = hm::ui::panel(frame, "Layer", hm::ui::bottom_left(0, 0, 100, 100));
    auto& marks = hm::ui::panel(layer, "Marks").add<hud::MapMarks>();
    marks.extent = {100.0f, 100.0f};
    hud::MapMarks::Mark todo;
    todo.size = 8.0f;
    // The last one lies over the first, as marks of a big field do where they are clamped.
    const glm::vec2 places[] = {{10, 10}, {30, 10}, {50, 60}, {15, 11}};
    marks.resize(std::size(places), todo);
    for (size_t i = 0; i < std::size(places); ++i) {
        todo.at = places[i];
        marks.set(i, todo);
    }
    // A frame as the renderer draws it: the UI hands over its list, and the marks paint then.
    hm::UiDrawList list;
    auto draw = [&] {
        world.frame();
        list.clear();
        ui.emit(list);
    };
    draw();
    const hm::Texture* picture = marks.picture();
    ASSERT_TRUE(picture);
    const float k = ui.rect_of(layer)->z / 100.0f; // window pixels per map unit
    ASSERT_GT(k, 0.0f);
    EXPECT_EQ(picture->width, static_cast<int>(std::ceil(100.0f * k)));
    // Picture pixel of map point p (map y up, picture rows from the top).
    auto at = [&](glm::vec2 p) {
        return picture->pixel(static_cast<int>(p.x * k),
                              picture->height - 1 - static_cast<int>(p.y * k));
    };
    const glm::vec2 edge0 = places[0] + glm::vec2(0.5f, 4.0f);
    const glm::vec2 centre0 = places[0] + glm::vec2(4.0f);
    EXPECT_GT(at(edge0).a, 0.9f) << "a to-do square's outline";
    EXPECT_LT(at(centre0).a, 0.1f) << "a to-do square is hollow";
    EXPECT_LT(at({80, 80}).a, 0.1f) << "no mark there";

    // Patch 0 worked: filled in the done colour, and only its pixels are new.
    const uint64_t before = picture->version();
    hud::MapMarks::Mark done = marks.mark(0);
    done.hollow = false;
    done.color = hm::Color(0.2f, 0.6f, 0.2f);
    marks.set(0, done);
    draw();
    ASSERT_EQ(marks.picture(), picture);
    EXPECT_NEAR(at(centre0).g, 0.6f, 0.02f);
    EXPECT_GT(at(centre0).a, 0.9f);
    EXPECT_LT(at(places[1] + glm::vec2(4.0f)).a, 0.1f) << "patch 1 is still to do";
    EXPECT_GT(at(places[1] + glm::vec2(0.5f, 4.0f)).a, 0.9f);
    const auto changed = picture->modified_since(before);
    ASSERT_TRUE(changed.has_value()) << "a region upload, not the whole picture";
    EXPECT_LE(changed->x1 - changed->x0, static_cast<int>(std::ceil(8.0f * k)) + 1);
    EXPECT_LE(changed->y1 - changed->y0, static_cast<int>(std::ceil(8.0f * k)) + 1);

    // What the repaints left is what a picture painted from nothing shows.
    auto& fresh = hm::ui::panel(layer, "Fresh").add<hud::MapMarks>();
    fresh.extent = marks.extent;
    fresh.resize(marks.size(), todo);
    for (size_t i = 0; i < marks.size(); ++i) {
        fresh.set(i, marks.mark(i));
    }
    draw();
    ASSERT_TRUE(fresh.picture());
    EXPECT_TRUE(fresh.picture()->pixels == picture->pixels);

    // The layer slides under the tractor: the same picture, one quad, moved.
    auto quad_of = [&]() -> std::optional<hm::UiQuad> {
        draw();
        for (const auto& item : list.items()) {
            if (const auto* q = std::get_if<hm::UiQuad>(&item); q && q->texture == picture) {
                return *q;
            }
        }
        return std::nullopt;
    };
    const auto still = quad_of();
    ASSERT_TRUE(still.has_value());
    const uint64_t painted = picture->version();
    layer.get<hm::RectTransform>()->anchored_position = {-12.0f, 7.0f};
    const auto slid = quad_of();
    ASSERT_TRUE(slid.has_value());
    EXPECT_EQ(picture->version(), painted) << "a slide paints nothing";
    EXPECT_NEAR(slid->rect.x - still->rect.x, -12.0f * k, 0.01f);
    EXPECT_NEAR(slid->rect.y - still->rect.y, -7.0f * k, 0.01f);
    EXPECT_EQ(slid->clip, still->clip) << "the frame still cuts it";
}

namespace {

float shared(const glm::vec4& a, const glm::vec4& b)
{
    const float w = std::min(a.x + a.z, b.x + b.z) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.w, b.y + b.w) - std::max(a.y, b.y);
    return w > 0.0f && h > 0.0f ? w * h : 0.0f;
}

} // namespace

// The pointer over the nearest bale is driven to: a HUD panel where the camera shows it must
// not hide it, as for the guide arrow. The panel is put where the pointer first shows, then the
// pointer must move off it (and the panel stay opaque), on either side of the view.
TEST(NearestMark, APointerThatKeepsClearOfTheHudMovesOffAPanelOverItsBale)
{
    for (const float bale_x : {-3.0f, 3.0f}) {
        hm::test::TestWorld world;
        auto& ui = world.engine().add_system(std::make_unique<hm::UiSystem>());
        world.engine().screen().resize(1280, 720);
        hm::GameObject& cam = world.create("Camera");
        cam.set_tag("Camera");
        cam.add<hm::Camera>();
        cam.set_position({0.0f, 6.0f, -14.0f});
        cam.look_at({0.0f, 1.0f, 0.0f});
        hm::GameObject& tractor = world.create("Tractor");
        tractor.set_position({0.0f, 0.0f, -6.0f});
        hm::GameObject& bale = world.create("Bale");
        bale.set_position({bale_x, 0.0f, 0.0f});
        bale.add<hm::MeshRenderer>(hm::Mesh::box({1.5f, 1.2f, 1.5f}), nullptr);
        hm::GameObject& pointer = world.create("BalePointer");
        pointer.add<hm::MeshRenderer>(hm::Mesh::box({0.6f, 1.0f, 0.6f}), nullptr);
        auto& hover = pointer.add<hud::HoverAbove>();
        hm::GameObject& canvas = hm::ui::canvas(world.scene(), "Canvas");
        canvas.get<hm::Canvas>()->scale_mode = hm::ScaleMode::ConstantPixelSize; // units = pixels
        hm::GameObject& hud_panel = hm::ui::panel(canvas, "HUD");
        auto& mark = world.create("NearestBale").add<hud::NearestMark>();
        mark.tractors = {&tractor};
        mark.targets = {&bale};
        mark.pointer = &pointer;
        world.frames(3);
        const auto first = hover.screen_box();
        ASSERT_TRUE(first.has_value());
        // A panel over where it shows, as the step list or the minimap can be.
        hm::GameObject& panel = hm::ui::panel(
            hud_panel, "Steps",
            hm::ui::bottom_left(first->x - 20.0f, 720.0f - first->y - first->w - 20.0f,
                                first->z + 40.0f, first->w + 40.0f),
            hm::Color(0, 0, 0, 0.5f));
        hover.hud = &hud_panel;
        world.seconds(1.0f);
        const auto now = hover.screen_box();
        const auto rect = ui.last_rect_of(panel);
        ASSERT_TRUE(now && rect);
        EXPECT_EQ(shared(*now, *rect), 0.0f) << "bale at x " << bale_x;
        EXPECT_FALSE(panel.get<hm::CanvasGroup>() && panel.get<hm::CanvasGroup>()->alpha < 1.0f)
            << "bale at x " << bale_x << ": the panel was made see-through instead";
        // Still over its bale, not over the tractor.
        EXPECT_NEAR(glm::distance(glm::vec2(pointer.position().x, pointer.position().z),
                                  glm::vec2(bale_x, 0.0f)),
                    0.0f, hover.max_aside + 0.01f);
        // The bale loaded: the pointer goes.
        bale.set_active(false);
        world.frames(2);
        EXPECT_FALSE(pointer.active_self());
    }
}
