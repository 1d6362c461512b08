#pragma once
// A row of three star icons showing how many stars a level earned: that many filled in gold,
// the rest as outlines, so "two of three" reads at a glance.

#include <vector>

#include "platform/core/color.hpp"
#include "platform/core/component.hpp"

namespace hm {
class Text;
}

class StarRow : public hm::Component {
  public:
    /// The three icons, left to right.
    std::vector<hm::Text*> icons;
    hm::Color filled_color = hm::Color(0.98f, 0.8f, 0.2f, 1.0f);
    hm::Color empty_color = hm::Color(0.75f, 0.75f, 0.72f, 0.9f);

    /// Fills the first `count` icons (held to 0..3).
    void show(int count);
    int shown() const { return shown_; }

  private:
    int shown_ = 0;
};
