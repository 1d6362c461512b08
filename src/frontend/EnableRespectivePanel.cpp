/*
 * Restores normal game speed when the menu is created, then shows one panel and hides the other
 * two according to menuPanelNum. The number is static, so it survives scene loads, and a screen
 * can set it beforehand to choose where the menu opens.
 */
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
        hm::set_active_if_present(MenuPanel, false);
        hm::set_active_if_present(GunSelectionPanel, true);
        hm::set_active_if_present(MissionSelectionPanel, false);
        break;
    case 3:
        hm::set_active_if_present(MenuPanel, false);
        hm::set_active_if_present(GunSelectionPanel, false);
        hm::set_active_if_present(MissionSelectionPanel, true);
        break;
    default:
        // Also taken for the starting value 0.
        hm::set_active_if_present(MenuPanel, true);
        hm::set_active_if_present(GunSelectionPanel, false);
        hm::set_active_if_present(MissionSelectionPanel, false);
        break;
    }
}
