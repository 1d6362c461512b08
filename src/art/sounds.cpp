#include "art/sounds.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <numbers>
#include <vector>

#include "platform/audio/synth.hpp"

namespace art {

namespace {

using namespace hm::synth;

constexpr float kTwoPiF = 2.0f * std::numbers::pi_v<float>;

/// A short tick: a tone decaying over filtered noise (the button click, the typing tick).
struct Tick {
    float seconds;
    uint32_t seed;
    float decay; ///< seconds to fall to 1/e
    float hz;
    float tone;     ///< level of the tone
    float noise;    ///< level of the filtered noise
    float noise_hz; ///< the noise filter's frequency
    float noise_q;  ///< 0: a high-pass filter; else a band-pass of this Q
    // The finished tick is scaled to this level, so tone and noise only set the balance between
    // the two parts, not the loudness.
    float peak;
    float fade_in;
    float fade_out;
};

// In the order of Tick's fields.
constexpr Tick kClick = {0.04f,   7,    0.006f, 1750.0f, 0.8f,  0.4f,
                         4000.0f, 0.0f, 0.8f,   0.0005f, 0.005f};
constexpr Tick kType = {0.025f,  11,   0.003f, 3100.0f, 0.5f,  0.7f,
                        5000.0f, 1.5f, 0.6f,   0.0003f, 0.004f};

// Tone and noise share one envelope, so they die away together: kClick's decay of 0.006 leaves
// about 37% after 6 ms and about 0.1% at its end, 40 ms in.
std::vector<float> make_tick(const Tick& k)
{
    Track t(k.seconds, false);
    Noise noise(k.seed);
    Filter f;
    for (size_t n = 0; n < t.size(); ++n) {
        const float s = static_cast<float>(n) / kRate;
        const float env = std::exp(-s / k.decay);
        // The filter carries its state from one sample to the next, so it has to be fed exactly
        // once per sample, in order.
        const float hiss = k.noise_q > 0.0f ? f.bandpass(noise.next(), k.noise_hz, k.noise_q)
                                            : f.highpass(noise.next(), k.noise_hz);
        t.add(n, env * (k.tone * std::sin(kTwoPiF * k.hz * s) + k.noise * hiss));
    }
    t.normalise(k.peak);
    // Fading comes after scaling, so the edges still start and end near silence whatever gain was
    // applied.
    t.fade_edges(k.fade_in, k.fade_out);
    return t.take();
}

// Three layers with their own decay times: a noise hit (15 ms), a metallic clank (50 ms) and a low
// thud that outlasts both (90 ms).
std::vector<float> make_clunk()
{
    Track t(0.4f, false);
    Noise noise(23);
    Filter f;
    double phase = 0.0;
    for (size_t n = 0; n < t.size(); ++n) {
        const float s = static_cast<float>(n) / kRate;
        // The thud's pitch drops from 130 Hz towards 60 Hz; after 50 ms it is at about 86 Hz.
        const float hz = 60.0f + 70.0f * std::exp(-s / 0.05f);
        // Because the pitch moves, the phase is summed in cycles sample by sample. Computing sin(2
        // pi * hz * s) from the current hz would bend the pitch further than intended.
        phase += hz / kRate;
        const float thud =
            static_cast<float>(std::sin(2.0 * std::numbers::pi * phase)) * std::exp(-s / 0.09f);
        // Inharmonic partials of a steel pin dropping into its bracket.
        const float clank =
            (0.5f * std::sin(kTwoPiF * 420.0f * s) + 0.35f * std::sin(kTwoPiF * 1130.0f * s) +
             0.2f * std::sin(kTwoPiF * 1870.0f * s)) *
            std::exp(-s / 0.05f);
        const float hit = f.lowpass(noise.next(), 1800.0f) * std::exp(-s / 0.015f);
        t.add(n, 1.0f * thud + 0.6f * clank + 0.8f * hit);
    }
    t.normalise(0.85f);
    t.fade_edges(0.0005f, 0.03f);
    return t.take();
}

/// One voice of a phrase: its wave, its interval from the written note, its level.
struct Voice {
    Wave wave;
    // In semitones, added to the note number before it becomes a frequency: -12 plays an octave
    // lower.
    float transpose;
    float level;
};

/// How a phrase's notes sound: length, attack, release and vibrato, in seconds.
struct Touch {
    float length;
    float attack;
    float release;
    float vibrato = 0.0f;
};

/// The notes one after another, `step` seconds apart from `start` (0: together, a chord),
/// each played by every voice.
void phrase(Track& t, std::initializer_list<float> notes, float start, float step, Touch touch,
            std::initializer_list<Voice> voices)
{
    float at = start;
    for (float note : notes) {
        for (const Voice& v : voices) {
            t.tone(v.wave, note_hz(note + v.transpose), at, touch.length, v.level, touch.attack,
                   touch.release, touch.vibrato);
        }
        // Moves on once per note, after all voices have been placed, so the voices of one note
        // start together.
        at += step;
    }
}

// A rising major arpeggio at 0, 0.12 and 0.24 s, then a held chord. The chord's start of 0.36 s is
// the next step of the same rhythm, so changing the step means moving the chord and the sparkle
// too.
std::vector<float> make_success()
{
    Track t(1.6f, false);
    phrase(t, {72, 76, 79}, 0.0f, 0.12f, {0.1f, 0.004f, 0.06f},
           {{Wave::Triangle, 0, 0.5f}, {Wave::Square, 0, 0.12f}});
    phrase(t, {79, 84, 88}, 0.36f, 0.0f, {0.55f, 0.006f, 0.15f, 0.004f},
           {{Wave::Triangle, 0, 0.35f}});
    // A little sparkle on top of the final chord.
    t.pluck(Wave::Sine, note_hz(96), 0.40f, 0.08f, 0.15f);
    t.pluck(Wave::Sine, note_hz(100), 0.48f, 0.08f, 0.12f);
    t.normalise(0.8f);
    t.fade_edges(0.001f, 0.1f);
    return t.take();
}

// Three notes falling by a semitone every 0.22 s, then a longer last note one semitone lower at
// 0.66 s, which is where a fourth step would land.
std::vector<float> make_failure()
{
    Track t(1.3f, false);
    // Both phrases use the same pair of voices, the triangle an octave under the square. The
    // list's values live only as long as this variable, so it must not be kept beyond the
    // function.
    const std::initializer_list<Voice> voices = {{Wave::Square, 0, 0.3f},
                                                 {Wave::Triangle, -12, 0.3f}};
    phrase(t, {67, 66, 65}, 0.0f, 0.22f, {0.18f, 0.005f, 0.04f}, voices);
    phrase(t, {64}, 0.66f, 0.0f, {0.4f, 0.005f, 0.05f, 0.012f}, voices);
    t.normalise(0.8f);
    t.fade_edges(0.001f, 0.08f);
    return t.take();
}

struct Note {
    // Counted from the start of the tune, not of the bar: beat 4 opens the second bar.
    float beat;
    float beats;
    float midi;
};

/// A looping tune of eight bars: melody, bass, chords and drums.
struct Tune {
    float bpm;
    std::vector<Note> melody;
    // The root must come first and no chord may be empty, since the bass line is derived from the
    // first note. The number of chords also sets the length of the tune.
    std::vector<std::vector<float>> chords; ///< one chord (MIDI notes) per bar
    bool bouncy;                            ///< oom-pah bass and off-beat chord stabs
    float drums;                            ///< drum level
};

/// Seconds of a tune of `bars` bars of four beats: what its track holds.
float tune_seconds(float bpm, size_t bars)
{
    // Used both for registering a tune and for rendering it, so the two lengths agree: 8 bars at
    // 120 bpm give 8 * 4 * 0.5 = 16 seconds.
    return static_cast<float>(bars) * 4.0f * (60.0f / bpm);
}

constexpr float kMenuBpm = 120.0f;
constexpr float kLevelBpm = 132.0f;
// Registration uses this count while rendering counts the chords, so each tune must list exactly
// this many chords.
constexpr size_t kTuneBars = 8;

// Layers melody, bass, chords and drums onto one looping track, converting beats to seconds at the
// tune's tempo.
std::vector<float> render_tune(const Tune& tune)
{
    const float beat = 60.0f / tune.bpm;
    Track t(tune_seconds(tune.bpm, tune.chords.size()), true);

    for (const Note& n : tune.melody) {
        const float start = n.beat * beat;
        // Notes are held for 85% of their written length, which keeps repeated pitches apart: one
        // beat at 120 bpm lasts 0.425 s instead of 0.5 s.
        const float len = n.beats * beat * 0.85f;
        t.tone(Wave::Triangle, note_hz(n.midi), start, len, 0.32f, 0.01f, 0.12f, 0.003f);
        t.tone(Wave::Square, note_hz(n.midi), start, len, 0.07f, 0.01f, 0.1f, 0.003f);
    }
    // Each snare and hat takes the next seed, so no two hits share the same noise, yet the tune
    // renders identically every time. A bar with drums uses ten seeds.
    uint32_t seed = 101;
    for (size_t bar = 0; bar < tune.chords.size(); ++bar) {
        const auto& chord = tune.chords[bar];
        const float bar_start = static_cast<float>(bar) * 4.0f * beat;
        // The bass sits two octaves below the chord's root: 60 becomes 36.
        const float root = chord.front() - 24.0f;
        if (tune.bouncy) {
            for (int b = 0; b < 4; ++b) {
                // The root falls on the first and third beats, and the fifth, seven semitones up,
                // on the other two.
                const float bass = (b % 2 == 0) ? root : root + 7.0f;
                t.tone(Wave::Saw, note_hz(bass), bar_start + b * beat, beat * 0.6f, 0.22f, 0.004f,
                       0.05f);
                for (float c : chord) {
                    t.pluck(Wave::Organ, note_hz(c), bar_start + (b + 0.5f) * beat, 0.09f, 0.07f);
                }
            }
        } else {
            // Each row is start beat, length in beats and semitones above the root. With a root of
            // 36 the bar plays 36, 48, 43, 36, with a rest before the octave jump on beat 1.5.
            const float steps[][3] = {
                {0.0f, 1.0f, 0.0f}, {1.5f, 0.5f, 12.0f}, {2.0f, 1.0f, 7.0f}, {3.0f, 1.0f, 0.0f}};
            for (const auto& s : steps) {
                t.tone(Wave::Saw, note_hz(root + s[2]), bar_start + s[0] * beat, s[1] * beat * 0.8f,
                       0.2f, 0.006f, 0.06f);
            }
            for (float c : chord) {
                t.tone(Wave::Organ, note_hz(c), bar_start, 4.0f * beat * 0.95f, 0.045f, 0.08f,
                       0.2f);
            }
        }
        if (tune.drums > 0.0f) {
            for (int b = 0; b < 4; ++b) {
                const float at = bar_start + b * beat;
                // Kick on the first and third beats, snare on the second and fourth; the hats
                // below run in half beats, the off-beat one softer.
                if (b % 2 == 0) {
                    t.kick(at, 0.55f * tune.drums);
                } else {
                    t.snare(at, 0.22f * tune.drums, seed++);
                }
                t.hat(at, 0.12f * tune.drums, seed++);
                t.hat(at + 0.5f * beat, 0.08f * tune.drums, seed++);
            }
        }
    }
    // The edges are not faded here, as a fade would be heard as a dip each time the tune repeats.
    t.normalise(0.6f);
    return t.take();
}

std::vector<float> make_menu_music()
{
    Tune tune;
    tune.bpm = kMenuBpm;
    tune.bouncy = false;
    tune.drums = 0.7f;
    tune.chords = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62},
                   {60, 64, 67}, {57, 60, 64}, {50, 53, 57}, {55, 59, 62}};
    // The notes follow each other without gaps and the last one ends on beat 32, the end of the
    // eighth bar. Edits should keep that total, or the melody will rest or overrun where the loop
    // restarts.
    tune.melody = {
        {0, 1, 76},     {1, 1, 79},        {2, 0.5f, 81},     {2.5f, 0.5f, 79}, {3, 1, 76},
        {4, 1, 72},     {5, 1, 74},        {6, 2, 76},        {8, 1, 77},       {9, 1, 81},
        {10, 0.5f, 79}, {10.5f, 0.5f, 77}, {11, 1, 76},       {12, 1.5f, 74},   {13.5f, 0.5f, 76},
        {14, 1, 74},    {15, 1, 71},       {16, 1, 76},       {17, 1, 79},      {18, 1, 84},
        {19, 0.5f, 83}, {19.5f, 0.5f, 81}, {20, 1, 79},       {21, 1, 76},      {22, 2, 81},
        {24, 1, 77},    {25, 0.5f, 76},    {25.5f, 0.5f, 74}, {26, 1, 77},      {27, 1, 81},
        {28, 1, 79},    {29, 1, 74},       {30, 1, 71},       {31, 1, 74},
    };
    return render_tune(tune);
}

