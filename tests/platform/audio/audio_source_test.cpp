/*
 * Drives audio sources through a simulated world and checks when they play, where their clocks
 * stand and how loud they are. The first tests read only the state the sources report as frames
 * are stepped. The later ones add an audio system on SDL's dummy driver, then count mixer channels
 * or measure the samples fed to the device. Those must wait for the device to open before asking
 * whether there is one, and they skip without it. Volume and pause of the listener are global, so
 * they carry over from test to test unless reset.
 */
#include "platform/audio/audio_source.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <SDL_mixer.h>

#include <atomic>
#include <cmath>

#include "platform/audio/audio_listener.hpp"
#include "platform/audio/audio_system.hpp"
#include "support/test_clips.hpp"
#include "support/test_world.hpp"

namespace hm {
namespace {

class AudioSourceTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Clips are registered before a test body runs because source() looks them up by name.
        test::register_test_clips();
        AudioListener::set_volume(1.0f);
        AudioListener::set_pause(false);
    }
    // Resets the listener a second time, so a test that ends paused or turned down leaves nothing
    // behind for tests outside this fixture.
    void TearDown() override
    {
        AudioListener::set_volume(1.0f);
        AudioListener::set_pause(false);
    }

    /// A source on its own object, its lifecycle started.
    AudioSource& source(std::string_view clip_name, bool on_enable = false, bool loop = false)
    {
        GameObject& go = world.create("src");
        auto& s = go.add<AudioSource>();
        s.clip = clips::get(clip_name);
        s.play_on_enable = on_enable;
        s.loop = loop;
        // Settling comes last: it is what enables the source, and by then the clip and
        // play_on_enable must be set for it to start by itself.
        world.settle();
        return s;
    }

    test::TestWorld world; // 0.02 s frames
};

TEST_F(AudioSourceTest, PlayRestartsItsClipAndCutsWhatItPlayed)
{
    auto& s = source("level_music");
    s.play();
    world.seconds(1.0f);
    // The tolerance of 0.03 s is one and a half frames of 0.02 s.
    EXPECT_NEAR(s.time(), 1.0f, 0.03f);
    s.play(); // the same clip again: back to the start, not a second voice
    EXPECT_TRUE(s.is_playing());
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    EXPECT_EQ(s.play_count(), 2u);
    s.clip = clips::get("menu_music"); // a new clip takes over only at the next play
    world.seconds(0.5f);
    // The clock ran on from 0 for 0.5 s, so assigning a clip neither stopped nor rewound what was
    // playing.
    EXPECT_EQ(s.time() > 0.4f, true);
    s.play();
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
}

TEST_F(AudioSourceTest, SourcesPlayIndependently)
{
    auto& music = source("menu_music", false, true);
    auto& click = source("click");
    auto& jingle = source("success");
    music.play();
    jingle.play();
    world.seconds(0.5f);
    click.play();
    click.play(); // restarting the click leaves the others alone
    EXPECT_TRUE(music.is_playing());
    EXPECT_TRUE(jingle.is_playing());
    EXPECT_NEAR(jingle.time(), 0.5f, 0.03f);
    jingle.stop();
    EXPECT_FALSE(jingle.is_playing());
    EXPECT_TRUE(music.is_playing());
    EXPECT_TRUE(click.is_playing());
    // No frame has run since the 0.5 s step, so the music's clock must still stand there despite
    // the other sources' restarts and stop.
    EXPECT_NEAR(music.time(), 0.5f, 0.03f);
}

TEST_F(AudioSourceTest, ClipEndsUnlessItLoops)
{
    for (bool loop : {false, true}) {
        auto& s = source("coin", false, loop);
        const float len = s.clip->length();
        s.play();
        world.seconds(len + 0.2f);
        EXPECT_EQ(s.is_playing(), loop) << "loop " << loop;
        if (loop) {
            // The clock ran for the length plus 0.2 s, and one length is taken off at the wrap.
            EXPECT_NEAR(s.time(), 0.2f, 0.03f); // wrapped round
        } else {
            // A clip that has ended reads 0, not its length.
            EXPECT_FLOAT_EQ(s.time(), 0.0f);
        }
        // In the looping pass the clock stands near 0.2 s, so one more length carries it past the
        // end. In the other pass the source has already ended and must stay so.
        s.loop = false; // a loop switched off mid-play ends at the clip's end
        world.seconds(len);
        EXPECT_FALSE(s.is_playing());
    }
}

