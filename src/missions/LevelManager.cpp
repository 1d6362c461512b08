#include "missions/LevelManager.hpp"

#include "platform/core/game_object.hpp"

void LevelManager::on_create()
{
    // A manager of an unloaded scene reads as empty, so a new scene registers its own.
    hm::take_instance(levelManager, *this, hm::InstanceRule::First);
}

void LevelManager::on_start()
{
    UpdateCurrentTask();
}

void LevelManager::UpdateCurrentTask()
{
    if (CurrentLevel < 0 || static_cast<size_t>(CurrentLevel) >= TotalLevels.size()) {
        return; // the scene lists no chain for this level
    }
    const auto& indicators = TotalLevels[static_cast<size_t>(CurrentLevel)].LevelIndicator;
    const auto n = static_cast<int64_t>(indicators.size());
    if (static_cast<int64_t>(CurrentTask) + 1 >= n) {
        return;
    }
    ++CurrentTask;
    for (hm::GameObject* indicator : indicators) {
        if (indicator) {
            indicator->set_active(false);
        }
    }
    if (hm::GameObject* current = indicators[static_cast<size_t>(CurrentTask)]) {
        current->set_active(true);
    }
}
