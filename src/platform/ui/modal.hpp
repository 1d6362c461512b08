#pragma once
// The modal layer of a UI subtree: one rule for every screen of which dialog stands above
// which. Among canvases of the same sorting order a subtree in a higher layer draws above and
// takes the pointer and the keys first, whatever order the scene created it in: a pause dialog
// opened during a loading screen or over a result dialog is the one the player can press.
// The back key goes to the topmost open dialog that has a back action.

#include <cstdint>
#include <functional>

#include "platform/core/component.hpp"

namespace hm {

/// Lowest to highest. Plain screen content has no Modal and stays below all of them; Quit
/// also holds every yes/no question, which is answered before anything else.
enum class ModalLayer : uint8_t { Screen, Loading, Hud, Result, Pause, Quit };
inline constexpr int kModalLayers = 6;

class Modal : public Component {
  public:
    Modal() = default;
    explicit Modal(ModalLayer l, std::function<void()> back = {})
        : layer(l), on_back(std::move(back))
    {
    }

    ModalLayer layer = ModalLayer::Screen;
    /// What the back key does while this is the topmost open dialog (usually: close it).
    /// Empty: the dialog lets the screen below have the key.
    std::function<void()> on_back;
};

/// The back key for a screen's own move: true once per press, when no open dialog with a
/// back action took the press first (that dialog's action has then run).
bool take_screen_back();

} // namespace hm
