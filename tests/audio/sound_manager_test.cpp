// The kit's sound manager, the safe-area fitter and the canvas switch.

#include <gtest/gtest.h>

#include "audio/OnEnableDisable.hpp"
#include "audio/SafeAera.hpp"
#include "audio/SoundManager.hpp"
#include "platform/audio/audio_listener.hpp"
#include "platform/audio/audio_system.hpp"
#include "platform/render/camera.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/rect_transform.hpp"
#include "support/test_clips.hpp"
#include "support/test_world.hpp"

using hm::test::TestWorld;

namespace {

// A manager object with three child sources, one each for music, clicks and jingles, and a
// different clip for each sound, so a test can tell by the clip which sound was asked for. It
// keeps a reference to the world and plain pointers into it, so the world must outlive it.
struct SoundRig {
    TestWorld& world;
    SoundManager* manager = nullptr;
    hm::AudioSource* music = nullptr;
    hm::AudioSource* sfx = nullptr;
    hm::AudioSource* jingle = nullptr;

    explicit SoundRig(TestWorld& w, const char* name = "SoundManager") : world(w)
    {
        hm::test::register_test_clips();
        hm::GameObject& obj = world.create(name);
        auto& m = obj.add<SoundManager>();
        music = &world.create("Music", &obj).add<hm::AudioSource>();
        sfx = &world.create("Sfx", &obj).add<hm::AudioSource>();
        jingle = &world.create("Jingle", &obj).add<hm::AudioSource>();
        m.musicSource = music;
        m.sfxSource = sfx;
        m.levelFail_CompleteSource = jingle;
        m.mainMenuSound = hm::clips::get("menu_music");
        m.gamePlaySound = hm::clips::get("level_music");
        m.buttonClick = hm::clips::get("click");
        m.levelFailed = hm::clips::get("failure");
        m.levelComplete = hm::clips::get("success");
        manager = &m;
        // Comes last so that the sources and clips are in place before the world settles.
        world.settle();
    }
};

} // namespace

TEST(KitSoundManager, SetsUpItsSourcesWithoutPlayingAnything)
{
    TestWorld world;
    world.engine().add_system(std::make_unique<hm::AudioSystem>(hm::AudioSystem::Options{}));
    SoundRig rig(world);
    // One more frame after the rig has settled, so a source that started by itself would show up
    // in the checks below.
    world.frame();
    EXPECT_TRUE(rig.music->loop);
    EXPECT_FALSE(rig.sfx->loop);
    EXPECT_FALSE(rig.jingle->loop);
    for (auto* s : {rig.music, rig.sfx, rig.jingle}) {
        EXPECT_FALSE(s->play_on_enable);
        EXPECT_FALSE(s->is_playing());
    }
}

TEST(KitSoundManager, MenuMusicRestartsAtFullVolumeAndTheLevelSwitchesIt)
{
    TestWorld world;
    world.engine().add_system(std::make_unique<hm::AudioSystem>(hm::AudioSystem::Options{}));
    SoundRig rig(world);
    rig.manager->playMainMenuSounds(1.0f);
    // Moves the play position off zero. Without this, the later check for time 0 would pass even
    // if the second call restarted nothing.
    world.frames(10);
    EXPECT_GT(rig.music->time(), 0.0f);
    rig.manager->playMainMenuSounds(1.0f); // the menu entered a second time
    // Two calls, two starts: setting up the rig added none of its own.
    EXPECT_EQ(rig.music->play_count(), 2u);
    EXPECT_FLOAT_EQ(rig.music->time(), 0.0f) << "from its beginning";
    EXPECT_FLOAT_EQ(rig.music->volume, 1.0f);

    // Both tunes share one source, so each call has to set the clip and the volume together. Going
    // 1.0, 0.65, 1.0 shows that the level's lower volume does not stick to the menu.
    rig.manager->playGameplaySounds(0.65f);
    EXPECT_EQ(rig.music->clip, rig.manager->gamePlaySound);
    EXPECT_FLOAT_EQ(rig.music->volume, 0.65f);
    rig.manager->playMainMenuSounds(1.0f);
    EXPECT_EQ(rig.music->clip, rig.manager->mainMenuSound);
    EXPECT_FLOAT_EQ(rig.music->volume, 1.0f);
    EXPECT_TRUE(rig.music->is_playing());
}

// Clicks and jingles have a source each, which is why one cannot cut the other. The play counts
// show it: after two clicks the click source has started twice and the jingle source still once.
TEST(KitSoundManager, AClickNeverCutsAJingleButRestartsItself)
{
    TestWorld world;
    world.engine().add_system(std::make_unique<hm::AudioSystem>(hm::AudioSystem::Options{}));
    SoundRig rig(world);
    rig.manager->playLevelCompleteSound();
    rig.manager->playButtonClickSound();
    EXPECT_TRUE(rig.jingle->is_playing());
    EXPECT_EQ(rig.jingle->clip, rig.manager->levelComplete);
    rig.manager->playButtonClickSound();
    EXPECT_EQ(rig.sfx->play_count(), 2u);
    EXPECT_EQ(rig.jingle->play_count(), 1u);
    // Success and failure do share a source, so the later call replaces the clip of the earlier
    // one.
    rig.manager->playLevelFailedSound();
    EXPECT_EQ(rig.jingle->clip, rig.manager->levelFailed);
}

