#pragma once
// The first decision of the boot scene and of the kit's splash: the consent screen on the very
// first start, and again on every start until the player has accepted it; the splash otherwise.
// Analytics record nothing until it is accepted, whichever road the player takes.
//
// Scene: consentScreen (with the accept button -> ClickYes, the No button -> ClickNo) and
// splashScreen (carrying SplashScreen) are siblings; the boot scene also holds the Fade.

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"
#include "platform/core/sequence.hpp"

class ConsentScreen : public hm::Component {
  public:
    /// The consent screen.
    hm::GameObject* consentScreen = nullptr;
    /// The splash screen; it carries the SplashScreen component.
    hm::GameObject* splashScreen = nullptr;

    /// Accept (analytics may record from now on): fade in, then the splash replaces the consent
    /// screen.
    void ClickYes();
    /// No: opens the privacy-policy document; the consent screen stays and nothing is saved.
    void ClickNo();

    /// Whether the player has accepted the consent screen (a save from before this was kept
    /// counts as accepted once the screen was shown).
    static bool answered();

  protected:
    void on_enable() override;

  private:
    hm::Sequence OnClickYes();
};
