#pragma once
// Keeps its object above the active tractor of a list (the guidance arrow rides above the
// tractor).

#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"

namespace hud {

/// Keeps its object above the active tractor of a list (the arrow rides above the tractor).
class HoverAbove : public hm::Component {
  public:
    std::vector<hm::GameObject*> tractors;
    float height = 5.0f;

  protected:
    void on_late_update() override;
};

} // namespace hud
