#include "frontend/ConsentScreen.hpp"

#include "frontend/Fade.hpp"
#include "frontend/Links.hpp"
#include "frontend/screen_helpers.hpp"
#include "progress/keys.hpp"

bool ConsentScreen::answered()
{
    const int32_t answer = kConsentAnswered.get();
    return answer == 1 || (answer == -1 && kIsFirstTime.get() != 0);
}

void ConsentScreen::on_enable()
{
    // "IsFirstTime" is written when the screen is shown, not when it is accepted. A player who
    // leaves here unanswered is asked again next time: until an answer, nothing is recorded.
    const bool first = kIsFirstTime.get() == 0;
    if (first) {
        kIsFirstTime.set(2);
        kConsentAnswered.set(0);
    }
    if (first || !answered()) {
        hm::set_active_if_present(splashScreen, false);
        hm::set_active_if_present(consentScreen, true);
    } else {
        hm::set_active_if_present(splashScreen, true);
        hm::set_active_if_present(consentScreen, false);
    }
}

void ConsentScreen::ClickYes()
{
    kConsentAnswered.set(1);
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
