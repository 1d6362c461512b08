#pragma once
// The best route score on a field level's button in the mission selection: "ROUTE 92%", shown
// once the level has been won with a route scored.

#include <cstdint>

#include "platform/core/component.hpp"

namespace hm {
class Text;
} // namespace hm

class RouteBestMark : public hm::Component {
  public:
    /// The level the button starts (0..24).
    int32_t level = 0;
    hm::Text* text = nullptr;

  protected:
    void on_enable() override;
};