std::vector<float> make_level_music()
{
    Tune tune;
    tune.bpm = kLevelBpm;
    tune.bouncy = true;
    tune.drums = 1.0f;
    // One chord per bar, starting and ending on the same one, so the loop repeats it across the
    // seam.
    tune.chords = {{67, 71, 74}, {60, 64, 67}, {67, 71, 74}, {62, 66, 69},
                   {67, 71, 74}, {60, 64, 67}, {62, 66, 69}, {67, 71, 74}};
    tune.melody = {
        {0, 0.5f, 71},     {0.5f, 0.5f, 74},  {1, 1, 79},        {2, 0.5f, 76},
        {2.5f, 0.5f, 74},  {3, 1, 71},        {4, 0.5f, 72},     {4.5f, 0.5f, 76},
        {5, 1, 79},        {6, 0.5f, 81},     {6.5f, 0.5f, 79},  {7, 1, 76},
        {8, 0.5f, 74},     {8.5f, 0.5f, 71},  {9, 1, 74},        {10, 1, 79},
        {11, 1, 83},       {12, 1.5f, 81},    {13.5f, 0.5f, 78}, {14, 1, 76},
        {15, 1, 74},       {16, 0.5f, 71},    {16.5f, 0.5f, 74}, {17, 1, 79},
        {18, 0.5f, 83},    {18.5f, 0.5f, 81}, {19, 1, 79},       {20, 0.5f, 76},
        {20.5f, 0.5f, 79}, {21, 1, 84},       {22, 0.5f, 83},    {22.5f, 0.5f, 81},
        {23, 1, 79},       {24, 1, 78},       {25, 1, 81},       {26, 1, 74},
        {27, 0.5f, 76},    {27.5f, 0.5f, 78}, {28, 2, 79},       {30, 1, 74},
        {31, 1, 71},
    };
    return render_tune(tune);
}

