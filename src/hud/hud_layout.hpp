#pragma once
// The HUD's size and the "move controls" mode of the pause dialog.

#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"

#include "hud/touch_drive.hpp"

namespace hm {
class Button;
} // namespace hm

namespace hud {

/// The HUD's size (small, normal, large, saved as "game.hud.scale" 0..2): the HUD panel is
/// scaled as a whole, gaps included, and refitted so it still covers the screen's safe area
/// (the whole canvas on a screen without cut-outs); and the
/// "move controls" mode of the pause dialog.
class HudLayout : public hm::Component {
  public:
    static constexpr float kScales[3] = {0.8f, 1.0f, 1.25f};
    /// On a touch screen the HUD never shrinks below the size its controls are made for, a
    /// finger's (48 CSS pixels on a narrow phone); larger still fits a phone upright.
    static constexpr float kTouchScales[3] = {1.0f, 1.1f, 1.2f};
    /// The scale of a size on this screen.
    static float scale_of(int index);
    hm::GameObject* hud = nullptr; ///< the panel scaled (its parent is the canvas)
    TouchDrive* touch = nullptr;
    hm::GameObject* pause_dialog = nullptr;
    hm::GameObject* move_banner = nullptr;
    std::vector<hm::Button*> scale_buttons;   ///< small, normal, large (the chosen one is gold)
    std::vector<hm::Button*> control_buttons; ///< pedals, pad (the chosen one is gold)

    /// Applies and saves a size (0 small, 1 normal, 2 large; others clamped).
    void set_scale(int index);
    /// Applies a size without saving it.
    void apply_scale(int index);
    int scale_index() const { return scale_; }
    /// Chooses and saves the driving controls (0 the slider and pedals, 1 the pad).
    void set_controls(int index);
    /// Hides the pause dialog (the game stays paused) and lets the controls be dragged.
    void begin_move();
    /// Back to the pause dialog.
    void end_move();

  protected:
    void on_start() override;
    void on_update() override;

  private:
    void show_controls_choice();
    /// Sizes the HUD to canvas / scale, so at its scale it covers the canvas again.
    void fit();
    int scale_ = 1;
    bool by_touch_ = false; ///< the scales in use are the touch screen's
};

} // namespace hud
