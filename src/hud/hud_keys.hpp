#pragma once
// Keys for the on-screen buttons: a key presses a button while that button is shown and can
// be pressed.

#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"
#include "platform/input/input.hpp"

namespace hm {
class ChaseCamera;
} // namespace hm

namespace hud {

/// A key that presses an on-screen button while that button is shown and can be pressed.
struct KeyBinding {
    hm::Key key = hm::Key::None;
    std::vector<hm::GameObject*> buttons; ///< the first shown one is pressed
};

class HudKeys : public hm::Component {
  public:
    std::vector<KeyBinding> bindings;
    hm::ChaseCamera* camera = nullptr;

  protected:
    void on_update() override;
};

} // namespace hud
