/*
 * Switches an optional object group with this component and prepares an optional canvas; null
 * pointers are skipped.
 */
#include "audio/OnEnableDisable.hpp"

#include "platform/core/game_object.hpp"
#include "platform/ui/canvas.hpp"

void OnEnableDisable::on_enable()
{
    if (canvas) {
        canvas->render_mode = hm::RenderMode::ScreenSpaceOverlay;
        canvas->world_camera = SelectionCamera;
    }
    if (Guns) {
        Guns->set_active(true);
    }
}

void OnEnableDisable::on_disable()
{
    if (canvas) {
        // world_camera stays as on_enable set it.
        canvas->render_mode = hm::RenderMode::ScreenSpaceOverlay;
    }
    if (Guns) {
        Guns->set_active(false);
    }
}
