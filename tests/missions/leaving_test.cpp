#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "frontend/EnableRespectivePanel.hpp"
#include "mission_scene.hpp"
#include "platform/audio/audio_listener.hpp"
#include "progress/General.hpp"

using hm::test::TestWorld;
using mission_test::MissionScene;

namespace {

// The scene has no prepare step and its build function creates nothing, so it is ready almost at
// once. Index -1 stands for no build index; only a test that loads by number passes a real one.
void add_empty_scene(TestWorld& world, const std::string& name, int index = -1)
{
    world.engine().scenes().add({name, index, {}, [](hm::Scene&, const hm::PreparedScene&) {}});
}

/// Runs frames until the active scene is `name`; returns the frames it took (-1: never).
int frames_until(TestWorld& world, const std::string& name, int limit = 20)
{
    // Counting from 1 makes the result the number of frames run, so success is always positive and
    // callers test for > 0. A scene that was active before the call is still reported as 1,
    // because a frame runs before the first check.
    for (int i = 1; i <= limit; ++i) {
        world.frame();
        if (world.engine().scenes().active_name() == name) {
            return i;
        }
    }
    return -1;
}

} // namespace

// The commands share one shape and differ only in the table. BtnLevels and VehicleSelection leave
// time frozen at scale 0 and must still reach the menu, and VehicleSelection also leaves the sound
// paused.
TEST(LeavingAMission, EachCommandSetsItsPanelTimeScaleAudioPauseAndScene)
{
    constexpr int kUnchanged = -1;
    struct Row {
        const char* name;
        void (UIScript::*command)();
        int panel;
        float scale; // < 0: unchanged
        const char* scene;
        bool pause_off;
    };
    const Row rows[] = {
        {"Btn_MainMenu", &UIScript::Btn_MainMenu, 1, 1.0f, "Menu", true},
        {"Btn_Next", &UIScript::Btn_Next, 3, 1.0f, "Menu", true},
        {"BtnLevels", &UIScript::BtnLevels, 3, -1.0f, "Menu", true},
        {"VehicleSelection", &UIScript::VehicleSelection, 2, -1.0f, "Menu", false},
        {"Btn_Restart", &UIScript::Btn_Restart, kUnchanged, 1.0f, "GamePlay", true},
    };
    // A new world and scene for each row keep the click count at 1 and undo the time scale, audio
    // pause and scene switch of the row before.
    for (const Row& row : rows) {
        TestWorld world;
        add_empty_scene(world, "Menu");
        add_empty_scene(world, "GamePlay");
        MissionScene scene(world);
        General::CurrentLevel = 7;
        UIScript& ui = scene.start();
        // As on a result dialog: time frozen, sound paused.
        ui.Dia_Success();
        // No row uses panel 9, so a command that leaves the number alone can be told from one that
        // writes it.
        EnableRespectivePanel::menuPanelNum = 9;
        ASSERT_TRUE(hm::AudioListener::pause());

        (ui.*row.command)();
        EXPECT_EQ(scene.click->play_count(), 1u) << row.name;
        EXPECT_EQ(EnableRespectivePanel::menuPanelNum, row.panel == kUnchanged ? 9 : row.panel)
            << row.name;
        EXPECT_FLOAT_EQ(world.time().time_scale(), row.scale < 0.0f ? 0.0f : row.scale) << row.name;
        EXPECT_TRUE(scene.loading->active_self()) << row.name;
        EXPECT_EQ(hm::AudioListener::pause(), !row.pause_off) << row.name;

        EXPECT_GT(frames_until(world, row.scene), 0) << row.name << " never reached " << row.scene;
        // The level is read after the switch, when only statics can still be relied on; the
        // scene's own pointers may refer to destroyed objects by then.
        EXPECT_EQ(General::CurrentLevel, 7) << row.name;
    }
}

TEST(LeavingAMission, RestartCreatesTheControllerAgainAndSendsLevelStartAgain)
{
    TestWorld world;
    int builds = 0;
    // The build function only counts its runs. The world begins in a scene called \"Test\", so a
    // count of 1 comes from the restart alone.
    world.engine().scenes().add(
        {"GamePlay", -1, {}, [&](hm::Scene&, const hm::PreparedScene&) { ++builds; }});
    MissionScene scene(world);
    General::CurrentLevel = 5;
    UIScript& ui = scene.start();
    ui.Btn_Restart();
    ASSERT_GT(frames_until(world, "GamePlay"), 0);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(EnableRespectivePanel::menuPanelNum, 0);
}

namespace {
// Shared between the loader thread, which runs the prepare step, and the test's thread, hence
// atomic. They outlive a single test, so the test sets both back to false before use.
std::atomic<bool> g_gate_open{false};
std::atomic<bool> g_prepare_started{false};
} // namespace

