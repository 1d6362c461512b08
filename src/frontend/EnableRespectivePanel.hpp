#pragma once
// Opens one of the menu scene's three panels by the game-wide panel number.

#include <cstdint>

#include "platform/core/component.hpp"

class EnableRespectivePanel : public hm::Behaviour {
public:
    /// 2 the garage, 3 the mission selection, anything else the main menu; starts at 0.
    static inline int32_t menuPanelNum = 0;
};
