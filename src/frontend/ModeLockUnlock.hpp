#pragma once
// Shows which crop modes are open on the mission selection screen, once per load of the menu
// scene.
//
// Scene: Modes holds the mode buttons by crop mode 0..4, each with a Button component and a
// lock overlay as child 1.

#include <cstdint>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"

class ModeLockUnlock : public hm::Component {
  public:
    /// The value read from "UnlockedLevels".
    int32_t totalLevelOfMode = 0;
    /// Mode buttons by crop mode.
    std::vector<hm::GameObject*> Modes;

    /// Whether mode m opens: by "UnlockedLevels" (0..4 opens mode 0, 5..9 modes 0 and 1), or
    /// because the lock flag of the mode's first level, 5m, holds 0 (a won level opens it).
    static bool ModeOpen(int32_t mode, int32_t unlocked_levels);

    /// Reads "UnlockedLevels" and the lock flags again and shows each mode open or locked.
    void Refresh();

  protected:
    void on_start() override;

  private:
    void SetMode(size_t mode, bool open);
};
