#pragma once
// The stars on a level button (the mission selection's, the kit's level list): shown once the
// level is won, filled up to the best count the level earned.

#include <cstdint>

#include "frontend/StarRow.hpp"
#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"
#include "progress/stars.hpp"

class WonMark : public hm::Component {
  public:
    /// The level the button starts (0..24).
    int32_t level = 0;
    /// The row of stars, shown while the level is won.
    hm::GameObject* mark = nullptr;
    StarRow* row = nullptr;
    /// Where the count comes from: the campaign's levels, or the kit's.
    int (*best)(int32_t level) = stars::campaign_best;

  protected:
    void on_enable() override;
};