TEST_F(AudioSourceTest, PlayOnEnablePlaysEachTimeItIsEnabled)
{
    auto& music = source("menu_music", true, true);
    auto& quiet = source("menu_music", false, true);
    EXPECT_TRUE(music.is_playing());
    EXPECT_FALSE(quiet.is_playing());
    EXPECT_EQ(music.play_count(), 1u);

    // Disabling is a stop, not a pause: enabling again counts as a second play and starts from 0.
    music.set_enabled(false);
    EXPECT_FALSE(music.is_playing());
    music.set_enabled(true);
    EXPECT_TRUE(music.is_playing());
    EXPECT_EQ(music.play_count(), 2u);
    EXPECT_FLOAT_EQ(music.time(), 0.0f);

    // Objects that start inactive play when first activated.
    GameObject& later = world.create("later");
    // Deactivated before the component is added, so settling does not start it. Activation then
    // has to start it at once, as no frame runs before the check.
    later.set_active(false);
    auto& s = later.add<AudioSource>();
    s.clip = clips::get("engine");
    world.settle();
    EXPECT_FALSE(s.is_playing());
    later.set_active(true);
    EXPECT_TRUE(s.is_playing());
}

TEST_F(AudioSourceTest, DisablingOrDeactivatingStopsAndRefusesPlay)
{
    auto& s = source("menu_music", false, true);
    s.play();
    world.seconds(0.3f);
    s.set_enabled(false);
    EXPECT_FALSE(s.is_playing());
    s.play();
    EXPECT_FALSE(s.is_playing()) << "a disabled source does not play";
    s.set_enabled(true);
    s.play();
    EXPECT_FLOAT_EQ(s.time(), 0.0f) << "re-enabled, it starts from the beginning";
    EXPECT_TRUE(s.is_playing());
    // The same refusal, reached through the object's active flag while the component itself stays
    // enabled.
    s.go().set_active(false);
    EXPECT_FALSE(s.is_playing());
    s.play();
    EXPECT_FALSE(s.is_playing());
}

TEST_F(AudioSourceTest, DestroyingASourceStopsIt)
{
    auto& keep = source("menu_music", true, true);
    {
        // The reference must not be used once its object is destroyed, so its scope closes before
        // the next frame runs.
        auto& gone = source("level_music", true, true);
        EXPECT_TRUE(gone.is_playing());
        gone.go().destroy();
    }
    world.frame();
    world.seconds(0.2f);
    EXPECT_TRUE(keep.is_playing());
}

TEST_F(AudioSourceTest, GlobalPauseHoldsEverySourceAndNewOnesWait)
{
    auto& music = source("menu_music", true, true);
    world.seconds(0.5f);
    AudioListener::set_pause(true);
    auto& click = source("success");
    click.play();
    world.seconds(2.0f);
    EXPECT_NEAR(music.time(), 0.5f, 0.03f);
    EXPECT_FLOAT_EQ(click.time(), 0.0f);
    EXPECT_TRUE(music.is_playing()) << "held by the listener, still in progress";
    EXPECT_TRUE(click.is_playing()) << "started while paused: waits";
    AudioListener::set_pause(false);
    world.seconds(0.4f);
    // The 2 s under pause do not count: 0.5 + 0.4 = 0.9, while the click starts from 0 only now.
    EXPECT_NEAR(music.time(), 0.9f, 0.03f);
    EXPECT_NEAR(click.time(), 0.4f, 0.03f);
}

