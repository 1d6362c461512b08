#pragma once
// Opens one of the menu scene's three panels by the game-wide panel number.
//
// Scene: one per menu scene, on an object that is active when the scene starts; the three
// panels carry Main_Menu, Garrage and MissionSelection (each enabled), so the panel that opens
// writes its own number back.

#include <cstdint>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"

class EnableRespectivePanel : public hm::Component {
  public:
    /// 2 the garage, 3 the mission selection, anything else the main menu; starts at 0.
    static inline int32_t menuPanelNum = 0;

    /// The main menu panel.
    hm::GameObject* MenuPanel = nullptr;
    /// The garage panel.
    hm::GameObject* GunSelectionPanel = nullptr;
    /// The mission selection panel.
    hm::GameObject* MissionSelectionPanel = nullptr;

  protected:
    void on_create() override;
    void on_enable() override;
};