std::vector<float> make_engine()
{
    // One second, every part a whole number of cycles, so the loop has no seam. Pitch 1 is a
    // tractor at idle; the vehicle raises the pitch with speed.
    Track t(1.0f, true);
    const size_t n_total = t.size();
    // The unfiltered second is kept in its own buffer because the filter has to read the same
    // input twice.
    std::vector<float> raw(n_total);
    Noise noise(5);
    for (size_t n = 0; n < n_total; ++n) {
        const float s = static_cast<float>(n) / kRate;
        // 50 firing pulses a second, with the harmonics a phone speaker can still play.
        const double firing = 50.0 * s;
        float v = 0.55f * osc(Wave::Saw, firing) + 0.45f * std::sin(kTwoPiF * 100.0f * s) +
                  0.3f * std::sin(kTwoPiF * 150.0f * s) + 0.18f * std::sin(kTwoPiF * 250.0f * s);
        // Swings the level between 0.7 and 1.0 five times a second, again a whole number of cycles
        // per loop.
        v *= 0.85f + 0.15f * std::sin(kTwoPiF * 5.0f * s); // a slow lope
        raw[n] = v + 0.25f * noise.next();
    }
    // Two passes through the filter: the second starts where the first ended, so the output
    // is periodic too.
    Filter f;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t n = 0; n < n_total; ++n) {
            const float y = f.lowpass(raw[n], 900.0f, 0.9f);
            // The first pass only settles the filter and its output is dropped. Keeping it would
            // put the filter's start from rest at the seam, where it could click.
            if (pass == 1) {
                t.data()[n] = y;
            }
        }
    }
    t.normalise(0.55f);
    return t.take();
}

