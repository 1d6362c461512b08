#pragma once
// The fade overlay: a full-screen image made once in the boot scene that outlives every scene
// change and covers each front-end screen change.
//
// Scene: the Fade's own object carries an Animator with the triggers "Fade", "FadeIn" and
// "FadeOut" (the visible fade); FadeImage is the overlay image object, inactive at rest.

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"
#include "platform/core/handle.hpp"
#include "platform/core/sequence.hpp"

class Fade : public hm::Component {
  public:
    /// The one game-wide overlay: the first Fade created; a later one leaves it alone.
    static inline hm::Handle<Fade> FadeInstance;

    /// The full-screen overlay image (shown only while a fade plays).
    hm::GameObject* FadeImage = nullptr;
    /// Seconds the overlay stays after FadeInOut.
    float FadeInOutTime = 1.0f;
    /// Seconds of the fade-in; callers wait this long before they change the screen.
    float FadeInTime = 0.6f;
    /// Seconds of the fade-out.
    float FadeOutTime = 0.6f;

    /// Shows the overlay, plays "FadeIn", hides it FadeInTime + 0.2 s later.
    void FadeIn();
    /// Shows the overlay, plays "FadeOut", hides it FadeOutTime + 0.2 s later.
    void FadeOut();
    /// Shows the overlay, plays "Fade", hides it FadeInOutTime later.
    void FadeInOut();

    /// The front end's fade-in transition: FadeIn on FadeInstance, then a wait of its
    /// FadeInTime in scaled time; the caller changes the screen right after, under the overlay.
    /// Without an overlay it only waits the default 0.6 s.
    static hm::Sequence Transition();

  protected:
    void on_create() override;
    void on_start() override;

  private:
    void Play(const char* trigger, float hide_after);
    void OffFadingScreen();
};
