#pragma once
// The tractor side of a level's job, one on each tractor of the controller's tractorArr: hitches
// and unhitches the level's implement, sets the chase camera for the job, and handles the
// tractor's contacts (water fails the level; bales, the storage point and the field area run
// the bale job).

#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"

class EnableRespectiveMachine : public hm::Component {
  public:
    /// Scene: the trailer hitch, shown with the trailer.
    hm::GameObject* trolly_connector = nullptr;
    /// Scene: the attach button (inactive).
    hm::GameObject* btnAttach = nullptr;
    /// Scene: the detach button (inactive).
    hm::GameObject* btnDetach = nullptr;
    /// Scene: the implements as mounted on this tractor, by slot 0..4 (4 the bale trailer),
    /// inactive.
    std::vector<hm::GameObject*> Machines;
    /// Scene: the control panel (with its BtnsController) of field implements 0..3, inactive.
    std::vector<hm::GameObject*> BtnsPanel;
    /// The implement waiting in the level's implement area (child 0 of its machineArea entry);
    /// set at start by the active tractor for every tractor.
    hm::GameObject* machine = nullptr;

    /// The attach button.
    void EnableMachineWithPanel();
    /// The detach button; reports success again once the field is done.
    void DisableMachineWithPanel();

    /// Whether the implement is on this tractor.
    bool attached() const { return isAttached; }

  protected:
    void on_start() override;
    void on_trigger_enter(hm::Collider& other) override;
    void on_trigger_stay(hm::Collider& other) override;
    void on_trigger_exit(hm::Collider& other) override;

  private:
    void ShowMachine(bool on);
    void LoadBale(hm::GameObject& bale);

    bool isAttached = false;
};