// A short note followed at 0.075 s by one five semitones higher, with a quiet sine an octave above
// that for the ring.
std::vector<float> make_coin()
{
    Track t(0.5f, false);
    t.tone(Wave::Square, note_hz(83), 0.0f, 0.07f, 0.4f, 0.002f, 0.01f);
    t.pluck(Wave::Square, note_hz(88), 0.075f, 0.12f, 0.4f);
    t.pluck(Wave::Sine, note_hz(100), 0.075f, 0.08f, 0.15f);
    t.normalise(0.75f);
    t.fade_edges(0.001f, 0.05f);
    return t.take();
}

std::vector<float> make_whoosh()
{
    Track t(0.6f, false);
    Noise noise(31);
    Filter f;
    // Must equal the track's length, so that x runs from 0 to 1 and the swell closes exactly at
    // the end.
    const float len = 0.6f;
    for (size_t n = 0; n < t.size(); ++n) {
        const float s = static_cast<float>(n) / kRate;
        const float x = s / len;
        const float env = std::pow(std::sin(std::numbers::pi_v<float> * x), 2.0f);
        // The band's centre rises and falls with the loudness: 300 Hz at both ends and 2700 Hz in
        // the middle.
        const float cutoff = 300.0f + 2400.0f * std::sin(std::numbers::pi_v<float> * x);
        t.add(n, env * f.bandpass(noise.next(), cutoff, 2.0f));
    }
    t.normalise(0.7f);
    t.fade_edges(0.002f, 0.02f);
    return t.take();
}

