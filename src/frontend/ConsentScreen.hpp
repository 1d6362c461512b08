#pragma once
// The boot scene's first decision: the consent screen on the very first start, the splash on
// every other.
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

    /// Accept: fade in, then the splash replaces the consent screen.
    void ClickYes();
    /// No: opens the privacy-policy document; the consent screen stays and nothing is saved.
    void ClickNo();

  protected:
    void on_enable() override;

  private:
    hm::Sequence OnClickYes();
};
