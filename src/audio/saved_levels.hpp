#pragma once
// The saved sound levels, applied before a scene's first frame, so they hold from its first
// sound: the campaign's "Volume" (the global volume) and "Music" (the volume of the scene's
// music, the object "AudioSource"); the kit's "Vol" (the global volume) and "SFXVol" (the kit
// sound manager's click). A level the store does not hold leaves the scene's own: until the
// main menu writes the first-run levels there is nothing to apply.
//
// The bars of the main menu and of a level's settings apply the campaign's levels too, but
// only while they are shown: without this, a level played its music at the scene's 0.5 with
// "Music" saved at 0 until the pause dialog was first opened.

#include <cstdint>

#include "platform/core/component.hpp"

class SavedSoundLevels : public hm::Component {
  public:
    enum class Keys : uint8_t { Campaign, Kit };
    Keys keys = Keys::Campaign;

    /// Applies the saved levels of `keys` now.
    static void Apply(Keys keys);

  protected:
    void on_start() override { Apply(keys); }
};
