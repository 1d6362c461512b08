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

TEST(TouchDrive, ThePadGivesFullInputBeforeItsRimAndNothingInItsDeadZone)
{
    const glm::vec4 pad{100.0f, 100.0f, 200.0f, 200.0f}; // centre (200, 200), half size 100
    struct Case {
        glm::vec2 at;
        float throttle, steer;
    };
    const Case cases[] = {
        {{200, 200}, 0.0f, 0.0f},    // centre: nothing
        {{208, 192}, 0.0f, 0.0f},    // inside the dead zone
        {{200, 125}, 1.0f, 0.0f},    // three quarters up: full gas already
        {{200, 100.5f}, 1.0f, 0.0f}, // top edge
        {{200, 160}, 0.46f, 0.0f},   // between: part gas
        {{200, 299}, -1.0f, 0.0f},   // bottom: reverse
        {{100, 200}, 0.0f, -1.0f},   // left edge: full left
        {{299, 100.5f}, 1.0f, 1.0f}, // top right corner
        {{900, -400}, 1.0f, 1.0f},   // a held finger far past the corner counts at it
    };
    for (const Case& c : cases) {
        const hm::DriveInput d = TouchDrive::pad_drive(c.at, pad, 0.1f, 0.75f);
        EXPECT_NEAR(d.throttle, c.throttle, 0.02f) << c.at.x << "," << c.at.y;
        EXPECT_NEAR(d.steer, c.steer, 0.02f) << c.at.x << "," << c.at.y;
        EXPECT_FALSE(d.brake);
    }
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

/// A 1920 x 1080 HUD with every driving control, placed as the level places them: the pad or
/// the slider at the left, the pedals at the right.
struct PadWorld {
    hm::test::TestWorld world;
    hm::UiSystem& ui;
    hm::GameObject* hud;
    hm::GameObject* pad;
    hm::GameObject* brake;
    hm::GameObject* steer;
    hm::GameObject* gas;
    hud::TouchDrive* touch;
    hm::Input& in;

    explicit PadWorld(TouchDrive::Layout layout = TouchDrive::Layout::Pad)
        : ui(world.engine().add_system(std::make_unique<hm::UiSystem>())),
          in(world.engine().input())
    {
        world.engine().screen().resize(1920, 1080);
        auto& canvas = hm::ui::canvas(world.scene(), "Canvas");
        hud = &hm::ui::panel(canvas, "HUD", hm::ui::fill(), hm::Color(0, 0, 0, 0));
        const hm::Color shade(0.1f, 0.1f, 0.1f, 0.35f);
        pad = &hm::ui::panel(*hud, "DrivePad", hm::ui::bottom_left(30, 170, 300, 300), shade);
        steer = &hm::ui::panel(*hud, "SteerSlider", hm::ui::bottom_left(30, 170, 480, 170), shade);
        gas = &hm::ui::panel(*hud, "BtnGas", hm::ui::bottom_right(-30, 30, 190, 300), shade);
        brake = &hm::ui::panel(*hud, "BtnBrake", hm::ui::bottom_right(-250, 30, 190, 220), shade);
        touch = &hud->add<hud::TouchDrive>();
        touch->pad = pad;
        touch->brake = brake;
        touch->steer = steer;
        touch->gas = gas;
        world.prefs().set_int("game.hud.controls", static_cast<int>(layout));
        world.settle();
        world.frame(); // laid out
    }
    glm::vec4 rect(hm::GameObject& o) { return *ui.rect_of(o); }
    glm::vec2 centre(hm::GameObject& o)
    {
        const glm::vec4 r = rect(o);
        return {r.x + r.z * 0.5f, r.y + r.w * 0.5f};
    }
    void finger(hm::PointerEvent::Kind kind, glm::vec2 at, hm::PointerId id = 0)
    {
        in.pointer_event({kind, at, id});
        world.frame();
    }
    void press(glm::vec2 at) { finger(hm::PointerEvent::Kind::Down, at); }
    void release(glm::vec2 at) { finger(hm::PointerEvent::Kind::Up, at); }
};

using Kind = hm::PointerEvent::Kind;

TEST(TouchDrive, TheSavedLayoutShowsItsControlsAndAChoiceIsSaved)
{
    PadWorld pedals(TouchDrive::Layout::Pedals);
    EXPECT_TRUE(pedals.steer->active_self());
    EXPECT_TRUE(pedals.gas->active_self());
    EXPECT_FALSE(pedals.pad->active_self());
    EXPECT_TRUE(pedals.brake->active_self());
    pedals.touch->set_layout(TouchDrive::Layout::Pad);
    EXPECT_EQ(pedals.world.prefs().get_int("game.hud.controls", -1), 1);
    EXPECT_TRUE(pedals.pad->active_self());
    EXPECT_FALSE(pedals.steer->active_self());
    EXPECT_FALSE(pedals.gas->active_self());

    // A save that holds no choice (or one this build does not know) gets the pedals.
    hm::test::TestWorld fresh;
    hm::GameObject& hud = fresh.create("HUD");
    auto& touch = hud.add<hud::TouchDrive>();
    touch.steer = &fresh.create("SteerSlider", &hud);
    touch.gas = &fresh.create("BtnGas", &hud);
    fresh.prefs().set_int("game.hud.controls", 7);
    touch.load_places();
    EXPECT_EQ(touch.layout(), TouchDrive::Layout::Pedals);
}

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

TEST(TouchDrive, AThumbThatSlidesOffItsControlKeepsItUntilItLifts)
{
    struct Case {
        const char* name;
        TouchDrive::Layout layout;
        hm::GameObject* PadWorld::*control;
        glm::vec2 press_at; ///< from the control's centre, in its half sizes
        glm::vec2 slide;    ///< then the finger moves this far (window pixels)
        hm::DriveInput held;
    };
    const Case cases[] = {
        {"slider right, off its end",
         TouchDrive::Layout::Pedals,
         &PadWorld::steer,
         {0.9f, 0.0f},
         {400.0f, -300.0f},
         {0.0f, 1.0f, false}},
        {"slider left, off its top",
         TouchDrive::Layout::Pedals,
         &PadWorld::steer,
         {-0.9f, 0.0f},
         {0.0f, -500.0f},
         {0.0f, -1.0f, false}},
        {"gas, off towards the screen's middle",
         TouchDrive::Layout::Pedals,
         &PadWorld::gas,
         {0.0f, 0.0f},
         {-700.0f, -400.0f},
         {1.0f, 0.0f, false}},
        {"brake with the pedals reverses, off it",
         TouchDrive::Layout::Pedals,
         &PadWorld::brake,
         {0.0f, 0.0f},
         {0.0f, -600.0f},
         {-1.0f, 0.0f, false}},
        {"pad at full right, past its rim",
         TouchDrive::Layout::Pad,
         &PadWorld::pad,
         {0.95f, 0.0f},
         {300.0f, 0.0f},
         {0.0f, 1.0f, false}},
        {"brake beside the pad brakes, off it",
         TouchDrive::Layout::Pad,
         &PadWorld::brake,
         {0.0f, 0.0f},
         {-500.0f, -500.0f},
         {0.0f, 0.0f, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PadWorld w(c.layout);
        hm::GameObject& control = *(w.*c.control);
        const glm::vec4 r = w.rect(control);
        const glm::vec2 at = w.centre(control) + c.press_at * glm::vec2(r.z, r.w) * 0.5f;
        w.finger(Kind::Down, at, 1);
        for (int step = 1; step <= 4; ++step) {
            w.finger(Kind::Move, at + c.slide * (static_cast<float>(step) / 4.0f), 1);
        }
        const hm::DriveInput d = w.in.drive();
        EXPECT_NEAR(d.throttle, c.held.throttle, 0.01f);
        EXPECT_NEAR(d.steer, c.held.steer, 0.01f);
        EXPECT_EQ(d.brake, c.held.brake);
        w.finger(Kind::Up, at + c.slide, 1);
        EXPECT_FLOAT_EQ(w.in.drive().throttle, 0.0f);
        EXPECT_FLOAT_EQ(w.in.drive().steer, 0.0f);
        EXPECT_FALSE(w.in.drive().brake);
    }
}

TEST(TouchDrive, TwoThumbsSteerAndPedalAtOnceAndEachLetsGoAlone)
{
    struct Case {
        TouchDrive::Layout layout;
        hm::GameObject* PadWorld::*steering;
        hm::GameObject* PadWorld::*pedal;
        float throttle; ///< while the pedal is held
        bool brake;
    };
    const Case cases[] = {
        {TouchDrive::Layout::Pedals, &PadWorld::steer, &PadWorld::gas, 1.0f, false},
        {TouchDrive::Layout::Pedals, &PadWorld::steer, &PadWorld::brake, -1.0f, false},
        {TouchDrive::Layout::Pad, &PadWorld::pad, &PadWorld::brake, 0.0f, true},
    };
    for (const Case& c : cases) {
        // Neither the order the fingers come down in nor the one they are lifted in matters.
        for (const bool pedal_first : {false, true}) {
            for (const bool pedal_up_first : {false, true}) {
                PadWorld w(c.layout);
                SCOPED_TRACE(::testing::Message()
                             << (w.*c.steering)->name() << " + " << (w.*c.pedal)->name()
                             << ", pedal down first " << pedal_first << ", up first "
                             << pedal_up_first);
                const glm::vec4 sr = w.rect(*(w.*c.steering));
                const glm::vec2 right{sr.x + sr.z - 2.0f, sr.y + sr.w * 0.5f};
                const glm::vec2 pedal = w.centre(*(w.*c.pedal));
                const hm::PointerId steer_id = pedal_first ? 2 : 1;
                const hm::PointerId pedal_id = pedal_first ? 1 : 2;
                w.finger(Kind::Down, pedal_first ? pedal : right, 1);
                w.finger(Kind::Down, pedal_first ? right : pedal, 2);
                EXPECT_GT(w.in.drive().steer, 0.99f);
                EXPECT_FLOAT_EQ(w.in.drive().throttle, c.throttle);
                EXPECT_EQ(w.in.drive().brake, c.brake);
                EXPECT_TRUE(w.in.claimed_held()) << "fingers on the controls make no pinch zoom";
                if (pedal_up_first) {
                    w.finger(Kind::Up, pedal, pedal_id);
                    EXPECT_GT(w.in.drive().steer, 0.99f) << "the steering thumb still steers";
                    EXPECT_FALSE(w.in.drive().brake);
                    EXPECT_FLOAT_EQ(w.in.drive().throttle, 0.0f);
                    w.finger(Kind::Up, right, steer_id);
                } else {
                    w.finger(Kind::Up, right, steer_id);
                    EXPECT_FLOAT_EQ(w.in.drive().steer, 0.0f);
                    EXPECT_FLOAT_EQ(w.in.drive().throttle, c.throttle) << "the pedal still acts";
                    EXPECT_EQ(w.in.drive().brake, c.brake);
                    w.finger(Kind::Up, pedal, pedal_id);
                }
                EXPECT_FLOAT_EQ(w.in.drive().steer, 0.0f);
                EXPECT_FLOAT_EQ(w.in.drive().throttle, 0.0f);
                EXPECT_FALSE(w.in.drive().brake);
            }
        }
    }
}

TEST(TouchDrive, AControlTakesOneFingerAndTheBrakeWinsOverTheGas)
{
    PadWorld w(TouchDrive::Layout::Pedals);
    const glm::vec4 sr = w.rect(*w.steer);
    const glm::vec2 right{sr.x + sr.z - 2.0f, sr.y + sr.w * 0.5f};
    const glm::vec2 left{sr.x + 2.0f, sr.y + sr.w * 0.5f};
    w.finger(Kind::Down, right, 1);
    w.finger(Kind::Down, left, 2); // a second thumb on the slider
    EXPECT_GT(w.in.drive().steer, 0.99f) << "the first thumb keeps the slider";
    w.finger(Kind::Up, right, 1);
    EXPECT_FLOAT_EQ(w.in.drive().steer, 0.0f) << "the second thumb never took it";
    w.finger(Kind::Up, left, 2);

    w.finger(Kind::Down, w.centre(*w.gas), 3);
    w.finger(Kind::Down, w.centre(*w.brake), 4);
    EXPECT_FLOAT_EQ(w.in.drive().throttle, -1.0f);
}

TEST(TouchDrive, PlacingDragsAControlAndSavesWhereItIsDropped)
{
    PadWorld w;
    w.touch->placing = true;
    const glm::vec4 before = w.rect(*w.brake);
    const glm::vec2 grab{before.x + 20.0f, before.y + 20.0f};
    w.press(grab);
    w.in.pointer_event({hm::PointerEvent::Kind::Move, grab + glm::vec2(-300.0f, -200.0f)});
    w.world.frame();
    EXPECT_FLOAT_EQ(w.in.drive().throttle, 0.0f) << "placing never drives";
    w.release(grab + glm::vec2(-300.0f, -200.0f));
    w.world.frame();
    const glm::vec4 after = w.rect(*w.brake);
    EXPECT_NEAR(after.x - before.x, -300.0f, 1.0f);
    EXPECT_NEAR(after.y - before.y, -200.0f, 1.0f);
    const auto* rt = w.brake->get<hm::RectTransform>();
    EXPECT_FLOAT_EQ(w.world.prefs().get_float("game.hud.BtnBrake.x", -1.0f),
                    rt->anchored_position.x);
    EXPECT_FLOAT_EQ(w.world.prefs().get_float("game.hud.BtnBrake.y", -1.0f),
                    rt->anchored_position.y);

    // Dragged off the screen, it is brought back inside.
    w.press({after.x + 10.0f, after.y + 10.0f});
    w.in.pointer_event({hm::PointerEvent::Kind::Move, {after.x + 3000.0f, after.y + 10.0f}});
    w.world.frame();
    w.release({after.x + 3000.0f, after.y + 10.0f});
    w.world.frames(2);
    const glm::vec4 back = w.rect(*w.brake);
    EXPECT_LE(back.x + back.z, 1920.5f);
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
