#include "frontend/EnableRespectivePanel.hpp"

#include "frontend/screen_helpers.hpp"
#include "platform/core/engine.hpp"

void EnableRespectivePanel::on_create()
{
    // A level's result dialog can leave the game frozen when it returns to the menu.
    hm::time().set_time_scale(1.0f);
}

void EnableRespectivePanel::on_enable()
{
    switch (menuPanelNum) {
    case 2:
        frontend::SetActive(MenuPanel, false);
        frontend::SetActive(GunSelectionPanel, true);
        frontend::SetActive(MissionSelectionPanel, false);
        break;
    case 3:
        frontend::SetActive(MenuPanel, false);
        frontend::SetActive(GunSelectionPanel, false);
        frontend::SetActive(MissionSelectionPanel, true);
        break;
    default:
        frontend::SetActive(MenuPanel, true);
        frontend::SetActive(GunSelectionPanel, false);
        frontend::SetActive(MissionSelectionPanel, false);
        break;
    }
}
