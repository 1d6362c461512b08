#pragma once
// The up/down control of one field implement: lowering it shows the raise button and starts
// the implement's work effects, raising it does the opposite.

#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"

class BtnsController : public hm::Component {
  public:
    /// Scene: the raise button, shown while the implement is lowered.
    hm::GameObject* btnUp = nullptr;
    /// Scene: the lower button, shown while the implement is raised.
    hm::GameObject* btnDown = nullptr;
    /// Scene: true while the implement is lowered (its starting position).
    bool machineDownStatus = false;
    /// Scene: this implement as mounted on each tractor, by vehicle number. Its tag picks the
    /// effects: "Plougher" and "Harvester" children 0..2, "Sprayer" children 0..7, others none.
    std::vector<hm::GameObject*> machines;

    /// The raise and lower buttons: toggles the implement's position and its effects.
    void MachineUpDown();
    /// Activates the effect children of the saved vehicle's implement.
    void EnableParticles();
    /// Deactivates them.
    void DisableParticles();

  private:
    void SwitchParticles(bool on);
};