TEST(LeavingAMission, SliderLoaderStartsNextFrameAddsProgressAndActivatesOnExactlyPointNine)
{
    TestWorld world;
    g_gate_open = false;
    g_prepare_started = false;
    // Opens the gate whatever happens, before the world joins the loader thread.
    struct GateOpener {
        // Locals are destroyed in reverse order, so this must stay declared after `world`. If an
        // ASSERT returns early, the gate opens first and the prepare loop can end; otherwise
        // joining the loader would wait forever.
        ~GateOpener() { g_gate_open = true; }
    } opener;
    world.engine().scenes().add({"Menu", -1,
                                 [](std::atomic<float>& progress) -> hm::PreparedScene {
                                     g_prepare_started = true;
                                     progress = 0.5f; // the handle reports 0.45 while preparing
                                     while (!g_gate_open) {
                                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                     }
                                     return nullptr;
                                 },
                                 [](hm::Scene&, const hm::PreparedScene&) {}});
    MissionScene scene(world);
    scene.loading_bar->max_value = 1000.0f; // so the sum of every frame's progress shows
    // The bar dies with the old scene; its listener keeps what it saw, frame by frame.
    struct Seen {
        uint64_t frame;
        float value;
    };
    std::vector<Seen> seen;
    hm::Engine& engine = world.engine();
    scene.loading_bar->on_value_changed.add_listener([&](float v) {
        seen.push_back({engine.time().frame_count(), v});
    });
    UIScript& ui = scene.start();

    ui.Btn_MainMenu();
    EXPECT_FALSE(g_prepare_started) << "the load starts on the next frame, not in the click";
    world.frame();
    // Waits at least half a second in total for the loader thread to get going, so a load that
    // does not start fails the test instead of hanging it.
    for (int i = 0; i < 500 && !g_prepare_started; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(g_prepare_started);
    world.frames(5);
    EXPECT_EQ(engine.scenes().active_name(), "Test") << "held while the scene prepares";
    const size_t held = seen.size();
    // The started flag is raised before progress is stored, so an early frame may still read 0.
    // Asking for four entries leaves room for that.
    EXPECT_GE(held, 4u);

    g_gate_open = true;
    uint64_t switch_frame = 0;
    for (int i = 0; i < 500 && switch_frame == 0; ++i) {
        // The pause gives the loader thread time to notice the open gate; without it, 500 frames
        // could pass before preparation ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        world.frame();
        if (engine.scenes().active_name() == "Menu") {
            switch_frame = engine.time().frame_count();
        }
    }
    ASSERT_NE(switch_frame, 0u);
    ASSERT_GE(seen.size(), 2u);
    float previous = 0.0f;
    for (size_t i = 0; i < seen.size(); ++i) {
        // The bar holds a running sum, so the difference between neighbours is what one frame
        // added. Values of 0.45, 0.90, 1.35 and 2.25 give steps of 0.45, 0.45, 0.45 and 0.9.
        const float step = seen[i].value - previous;
        previous = seen[i].value;
        const bool last = i + 1 == seen.size();
        // Every frame before adds 0.45; the last adds 0.9, in the very frame the scene switches.
        EXPECT_NEAR(step, last ? 0.9f : 0.45f, 1e-4f) << i;
    }
    EXPECT_EQ(seen.back().frame, switch_frame);
}

TEST(LeavingAMission, AReadySceneComesInOnTheSecondFrameEvenWithTimeFrozen)
{
    TestWorld world;
    add_empty_scene(world, "Menu");
    MissionScene scene(world);
    UIScript& ui = scene.start();
    // With scale 0 no scaled time passes, so the load can only advance if it counts frames rather
    // than game seconds.
    world.time().set_time_scale(0.0f);
    ui.BtnLevels();
    world.frame(); // the load starts and reads progress 0
    EXPECT_EQ(world.engine().scenes().active_name(), "Test");
    EXPECT_FLOAT_EQ(scene.loading_bar->value(), 0.0f);
    world.frame(); // reads exactly 0.9, lets the scene in at the end of this frame
    EXPECT_EQ(world.engine().scenes().active_name(), "Menu");
}

TEST(LeavingAMission, LoadTheLevelLoadsTheBuildIndexWithActivationOn)
{
    TestWorld world;
    add_empty_scene(world, "Kit", 4);
    MissionScene scene(world);
    UIScript& ui = scene.start();
    ui.LoadTheLevel(4);
    EXPECT_TRUE(scene.loading->active_self());
    EXPECT_EQ(scene.click->play_count(), 0u);
    // The handle exists as soon as the call returns, whereas the slider loader waits for the next
    // frame before it starts loading.
    ASSERT_NE(ui.ao, nullptr);
    EXPECT_TRUE(ui.ao->allow_scene_activation());
    // Holding a shared copy keeps the handle alive after the switch, when `ui` itself may be gone
    // with the old scene.
    std::shared_ptr<hm::AsyncLoad> load = ui.ao;
    EXPECT_GT(frames_until(world, "Kit"), 0);
    EXPECT_TRUE(load->is_done());
}
