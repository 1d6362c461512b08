/*
 * Runs particle effects from their presets and checks their life from start to last particle. A
 * burst effect fills its store in play() and ends when the particles have died; a looping one
 * keeps emitting until it is stopped or its object is switched off. Frames advance the particles
 * in scaled time. The last test sends an effect through the render system and reads the frame's
 * statistics.
 */
#include <gtest/gtest.h>

#include "platform/anim/particle_system.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/render_system.hpp"
#include "support/test_world.hpp"

namespace hm::test {
namespace {

TEST(ParticleSystem, BurstPresetPlaysOnceAndEnds)
{
    TestWorld world(0.1f);
    GameObject& obj = world.create("coinsRewardFx");
    ParticleSystem& ps = obj.add<ParticleSystem>(ParticlePreset::Coins);
    // Switched off before settle(), which would otherwise enable the component and start it,
    // adding to the play count checked at the end.
    ps.play_on_enable = false;
    world.settle();
    EXPECT_FALSE(ps.is_playing());
    ps.play();
    EXPECT_EQ(ps.particle_count(), static_cast<size_t>(ps.burst));
    EXPECT_TRUE(ps.is_playing());
    world.time().set_time_scale(0.0f);
    // 50 frames are 5 s of real time, longer than the 3 s that end the effect below, so a burst
    // that aged while paused would be gone.
    world.frames(50);
    EXPECT_EQ(ps.particle_count(), static_cast<size_t>(ps.burst)) << "held while paused";
    EXPECT_FLOAT_EQ(ps.particles()[0].age, 0.0f);
    world.time().set_time_scale(1.0f);
    world.frames(3);
    // After 0.3 s the particle has to be in the air, above its start but within a sane height.
    EXPECT_LT(ps.particles()[0].position.y, 5.0f);
    EXPECT_GT(ps.particles()[0].position.y, 0.0f) << "thrown up";
    world.seconds(3.0f);
    EXPECT_FALSE(ps.is_playing());
    EXPECT_EQ(ps.particle_count(), 0u);
    EXPECT_EQ(ps.play_count(), 1);
}

TEST(ParticleSystem, AssignedPresetTakesEffectAndKeepsHandSetNumbers)
{
    TestWorld world(0.1f);
    ParticleSystem& ps = world.create("CoinsFx").add<ParticleSystem>();
    // The preset is assigned after construction, so its numbers have to be filled in later, and
    // must pass over start_speed, which was changed by hand.
    ps.preset = ParticlePreset::Coins;
    ps.play_on_enable = false;
    ps.start_speed = 7.0f; // set by hand: kept
    world.settle();
    ps.play();
    EXPECT_FALSE(ps.loop);
    EXPECT_EQ(ps.particle_count(), static_cast<size_t>(ps.burst));
    EXPECT_GT(ps.burst, 0);
    EXPECT_EQ(ps.color, Color(1.0f, 0.82f, 0.2f, 1.0f));
    EXPECT_FLOAT_EQ(ps.start_speed, 7.0f);
}

TEST(ParticleSystem, LoopingEffectKeepsItsStoreAndStopsOnDeactivation)
{
    TestWorld world(0.02f);
    GameObject& obj = world.create("SprayFx");
    ParticleSystem& ps = obj.add<ParticleSystem>(ParticlePreset::Spray);
    world.settle(); // plays on enable
    world.seconds(2.0f);
    ASSERT_TRUE(ps.is_emitting());
    // After 100 frames of 0.02 s births and deaths are taken to balance, so the store should have
    // reached its working size.
    const size_t steady = ps.particle_count();
    EXPECT_GT(steady, 10u);
    EXPECT_LE(steady, static_cast<size_t>(ps.max_particles));
    const auto* store = ps.particles().data();
    const size_t capacity = ps.particles().capacity();
    // 250 more frames. An unchanged data pointer and capacity show that dead particles make room
    // for new ones in the same memory.
    world.seconds(5.0f);
    EXPECT_EQ(ps.particles().data(), store) << "no reallocation while running";
    EXPECT_EQ(ps.particles().capacity(), capacity);

    // Deactivation ends the effect at once, while stop() below just ends emission and lets the
    // living particles run out.
    obj.set_active(false);
    EXPECT_FALSE(ps.is_playing());
    obj.set_active(true);
    EXPECT_TRUE(ps.is_emitting()) << "plays again when shown";
    world.frames(10);
    ps.stop();
    EXPECT_TRUE(ps.is_playing()) << "live particles finish";
    world.seconds(2.0f);
    EXPECT_FALSE(ps.is_playing());
}

TEST(ParticleSystem, DrawnAsOneMergedMeshThroughTheRenderSystem)
{
    TestWorld world(0.1f);
    RenderSystem::Options options;
    options.headless = true;
    RenderSystem& rs = world.engine().add_system(std::make_unique<RenderSystem>(options));
    GameObject& cam = world.create("Camera");
    cam.add<Camera>();
    // The camera stands 10 units back and looks toward the origin, where the dust is created, so
    // the effect is in view and gets drawn.
    cam.set_position({0, 2, -10});
    cam.look_at({0, 1, 0});
    GameObject& fx = world.create("Dust");
    ParticleSystem& ps = fx.add<ParticleSystem>(ParticlePreset::Dust);
    world.settle();
    world.frames(5);
    ASSERT_GT(ps.particle_count(), 0u);
    EXPECT_EQ(rs.stats_last_frame().draw_calls, 1);
    // Each particle adds 8 triangles to the shared mesh: 5 particles would make 40, still in one
    // draw call.
    EXPECT_EQ(rs.stats_last_frame().triangles, static_cast<int>(ps.particle_count()) * 8);
    fx.set_active(false);
    // The statistics belong to the last finished frame, so one must be drawn before the hidden
    // effect drops out of them.
    world.frame();
    EXPECT_EQ(rs.stats_last_frame().draw_calls, 0);
}

} // namespace
} // namespace hm::test
