/*
 * Takes its children as patches at start, then tests the worked count against the threshold at
 * each update. PatchTrigger raises patchesDone itself; patch_worked only passes the patch's index
 * to the listeners.
 */
#include "missions/Manager.hpp"

#include <algorithm>

#include "missions/UIScript.hpp"
#include "platform/core/game_object.hpp"

void Manager::on_start()
{
    hm::take_instance(instance, *this, hm::InstanceRule::Latest);
    patchesDone = 0.0f;
    areaCompleted = false;
    patches = go().children();
    totalPatches = static_cast<float>(patches.size());
}

void Manager::on_update()
{
    // In 32-bit floats, divided before multiplied: 150 patches give 148.5 and need 149.
    const float needed = (totalPatches / 100.0f) * 99.0f;
    // The count stays above the threshold afterwards, so without the flag every later update would
    // report success again.
    if (!flag && patchesDone >= needed) {
        flag = true;
        areaCompleted = true;
        if (UIScript* controller = UIScript::instance.get()) {
            controller->SuccessFunction();
        }
    }
}

void Manager::patch_worked(const hm::GameObject& patch)
{
    const auto it = std::find(patches.begin(), patches.end(), &patch);
    if (it == patches.end()) {
        return; // a patch that was not among the children at start
    }
    const auto index = static_cast<size_t>(it - patches.begin());
    for (const auto& listener : patch_listeners) {
        listener(index);
    }
}
