/*
 * Drives a simulated vehicle over flat ground with scripted input and checks its motion,
 * repeatability and engine sound. A spec goes into drive(), which builds its own world, runs one
 * fixed sequence of inputs and returns a Trace of samples; the first three tests only compare such
 * samples. The last two build the world themselves, because they act on the vehicle while it runs.
 * In each case ground and vehicle exist before settle() is called.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "physics_fixture.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/physics/vehicle.hpp"

namespace hm::test {
namespace {

// The box is 1 high and centred at y = -0.5, so its top face lies at y = 0 and a vehicle's y
// position is its height above the ground.
GameObject& flat_ground(TestWorld& w)
{
    GameObject& ground = w.create("Ground");
    ground.set_position({0, -0.5f, 0});
    ground.add<BoxCollider>(glm::vec3(600, 1, 600));
    return ground;
}

/// The engine's default vehicle, and a heavy one on big wheels (the game's own tractors live
/// in its data files).
VehicleSpec light()
{
    return VehicleSpec{};
}

VehicleSpec heavy()
{
    // Fields not set below, such as reverse_speed_kmh, keep what VehicleSpec gives them.
    VehicleSpec s;
    s.mass = 5400.0f;
    s.engine_force = 14000.0f;
    s.top_speed_kmh = 34.0f;
    s.max_steer_deg = 27.0f;
    s.steer_speed_deg = 60.0f;
    s.brake_force = 175.0f;
    s.rolling_brake = 21.0f;
    s.wheel_radius = 0.95f;
    s.front_wheel_radius = 0.6f;
    s.body_size = {2.4f, 1.9f, 4.8f};
    s.wheel_base = 3.1f;
    s.track_width = 2.1f;
    // drive() spawns the body at this height and the heavy test expects it to rest within 0.2 of
    // it, so changing the wheels or mass may call for a new value.
    s.ride_height = 1.8358f;
    return s;
}

struct Trace {
    int wheels_at_rest = 0;
    float rest_height = 0;
    glm::vec3 after_forward{0}, after_turn{0}, after_stop{0}, settled{0};
    float speed_forward = 0, speed_turning = 0, speed_stopped = 0;
    float yaw_after_turn = 0;
    float first_second = 0; ///< distance covered in the first second of full throttle
};

/// Rests, drives ahead, turns right, brakes, all at the fixed step with scripted input.
Trace drive(const VehicleSpec& spec)
{
    TestWorld w;
    flat_ground(w);
    GameObject& tractor = w.create("Tractor");
    tractor.set_position({0, spec.ride_height, 0});
    auto& v = tractor.add<VehicleController>(spec);
    // Off, so that set_input() drives the vehicle instead of the engine's drive input.
    v.player_control = false;
    w.settle();
    Trace t;
    w.seconds(1.0f);
    t.wheels_at_rest = v.wheels_on_ground();
    t.rest_height = tractor.position().y;
    // Arguments are throttle, steering and brake. They stay in force until the next call, so full
    // throttle lasts 1 + 4 = 5 seconds.
    v.set_input(1, 0, 0);
    w.seconds(1.0f);
    // The vehicle started at z = 0, so z is the distance itself.
    t.first_second = tractor.position().z;
    w.seconds(4.0f);
    t.after_forward = tractor.position();
    t.speed_forward = v.speed_kmh();
    v.set_input(0.6f, 1, 0);
    w.seconds(3.0f);
    t.after_turn = tractor.position();
    t.speed_turning = v.speed_kmh();
    t.yaw_after_turn = tractor.euler_angles().y;
    v.set_input(0, 0, 1);
    w.seconds(4.0f);
    t.after_stop = tractor.position();
    t.speed_stopped = v.speed_kmh();
    // The brake stays on for one more second, so that a vehicle creeping after its stop shows up
    // as a gap between after_stop and settled.
    w.seconds(1.0f);
    t.settled = tractor.position();
    return t;
}

TEST(Vehicle, GoesForwardTurnsRightAndStops)
{
    const VehicleSpec spec = light();
    const Trace t = drive(spec);
    EXPECT_EQ(t.wheels_at_rest, 4);
    EXPECT_NEAR(t.rest_height, spec.ride_height, 0.15f);
    EXPECT_GT(t.after_forward.z, 15.0f);
    EXPECT_LT(std::abs(t.after_forward.x), 0.3f);
    EXPECT_GT(t.speed_forward, 0.8f * spec.top_speed_kmh);
    EXPECT_LE(t.speed_forward, spec.top_speed_kmh + 1.0f);
    // Steering right (+1) turns toward +X.
    EXPECT_GT(t.after_turn.x, t.after_forward.x + 3.0f);
    EXPECT_GT(t.yaw_after_turn, 30.0f);
    EXPECT_GT(t.speed_turning, 3.0f);
    EXPECT_LT(std::abs(t.speed_stopped), 0.5f);
    EXPECT_LT(glm::length(t.settled - t.after_stop), 0.05f);
}

TEST(Vehicle, SameInputsGiveTheSamePathOnEveryRun)
{
    const Trace a = drive(heavy());
    const Trace b = drive(heavy());
    // Compared exactly, without a tolerance: each run has its own world, so even a last-bit
    // difference means the simulation depends on something besides its inputs.
    EXPECT_EQ(a.after_forward, b.after_forward);
    EXPECT_EQ(a.after_turn, b.after_turn);
    EXPECT_EQ(a.settled, b.settled);
    EXPECT_EQ(a.speed_turning, b.speed_turning);
}

TEST(Vehicle, AHeavyTractorRestsOnItsBigWheelsAndIsSlowerToPullAway)
{
    const Trace small = drive(light());
    const Trace big = drive(heavy());
    EXPECT_EQ(big.wheels_at_rest, 4);
    EXPECT_NEAR(big.rest_height, heavy().ride_height, 0.2f);
    EXPECT_LT(big.first_second, small.first_second);
    // The lower bound keeps a vehicle that never moves from passing as merely slower.
    EXPECT_GT(big.first_second, 0.3f);
}

TEST(Vehicle, PlayerControlReadsTheDriveInputAndResetStops)
{
    TestWorld w;
    flat_ground(w);
    const VehicleSpec spec = light();
    GameObject& tractor = w.create("Tractor");
    tractor.set_position({0, spec.ride_height, 0});
    auto& v = tractor.add<VehicleController>(spec);
    w.settle();
    w.seconds(0.5f);
    for (int i = 0; i < 100; ++i) {
        // Set again before each frame, so the test does not rely on an override outlasting one.
        w.engine().input().set_drive_override({-1.0f, 0.0f, false});
        w.frame();
    }
    EXPECT_LT(tractor.position().z, -1.0f); // reverse
    EXPECT_LT(v.speed_kmh(), -3.0f);
    // Speed is negative in reverse; a limit of 10 would allow down to -11.
    EXPECT_GE(v.speed_kmh(), -spec.reverse_speed_kmh - 1.0f);
    // Left in place, the reverse input could drive the vehicle away from the reset position during
    // the second below.
    w.engine().input().clear_drive_override();
    v.reset_to({5, spec.ride_height, 5}, glm::quat(1, 0, 0, 0));
    // Read before another frame runs, so reset_to() itself must clear the speed.
    EXPECT_EQ(v.speed_kmh(), 0.0f);
    w.seconds(1.0f);
    EXPECT_NEAR(tractor.position().x, 5.0f, 0.05f);
    EXPECT_NEAR(tractor.position().z, 5.0f, 0.05f);
}

TEST(Vehicle, EngineSoundFollowsThrottleAndSpeed)
{
    TestWorld w;
    flat_ground(w);
    const VehicleSpec spec = light();
    GameObject& tractor = w.create("Tractor");
    tractor.set_position({0, spec.ride_height, 0});
    auto& v = tractor.add<VehicleController>(spec);
    auto& sound = tractor.add<AudioSource>();
    sound.play_on_enable = false;
    v.engine_sound = &sound;
    v.player_control = false;
    w.settle();
    w.seconds(0.5f);
    EXPECT_NEAR(sound.pitch, v.idle_pitch, 0.02f);
    EXPECT_NEAR(sound.volume, v.idle_volume, 0.02f);
    // The pedal down: louder and higher at once, before the speed comes.
    v.set_input(1, 0, 0);
    w.frames(2);
    EXPECT_GT(sound.volume, v.idle_volume + 0.1f);
    EXPECT_GT(sound.pitch, v.idle_pitch + 0.1f);
    w.seconds(1.0f);
    // Throttle is the same at both pitch readings, which leaves the growing speed to raise the
    // second.
    const float rolling = sound.pitch;
    w.seconds(5.0f);
    EXPECT_GT(sound.pitch, rolling) << "the revs climb with the speed";
    EXPECT_LE(sound.pitch, v.full_pitch + 1e-4f);
    EXPECT_LE(sound.volume, v.full_volume + 1e-4f);
    // The pedal up at speed: quieter at once, the pitch coming down as the tractor slows.
    const float pulling = sound.volume;
    const float fast = sound.pitch;
    v.set_input(0, 0, 0);
    w.frames(2);
    EXPECT_LT(sound.volume, pulling - 0.1f);
    w.seconds(3.0f);
    EXPECT_LT(sound.pitch, fast);
}

} // namespace
} // namespace hm::test