TEST_F(AudioSourceTest, OwnPauseHoldsUntilUnpauseAndPlayRestarts)
{
    auto& s = source("level_music");
    s.play();
    world.seconds(0.6f);
    s.pause();
    // A source's own pause makes is_playing() false, unlike the listener's pause, under which it
    // stays true.
    EXPECT_FALSE(s.is_playing());
    EXPECT_TRUE(s.is_paused());
    world.seconds(1.0f);
    s.unpause();
    EXPECT_TRUE(s.is_playing());
    EXPECT_NEAR(s.time(), 0.6f, 0.03f);
    // Playing a paused source clears the pause and rewinds, where unpause() would go on from 0.6
    // s.
    s.pause();
    s.play();
    EXPECT_FALSE(s.is_paused());
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
}

TEST_F(AudioSourceTest, VolumeScalesByTheListenerAndMuteSilences)
{
    auto& s = source("engine", true, true);
    s.volume = 0.5f;
    AudioListener::set_volume(0.4f);
    EXPECT_FLOAT_EQ(s.effective_volume(), 0.2f);
    // The listener's volume is clamped to 0..1: 3 becomes 1, and -1 becomes 0, so the source reads
    // 0.5 * 0 = 0 and not -0.5.
    AudioListener::set_volume(3.0f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
    AudioListener::set_volume(-1.0f);
    EXPECT_FLOAT_EQ(s.effective_volume(), 0.0f);
    AudioListener::set_volume(1.0f);
    // The listener is back at full volume, so the zero below can come only from the mute.
    s.mute = true;
    EXPECT_FLOAT_EQ(s.effective_volume(), 0.0f);
    EXPECT_TRUE(s.is_playing()) << "mute silences without stopping";
}

TEST_F(AudioSourceTest, PlaysInUnscaledTimeAtItsPitch)
{
    auto& slow = source("level_music");
    auto& fast = source("level_music");
    fast.pitch = 2.0f;
    slow.play();
    fast.play();
    world.time().set_time_scale(0.0f); // a paused game still plays its sounds
    world.seconds(1.0f);
    EXPECT_NEAR(slow.time(), 1.0f, 0.03f);
    // At pitch 2 each 0.02 s frame moves the clock by 0.04 s, hence the wider tolerance.
    EXPECT_NEAR(fast.time(), 2.0f, 0.05f);
}

TEST_F(AudioSourceTest, OneShotsSoundOverTheClipAndStopWithTheSource)
{
    auto& s = source("menu_music", true, true);
    s.play_one_shot(clips::get("coin"), 0.8f);
    s.play_one_shot(clips::get("coin"), 0.8f);
    // The same clip twice counts as two voices; a one-shot does not cut an earlier one.
    EXPECT_EQ(s.one_shots_playing(), 2);
    EXPECT_TRUE(s.is_playing());
    world.seconds(clips::get("coin")->length() + 0.1f);
    EXPECT_EQ(s.one_shots_playing(), 0);
    s.play_one_shot(clips::get("whoosh"));
    s.stop();
    EXPECT_EQ(s.one_shots_playing(), 0);
    EXPECT_FALSE(s.is_playing());
}

TEST_F(AudioSourceTest, NoClipMeansNothingPlays)
{
    auto& s = source("menu_music", true, true);
    s.clip = nullptr;
    s.play(); // still cuts what it played
    EXPECT_FALSE(s.is_playing());
    s.go().set_active(false);
    s.go().set_active(true); // plays on enable without a clip
    EXPECT_FALSE(s.is_playing());
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
}

// The mixer on SDL's dummy device: channels follow sources, and a clip that ends gives its
// channel back once it has sounded out.
TEST_F(AudioSourceTest, MixerChannelsFollowSources)
{
    // Set before the audio system is made, since SDL reads it when it opens audio. The final 0
    // keeps a driver already chosen in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto& audio =
        world.engine().add_system(std::make_unique<AudioSystem>(AudioSystem::Options{false, 8}));
    audio.wait_for_device();
    if (!audio.has_device()) {
        GTEST_SKIP() << "no audio device, not even SDL's dummy one";
    }
    std::vector<AudioSource*> many;
    for (int i = 0; i < 20; ++i) { // more than the 8 channels opened with
        many.push_back(&source("menu_music", true, true));
    }
    EXPECT_EQ(audio.channels_in_use(), 20);
    many[0]->play(); // a restart reuses the source's place, it does not add one
    EXPECT_EQ(audio.channels_in_use(), 20);
    for (int i = 0; i < 10; ++i) {
        many[static_cast<size_t>(i)]->stop();
    }
    EXPECT_EQ(audio.channels_in_use(), 10);
    many[10]->pitch = 1.7f;
    AudioListener::set_pause(true);
    world.frames(3);
    AudioListener::set_pause(false);

    auto& click = source("click", true);
    EXPECT_EQ(audio.channels_in_use(), 11);
    // Both waits are needed: the sleep gives the device real time to sound the click out, and the
    // stepped frames move the source's clock to its end and let the system take the channel back.
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the device plays it out
    world.seconds(0.3f);
    EXPECT_FALSE(click.is_playing());
    EXPECT_EQ(audio.channels_in_use(), 10);
}

// The device opens beside the first frames: a source that started before it was open plays on
// as a clock, and goes on the mixer where its clock stands once the device is there.
TEST_F(AudioSourceTest, ASourceStartedBeforeTheDeviceOpenedPlaysOnItOnceOpen)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto& audio =
        world.engine().add_system(std::make_unique<AudioSystem>(AudioSystem::Options{false, 8}));
    EXPECT_EQ(audio.channels_in_use(), 0);
    auto& music = source("menu_music", true, true);
    ASSERT_TRUE(music.is_playing());
    world.seconds(0.2f);
    audio.wait_for_device();
    if (!audio.has_device()) {
        GTEST_SKIP() << "no audio device, not even SDL's dummy one";
    }
    // One frame with the device open lets the system put the running source on a channel.
    world.frame();
    EXPECT_TRUE(music.is_playing());
    EXPECT_EQ(audio.channels_in_use(), 1);
    EXPECT_GT(music.time(), 0.15f) << "it starts where its clock stood, not from the top";
}

