#pragma once
// The star on a level button of the mission selection that the player has already won: a won
// level opens the next one, so level n counts as won while level n + 1's lock flag is 0.

#include <cstdint>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"

class WonMark : public hm::Component {
  public:
    /// The level the button starts (0..23; the last level has no next to tell by).
    int32_t level = 0;
    /// The star shown while the level is won.
    hm::GameObject* mark = nullptr;

    static bool IsWon(int32_t level);

  protected:
    void on_enable() override;
};
