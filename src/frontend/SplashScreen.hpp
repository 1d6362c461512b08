#pragma once
// The splash: fills its bar, plays the logo's animation and loads "Menu" 7 seconds after it
// was shown.
//
// Scene: fillImage is a Slider (range 0..1 fills in 5 s); logo carries an Animator with the
// trigger "Transition". The scene "Menu" must be registered.

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"
#include "platform/core/sequence.hpp"
#include "platform/ui/slider.hpp"

class SplashScreen : public hm::Component {
  public:
    /// The splash's progress bar.
    hm::Slider* fillImage = nullptr;
    /// The logo; its Animator has the trigger "Transition".
    hm::GameObject* logo = nullptr;

  protected:
    void on_start() override;
    void on_update() override;

  private:
    hm::Sequence LoadNext();
};
