#include "frontend/ConsentScreen.hpp"

#include "frontend/Fade.hpp"
#include "frontend/Links.hpp"
#include "frontend/screen_helpers.hpp"
#include "progress/keys.hpp"

void ConsentScreen::on_enable()
{
    // The key is written when the screen is shown, not when it is accepted: a player who leaves
    // here goes straight to the splash next time.
    if (kIsFirstTime.get() == 0) {
        kIsFirstTime.set(2);
        hm::set_active_if_present(splashScreen, false);
        hm::set_active_if_present(consentScreen, true);
    } else {
        hm::set_active_if_present(splashScreen, true);
        hm::set_active_if_present(consentScreen, false);
    }
}

void ConsentScreen::ClickYes()
{
    start_sequence(OnClickYes());
}

void ConsentScreen::ClickNo()
{
    frontend::OpenLink(frontend::Links().privacy);
}

hm::Sequence ConsentScreen::OnClickYes()
{
    co_await Fade::Transition();
    hm::set_active_if_present(splashScreen, true);
    hm::set_active_if_present(consentScreen, false);
}