// An audio system that goes before its device has opened waits for the opening, and a second
// one then opens the device again.
TEST_F(AudioSourceTest, AnAudioSystemGoneWhileOpeningLetsTheNextOneOpen)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    {
        // Destroyed at once, with no wait, so that it goes while its device may still be opening.
        AudioSystem gone(AudioSystem::Options{false, 8});
    }
    AudioSystem next(AudioSystem::Options{false, 8});
    next.wait_for_device();
    AudioSystem probe(AudioSystem::Options{false, 8});
    probe.wait_for_device();
    // Checked on `next` first: with no device at all, the probe's lack of one would prove nothing.
    if (!next.has_device()) {
        GTEST_SKIP() << "no audio device, not even SDL's dummy one";
    }
    EXPECT_FALSE(probe.has_device()) << "one device at a time";
}

// What the device is fed, summed by the mixer's post-mix hook on the audio thread.
struct Tap {
    // Sum of squared samples, scaled to -1..1. The fields are atomic because the audio thread adds
    // to them while the test thread reads and resets them.
    std::atomic<double> energy{0.0};
    std::atomic<long> frames{0};
    std::atomic<long> crossings{0};
    // Last sample of the previous buffer, so a sign change between two buffers is counted too.
    // reset() leaves it alone, as the signal goes on.
    std::atomic<int16_t> last{0};
    void reset()
    {
        energy = 0.0;
        frames = 0;
        crossings = 0;
    }
    double rms() const
    {
        // Gives 0 when no buffer has arrived, rather than dividing by zero.
        return frames > 0 ? std::sqrt(energy / static_cast<double>(frames)) : 0.0;
    }
    static void hook(void* udata, Uint8* stream, int len)
    {
        auto& t = *static_cast<Tap*>(udata);
        int channels = 2;
        Mix_QuerySpec(nullptr, nullptr, &channels);
        const auto* s = reinterpret_cast<const int16_t*>(stream);
        // Bytes to frames at two bytes a sample: 4096 bytes in stereo make 1024 frames. Only the
        // first channel of each frame is measured.
        const int n = len / 2 / channels;
        double e = 0.0;
        long c = 0;
        int16_t prev = t.last;
        for (int i = 0; i < n; ++i) {
            const int16_t x = s[i * channels];
            e += (x / 32768.0) * (x / 32768.0);
            // Zero counts as positive, so -5, 0, 5 is one crossing and pure silence adds none.
            c += ((prev < 0) != (x < 0)) ? 1 : 0;
            prev = x;
        }
        t.last = prev;
        t.energy = t.energy + e;
        t.frames += n;
        t.crossings += c;
    }
};

