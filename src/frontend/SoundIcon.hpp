#pragma once
// The pictogram beside a sound or music bar: sound on while the bar holds a level the player
// can hear, sound off once it is down to nothing.

#include "platform/core/component.hpp"

namespace hm {
class Image;
class Text;
} // namespace hm

class SoundIcon : public hm::Component {
  public:
    /// The bar whose fill amount is the level.
    const hm::Image* bar = nullptr;
    /// An icon text (FontStyle::Icon) it writes.
    hm::Text* icon = nullptr;

    /// Five steps down from 1.0 leave about 3e-8 in single precision, which no one hears: a
    /// level below this shows as off.
    static constexpr float kSilent = 0.001f;

    /// Whether a level shows the sound on pictogram.
    static bool audible(float level) { return level >= kSilent; }

  protected:
    void on_late_update() override;
};
