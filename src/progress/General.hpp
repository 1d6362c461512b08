#pragma once
// The level being chosen or played, carried from the mission selection into the level scene.

#include <cstdint>

#include "platform/core/component.hpp"

/// No behaviour of its own: it only holds the game-wide level number.
class General : public hm::Component {
  public:
    /// Campaign level 0..24; starts at 0 at every application start.
    static inline int32_t CurrentLevel = 0;
};
