#pragma once
// Holds the level's tractors still while a modal dialog is up (the objective, pause, a result,
// a note): the objective runs at full time, so without this the tractor could be driven blind
// behind it. The brakes are on while held; the player's controls come back when the last
// dialog closes.

#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"

namespace hud {

class DriveHold : public hm::Component {
  public:
    std::vector<hm::GameObject*> tractors;
    std::vector<hm::GameObject*> dialogs;

    bool holding() const { return holding_; }

  protected:
    void on_update() override;

  private:
    bool holding_ = false;
};

} // namespace hud
