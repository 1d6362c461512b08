#include "frontend/ModeLockUnlock.hpp"

#include "frontend/screen_helpers.hpp"
#include "platform/core/log.hpp"
#include "platform/ui/button.hpp"
#include "progress/campaign.hpp"
#include "progress/keys.hpp"

namespace {
} // namespace

bool ModeLockUnlock::ModeOpen(int32_t mode, int32_t unlocked_levels)
{
    const bool by_count = (mode == 0 && unlocked_levels >= 0 && unlocked_levels <= 9) ||
                          (mode == 1 && unlocked_levels >= 5 && unlocked_levels <= 9);
    // Winning a level never raises "UnlockedLevels"; it opens the next level's lock flag, so
    // a mode whose first level is open is open too (mode 1 after winning level 4, and modes
    // beyond 1 at all).
    return by_count || kLevelLockState.get(mode * campaign::kLevelsPerMode) == 0;
}

void ModeLockUnlock::SetMode(size_t mode, bool open)
{
    hm::GameObject* m = Modes[mode];
    if (!m) {
        return;
    }
    if (auto* button = m->get<hm::Button>()) {
        button->interactable = open;
    }
    hm::set_active_if_present(m->child(1), !open);
}

void ModeLockUnlock::on_start()
{
    Refresh();
}

void ModeLockUnlock::Refresh()
{
    totalLevelOfMode = kUnlockedLevels.get();
    hm::log_line("totalLevelOfMode" + std::to_string(totalLevelOfMode));
    for (size_t i = 0; i < Modes.size(); ++i) {
        SetMode(i, false);
    }
    for (size_t i = 0; i < Modes.size(); ++i) {
        if (ModeOpen(static_cast<int32_t>(i), totalLevelOfMode)) {
            SetMode(i, true);
        }
    }
}