std::vector<float> make_countdown()
{
    Track t(0.16f, false);
    for (size_t n = 0; n < t.size(); ++n) {
        const float s = static_cast<float>(n) / kRate;
        // A 2 ms linear rise avoids a click at the start; the exponential then makes the beep die
        // away with a 45 ms time constant.
        const float env = std::min(1.0f, s / 0.002f) * std::exp(-s / 0.045f);
        t.add(n, env * (std::sin(kTwoPiF * 880.0f * s) + 0.3f * std::sin(kTwoPiF * 1760.0f * s)));
    }
    t.normalise(0.75f);
    t.fade_edges(0.001f, 0.02f);
    return t.take();
}

std::vector<float> make_work()
{
    // The implement in the soil: a rumble of filtered noise over a low hum, loud at the
    // turning of each clod. One second, every part whole cycles, so the loop has no seam.
    Track t(1.0f, true);
    const size_t n_total = t.size();
    std::vector<float> raw(n_total);
    Noise noise(41);
    for (size_t n = 0; n < n_total; ++n) {
        const float s = static_cast<float>(n) / kRate;
        const float clods = 0.7f + 0.3f * std::sin(kTwoPiF * 6.0f * s);
        raw[n] = clods * noise.next() + 0.35f * std::sin(kTwoPiF * 70.0f * s) +
                 0.15f * std::sin(kTwoPiF * 140.0f * s);
    }
    Filter f;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t n = 0; n < n_total; ++n) {
            const float y = f.lowpass(raw[n], 420.0f, 0.8f);
            if (pass == 1) {
                t.data()[n] = y;
            }
        }
    }
    t.normalise(0.5f);
    return t.take();
}

