/*
 * Carries a level's job on the tractor: hitching and unhitching the implement, framing the chase
 * camera and reacting to trigger contacts. The start step needs UIScript's lists already built,
 * and hands the waiting implement to every tractor. Attaching and detaching then swap that waiting
 * object with its mounted twin. Contacts go by the tag of the object touched, and either report an
 * outcome to UIScript or advance the level's TransportManager count, whose flag later lets the
 * storage point report success.
 */
#include "missions/EnableRespectiveMachine.hpp"

#include <array>

#include "audio/scene_sound.hpp"
#include "missions/DirectionArrow.hpp"
#include "missions/Manager.hpp"
#include "missions/TransportManager.hpp"
#include "missions/UIScript.hpp"
#include "missions/implement_view.hpp"
#include "missions/scene_lists.hpp"
#include "platform/physics/chase_camera.hpp"
#include "platform/physics/collider.hpp"
#include "progress/General.hpp"
#include "progress/campaign.hpp"
#include "progress/keys.hpp"

namespace {

// Worked out afresh on each call, because UIScript may put CurrentLevel back to 0 while the scene
// is being created.
int32_t slot()
{
    return campaign::slot_of(General::CurrentLevel);
}
int32_t crop_mode()
{
    return campaign::mode_of(General::CurrentLevel);
}

DirectionArrow* arrow()
{
    hm::GameObject* obj = hm::GameObject::find("Arrow");
    return obj ? obj->get<DirectionArrow>() : nullptr;
}

/// The bale counter of the level being played, or nullptr (a field level has none).
TransportManager* bale_counter()
{
    // Goes through the level object rather than TransportManager::instance, which every counter
    // takes over when created.
    UIScript* controller = UIScript::instance.get();
    if (!controller) {
        return nullptr;
    }
    hm::GameObject* level = missions::entry_or_first(controller->levels, General::CurrentLevel);
    return level ? level->get<TransportManager>() : nullptr;
}

} // namespace

void EnableRespectiveMachine::on_start()
{
    // The field area's marker, in every level.
    if (DirectionArrow* direction = arrow()) {
        hm::set_active_if_present(direction->FieldAreaMarker(crop_mode()), true);
    }

    UIScript* controller = UIScript::instance.get();
    if (controller) {
        hm::GameObject* area =
            missions::entry_or_first(controller->machineArea, General::CurrentLevel);
        hm::GameObject* implement = area ? area->child(0) : nullptr;
        // The other tractors are included because an inactive one has not run its own start.
        for (hm::GameObject* tractor : controller->tractorArr) {
            if (auto* other = tractor ? tractor->get<EnableRespectiveMachine>() : nullptr) {
                other->machine = implement;
            }
        }
    }

    auto* camera = get<hm::CameraConfig>();
    if (slot() == campaign::kBaleSlot) {
        // The trailer is on from the start of a bale level, with no attach step, so isAttached
        // stays false here.
        hm::set_active_if_present(missions::entry_or_first(Machines, campaign::kBaleSlot), true);
        hm::set_active_if_present(trolly_connector, true);
        if (camera) {
            camera->distance = 10.5f; // farther back, so the trailer is in view
            camera->height = 3.0f;
        }
    } else if (camera) {
        // 6.5 back and 2.75 up for the smallest implement, farther and higher for a bigger one.
        std::array<hm::GameObject*, 4> field{};
        // Copies slots 0..3 only, which leaves out the trailer in slot 4; a shorter Machines list
        // leaves the rest null.
        for (size_t i = 0; i < field.size() && i < Machines.size(); ++i) {
            field[i] = Machines[i];
        }
        const missions::ImplementView view = missions::view_for(field, slot());
        camera->distance = view.distance;
        camera->height = view.height;
    }
}

void EnableRespectiveMachine::ShowMachine(bool on)
{
    const int32_t p = slot();
    hm::set_active_if_present(missions::entry_or_first(Machines, p), on);
    // BtnsPanel covers slots 0..3, so slot 4 switches the hitch instead of looking up a panel.
    if (p == campaign::kBaleSlot) {
        hm::set_active_if_present(trolly_connector, on);
    } else {
        hm::set_active_if_present(missions::entry_or_first(BtnsPanel, p), on);
    }
}

void EnableRespectiveMachine::EnableMachineWithPanel()
{
    sounds::play_named("MachineAttach");
    isAttached = true;
    hm::set_active_if_present(machine, false);
    ShowMachine(true);
}

void EnableRespectiveMachine::DisableMachineWithPanel()
{
    sounds::play_named("MachineAttach");
    isAttached = false;
    hm::set_active_if_present(machine, true);
    ShowMachine(false);
    Manager* manager = Manager::instance.get();
    // Manager::instance is empty in a level without a field. UIScript ignores this report if an
    // outcome already stands.
    if (manager && manager->areaCompleted) {
        if (UIScript* controller = UIScript::instance.get()) {
            controller->SuccessFunction();
        }
    }
}

void EnableRespectiveMachine::on_trigger_enter(hm::Collider& other)
{
    hm::GameObject& obj = other.go();
    UIScript* controller = UIScript::instance.get();
    if (obj.compare_tag("Water")) {
        if (controller) {
            controller->FailFunction();
        }
    } else if (obj.compare_tag("StoragePoint")) {
        TransportManager* counter = bale_counter();
        // The flag is set only once every bale is loaded. Arriving earlier does nothing, and the
        // tractor must enter the volume again afterwards.
        if (counter && counter->flag && controller) {
            controller->SuccessFunction();
        }
    } else if (obj.compare_tag("Bundles")) {
        LoadBale(obj);
    } else if (obj.compare_tag("FieldArea")) {
        if (DirectionArrow* direction = arrow()) {
            hm::set_active_if_present(direction->FieldAreaMarker(crop_mode()), false);
        }
    }
}

void EnableRespectiveMachine::LoadBale(hm::GameObject& bale)
{
    TransportManager* counter = bale_counter();
    if (!counter) {
        return;
    }
    // Counted before the slot is chosen: the third bale raises the count from 2 to 3 and shows
    // child 2.
    counter->bundlesCollected += 1;
    hm::GameObject* trailer = missions::entry_or_first(counter->trailers, kSelectedVehicle.get());
    hm::GameObject* crop = trailer ? trailer->child(static_cast<size_t>(crop_mode())) : nullptr;
    // A trailer without a free slot still takes the bale; it just shows no more.
    if (crop && counter->bundlesCollected >= 1) {
        hm::set_active_if_present(crop->child(static_cast<size_t>(counter->bundlesCollected - 1)),
                                  true);
    }
    // An inactive bale cannot be touched and counted again, while the pointers in the counter's
    // arr stay valid.
    bale.set_active(false);
}

void EnableRespectiveMachine::on_trigger_stay(hm::Collider& other)
{
    // Tested for as long as the contact lasts, so a change of isAttached inside the volume is
    // picked up without leaving it.
    if (other.go().compare_tag("Machine")) {
        hm::set_active_if_present(isAttached ? btnDetach : btnAttach, true);
    }
}

// Leaving any trigger hides both buttons; if the tractor is still inside a "Machine" volume, the
// next stay contact shows the right one again.
void EnableRespectiveMachine::on_trigger_exit(hm::Collider& /*other*/)
{
    hm::set_active_if_present(btnAttach, false);
    hm::set_active_if_present(btnDetach, false);
}
