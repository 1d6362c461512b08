#pragma once
// The consent screen, as the boot scene and the kit's splash both show it: whichever road a
// first start takes, the player answers it before anything is recorded.

#include "platform/core/color.hpp"

class ConsentScreen;

namespace art {
struct Theme;
}
namespace hm {
class GameObject;
}

namespace scenes {

/// The screen "ConsentScreen" under `canvas` (inactive; `consent` decides), its ACCEPT and
/// PRIVACY POLICY buttons bound to `consent`, which is handed the screen.
hm::GameObject& consent_screen(const art::Theme& theme, hm::GameObject& canvas,
                               ConsentScreen& consent, hm::Color background, hm::Color title);

} // namespace scenes