TEST_F(AudioSourceTest, MixerOutputFollowsVolumePauseAndPitch)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto& audio =
        world.engine().add_system(std::make_unique<AudioSystem>(AudioSystem::Options{false, 8}));
    audio.wait_for_device();
    if (!audio.has_device()) {
        GTEST_SKIP() << "no audio device, not even SDL's dummy one";
    }
    Tap tap;
    Mix_SetPostMix(&Tap::hook, &tap);
    // A 441 Hz sine, exactly 441 cycles a second: a clean loop with a known pitch.
    std::vector<float> sine(AudioClip::kSampleRate);
    // One cycle is 100 samples: sample 25 is the peak, 0.5, and sample 100 starts the next cycle,
    // so the loop joins without a jump.
    for (size_t i = 0; i < sine.size(); ++i) {
        sine[i] = 0.5f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 441.0 * i / 44100.0));
    }
    GameObject& go = world.create("tone");
    auto& s = go.add<AudioSource>();
    s.clip = std::make_shared<AudioClip>("sine", std::move(sine));
    s.loop = true;
    // Nothing here calls play(): the source is expected to start when settling enables it, with
    // play_on_enable left as constructed.
    world.settle();

    // Measures the current settings. The reset must follow the first sleep, or buffers mixed under
    // the old settings would enter the figures.
    auto listen = [&] {
        world.frame(); // the audio system hands the source's state to its channel
        std::this_thread::sleep_for(std::chrono::milliseconds(80)); // what was queued drains
        tap.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    };
    listen();
    const double loud = tap.rms();
    // A sine crosses zero twice a cycle: about 220 crossings in 11025 frames (0.25 s) give 440 Hz,
    // so one crossing more or less shifts the result by only 2 Hz.
    const double hz = tap.crossings / 2.0 / (tap.frames / 44100.0);
    EXPECT_GT(loud, 0.3); // 0.5 / sqrt(2)
    EXPECT_NEAR(hz, 441.0, 25.0);

    s.pitch = 2.0f;
    listen();
    EXPECT_NEAR(tap.crossings / 2.0 / (tap.frames / 44100.0), 882.0, 45.0);
    s.pitch = 1.0f;

    s.volume = 0.5f;
    AudioListener::set_volume(0.5f);
    listen();
    // Source and listener volumes multiply, 0.5 * 0.5 = 0.25, and RMS scales in proportion to
    // amplitude.
    EXPECT_NEAR(tap.rms(), loud * 0.25, loud * 0.05);
    AudioListener::set_volume(1.0f);

    AudioListener::set_pause(true);
    listen();
    EXPECT_LT(tap.rms(), 1e-4);
    AudioListener::set_pause(false);
    listen();
    EXPECT_GT(tap.rms(), loud * 0.4);

    s.stop();
    listen();
    EXPECT_LT(tap.rms(), 1e-4);
    // The audio thread holds a pointer to `tap`, so the hook must come off before `tap` goes out
    // of scope. The checks after it was set are EXPECTs, since a failed ASSERT would return past
    // this line.
    Mix_SetPostMix(nullptr, nullptr);
}

} // namespace
} // namespace hm
