#pragma once
// The listener's two global switches: a volume that scales every sound (music included) and
// a pause that holds every source where it is. Sources started while paused wait for the
// pause to end. Process-wide: there is one pair of speakers, so one volume and one pause
// hold for every engine and scene.

namespace hm {

struct AudioListener {
    /// Global volume, 0..1 (default 1).
    static float volume();
    /// Sets the global volume, clamped to 0..1.
    static void set_volume(float value);
    /// Whether the global pause is on.
    static bool pause();
    /// Switches the global pause; every source holds (or goes on) at once.
    static void set_pause(bool value);
};

} // namespace hm
