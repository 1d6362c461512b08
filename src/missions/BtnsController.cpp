/*
 * Flips machineDownStatus at each press and keeps the two buttons and the work effects in step
 * with it. MachineUpDown sets the buttons itself, then goes through EnableParticles or
 * DisableParticles to SwitchParticles, which looks up the implement and switches its effect
 * children.
 */
#include "missions/BtnsController.hpp"

#include "missions/scene_lists.hpp"
#include "progress/keys.hpp"

void BtnsController::MachineUpDown()
{
    if (machineDownStatus) {
        if (btnDown) {
            btnDown->set_active(true);
        }
        if (btnUp) {
            btnUp->set_active(false);
        }
        machineDownStatus = false;
        DisableParticles();
    } else {
        if (btnDown) {
            btnDown->set_active(false);
        }
        if (btnUp) {
            btnUp->set_active(true);
        }
        machineDownStatus = true;
        EnableParticles();
    }
}

void BtnsController::EnableParticles()
{
    SwitchParticles(true);
}

void BtnsController::DisableParticles()
{
    SwitchParticles(false);
}

void BtnsController::SwitchParticles(bool on)
{
    // Read anew at every toggle: the effects follow the tractor saved now.
    hm::GameObject* implement = missions::entry_or_first(machines, kSelectedVehicle.get());
    if (!implement) {
        return;
    }
    // A tag not listed below leaves the count at 0, so the loop does nothing.
    size_t count = 0;
    if (implement->compare_tag("Plougher") || implement->compare_tag("Harvester")) {
        count = 3; // children 0, 1, 2: dust and clods
    } else if (implement->compare_tag("Sprayer")) {
        count = 8; // children 0..7: the spray nozzles
    }
    for (size_t i = 0; i < count; ++i) {
        // Missing children are passed over, so an implement with fewer effects still switches
        // those it has.
        if (hm::GameObject* effect = implement->child(i)) {
            effect->set_active(on);
        }
    }
}