std::vector<float> make_splash()
{
    // A body going into water: a burst of bright noise falling to a low gurgle.
    const float len = 1.1f;
    Track t(len, false);
    Noise noise(53);
    Filter hiss, gurgle;
    for (size_t n = 0; n < t.size(); ++n) {
        const float s = static_cast<float>(n) / kRate;
        const float burst = std::min(1.0f, s / 0.01f) * std::exp(-s / 0.18f);
        const float cutoff = 500.0f + 3500.0f * std::exp(-s / 0.25f);
        const float bubbles = std::exp(-s / 0.5f) * (0.5f + 0.5f * std::sin(kTwoPiF * 9.0f * s));
        t.add(n, burst * hiss.bandpass(noise.next(), cutoff, 0.9f) +
                     0.6f * bubbles * gurgle.bandpass(noise.next(), 260.0f, 3.0f));
    }
    t.normalise(0.8f);
    t.fade_edges(0.002f, 0.1f);
    return t.take();
}

std::vector<float> make_chime()
{
    // The splash screen's greeting: a bright rising arpeggio over a warm chord.
    Track t(1.8f, false);
    phrase(t, {67, 72, 76, 79}, 0.0f, 0.09f, {0.5f, 0.004f, 0.3f},
           {{Wave::Sine, 12, 0.35f}, {Wave::Triangle, 0, 0.3f}});
    phrase(t, {60, 64, 67}, 0.3f, 0.0f, {1.1f, 0.08f, 0.4f, 0.003f}, {{Wave::Triangle, 0, 0.22f}});
    t.normalise(0.7f);
    t.fade_edges(0.001f, 0.2f);
    return t.take();
}

std::vector<float> make_won()
{
    // A won level's fanfare as its result opens: two calls and a held major chord.
    Track t(2.0f, false);
    const std::initializer_list<Voice> brass = {{Wave::Square, 0, 0.18f},
                                                {Wave::Triangle, 0, 0.4f}};
    phrase(t, {67, 67, 72}, 0.0f, 0.14f, {0.12f, 0.005f, 0.05f}, brass);
    phrase(t, {74, 76}, 0.5f, 0.14f, {0.12f, 0.005f, 0.05f}, brass);
    phrase(t, {72, 76, 79, 84}, 0.8f, 0.0f, {0.9f, 0.01f, 0.3f, 0.005f},
           {{Wave::Triangle, 0, 0.3f}, {Wave::Square, -12, 0.08f}});
    t.normalise(0.8f);
    t.fade_edges(0.001f, 0.15f);
    return t.take();
}

} // namespace

void register_sounds()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using hm::clips::add_recipe;
        add_recipe("click", {[] { return make_tick(kClick); }, kClick.seconds});
        add_recipe("type", {[] { return make_tick(kType); }, kType.seconds});
        add_recipe("clunk", {make_clunk, 0.400f});
        add_recipe("success", {make_success, 1.600f});
        add_recipe("failure", {make_failure, 1.300f});
        add_recipe("menu_music", {make_menu_music, tune_seconds(kMenuBpm, kTuneBars), true});
        add_recipe("level_music", {make_level_music, tune_seconds(kLevelBpm, kTuneBars), true});
        add_recipe("engine", {make_engine, 1.000f, true});
        add_recipe("coin", {make_coin, 0.500f});
        add_recipe("whoosh", {make_whoosh, 0.600f});
        add_recipe("countdown", {make_countdown, 0.160f});
        add_recipe("work", {make_work, 1.000f, true});
        add_recipe("splash", {make_splash, 1.100f});
        add_recipe("chime", {make_chime, 1.800f});
        add_recipe("won", {make_won, 2.000f});
    });
}

std::shared_ptr<hm::AudioClip> sound(std::string_view name)
{
    // Registering before the lookup means callers need no setup step; after the first call this
    // costs only the once-flag check.
    register_sounds();
    return hm::clips::get(name);
}

} // namespace art