TEST(KitSoundManager, ASecondCopyGoesAtOnceAndTheFirstSurvivesSceneLoads)
{
    TestWorld world;
    SoundRig first(world);
    EXPECT_EQ(SoundManager::_SoundManager.get(), first.manager);
    SoundRig second(world, "SoundManager2");
    // Checked before any further frame: the copy is already marked while its rig is being built.
    // The next frame carries the destruction out, so second.manager must not be used after it.
    EXPECT_TRUE(second.manager->go().destroy_pending());
    world.frame();
    EXPECT_EQ(SoundManager::_SoundManager.get(), first.manager);
    EXPECT_EQ(world.engine().scenes().active()->find("SoundManager2"), nullptr);

    // The new scene's builder creates nothing, so a manager found after the load can only be the
    // one carried over from the old scene.
    world.engine().scenes().add({"Next", -1, {}, [](hm::Scene&, const hm::PreparedScene&) {}});
    world.load_now("Next");
    EXPECT_EQ(SoundManager::_SoundManager.get(), first.manager);
}

TEST(KitSoundManager, AbsentSavedVolumesReadAsFull)
{
    TestWorld world;
    SoundRig rig(world);
    // Both volumes start away from 1, so reading 1 afterwards proves that the two calls wrote it.
    // Nothing has been saved in this world's preferences yet.
    rig.sfx->volume = 0.3f;
    hm::AudioListener::set_volume(0.2f);
    rig.manager->sfxVolume();
    rig.manager->changeVolume();
    EXPECT_FLOAT_EQ(rig.sfx->volume, 1.0f);
    EXPECT_FLOAT_EQ(hm::AudioListener::volume(), 1.0f);
    // Once a value is saved it wins over the default: "Vol" is the key behind the listener's
    // volume.
    world.prefs().set_float("Vol", 0.4f);
    rig.manager->changeVolume();
    EXPECT_FLOAT_EQ(hm::AudioListener::volume(), 0.4f);
    // The listener's volume is static and outlives this world, so it is put back to full for the
    // tests that run later in the process.
    hm::AudioListener::set_volume(1.0f);
}

TEST(SafeArea, AnchorsFollowTheSafeAreaEveryFrame)
{
    struct Case {
        int width, height;
        glm::vec4 safe;
        glm::vec2 min, max;
    };
    // The safe area is x, y, width and height in pixels, and the anchors are its two corners as
    // fractions of the screen. In the first case 80 / 2340 = 0.0342 and (80 + 2180) / 2340 =
    // 0.9658.
    const Case cases[] = {
        {2340, 1080, {80, 0, 2180, 1080}, {0.0342f, 0.0f}, {0.9658f, 1.0f}},
        {1080, 2340, {0, 0, 1080, 2260}, {0.0f, 0.0f}, {1.0f, 0.9658f}},
        {1280, 720, {0, 0, 1280, 720}, {0.0f, 0.0f}, {1.0f, 1.0f}},
    };
    TestWorld world;
    auto& obj = world.create("Panel");
    auto& rect = obj.add<hm::RectTransform>();
    obj.add<SafeAera>();
    world.settle();
    // One panel goes through all the cases, so from the second on the anchors must be worked out
    // again from a changed screen, within a single frame.
    for (const Case& c : cases) {
        hm::Screen& screen = world.engine().screen();
        screen.width = c.width;
        screen.height = c.height;
        screen.safe_area = c.safe;
        world.frame();
        EXPECT_NEAR(rect.anchor_min.x, c.min.x, 1e-4f) << c.width;
        EXPECT_NEAR(rect.anchor_min.y, c.min.y, 1e-4f) << c.width;
        EXPECT_NEAR(rect.anchor_max.x, c.max.x, 1e-4f) << c.width;
        EXPECT_NEAR(rect.anchor_max.y, c.max.y, 1e-4f) << c.width;
    }
}

TEST(CanvasSwitch, ShowsAndHidesTheGroupAndKeepsTheCanvasInOverlay)
{
    TestWorld world;
    auto& canvas = world.create("Canvas").add<hm::Canvas>();
    // The canvas starts in camera mode and the group starts hidden, the opposite of what is
    // expected after settling, so both checks depend on the switch having acted.
    canvas.render_mode = hm::RenderMode::ScreenSpaceCamera;
    auto& camera = world.create("SelectionCamera").add<hm::Camera>();
    auto& guns = world.create("Guns");
    guns.set_active(false);
    auto& holder = world.create("Holder");
    auto& sw = holder.add<OnEnableDisable>();
    sw.Guns = &guns;
    sw.canvas = &canvas;
    sw.SelectionCamera = &camera;
    world.settle();
    EXPECT_TRUE(guns.active_self());
    EXPECT_EQ(canvas.render_mode, hm::RenderMode::ScreenSpaceOverlay);
    EXPECT_EQ(canvas.world_camera, &camera);
    // Two rounds, because a switch that worked only the first time would pass one. No frame runs
    // in between: the group follows the holder within the set_active call itself.
    for (int i = 0; i < 2; ++i) {
        holder.set_active(false);
        EXPECT_FALSE(guns.active_self());
        EXPECT_EQ(canvas.render_mode, hm::RenderMode::ScreenSpaceOverlay);
        holder.set_active(true);
        EXPECT_TRUE(guns.active_self());
    }
}
