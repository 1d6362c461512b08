#pragma once
// Hovers a pointer over the nearest of a list of objects still in the field (the bales not yet
// loaded) as seen from the active tractor, bobbing so it catches the eye; hidden when none is
// left. A pointer with a HoverAbove is handed the target, so it keeps clear of the HUD's panels
// as the guide arrow does.

#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"

namespace hud {

class NearestMark : public hm::Component {
  public:
    std::vector<hm::GameObject*> tractors;
    std::vector<hm::GameObject*> targets; ///< inactive ones count as gone
    hm::GameObject* pointer = nullptr;    ///< the marker object moved over the nearest
    float height = 2.2f;

    /// The nearest target still there, or nullptr.
    hm::GameObject* nearest() const;

  protected:
    void on_late_update() override;
};

} // namespace hud
