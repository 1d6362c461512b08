/*
 * Builds the first-start privacy notice as a single panel filling the canvas: a title, a paragraph
 * and two buttons whose clicks go to the ConsentScreen passed in. The caller supplies the theme
 * and two colours, so one layout serves different backdrops. The panel is handed over hidden, and
 * showing it is left to that ConsentScreen.
 */
#include "scenes/consent_parts.hpp"

#include "frontend/ConsentScreen.hpp"
#include "platform/ui/narrow_place.hpp"
#include "scenes/themed_ui.hpp"

namespace scenes {

hm::GameObject& consent_screen(const art::Theme& theme, hm::GameObject& canvas,
                               ConsentScreen& consent, hm::Color background, hm::Color title_color)
{
    namespace ui = hm::ui;
    hm::GameObject& screen = ui::panel(canvas, "ConsentScreen", ui::fill(), background);
    hm::Text& title = label(theme, screen, "Title", "WELCOME TO HARROWMERE", Type::Title,
                            ui::top(0, -120, 1600, 120), hm::TextAnchor::MiddleCenter, title_color);
    title.style = hm::FontStyle::Bold;
    hm::Text& body = label(
        theme, screen, "Body",
        "Harrowmere keeps your progress on this device and counts which levels are started, won "
        "and lost, to make the game better. Nothing else leaves your device. Read the privacy "
        "policy to learn more.",
        Type::Body, ui::center(0, 40, 1400, 300), hm::TextAnchor::MiddleCenter);
    // A screen narrower than the title's line (a phone upright): the title on two lines and
    // the words in a taller, narrower block, both at their own size.
    hm::narrow_place(title.go(), ui::top(0, -160, 960, 240), 1700.0f);
    hm::narrow_place(body.go(), ui::center(0, 60, 940, 560), 1700.0f);
    // Centres at -260 and 260 with a width of 420 leave a gap of 100 and span 940 in all, as wide
    // as the narrow body text, so the pair needs no second placement.
    const ButtonRow rows[] = {
        {"BtnYes", "ACCEPT", ui::bottom(-260, 140, 420, 130),
         call(consent, &ConsentScreen::ClickYes)},
        {"BtnNo",
         "PRIVACY POLICY",
         ui::bottom(260, 140, 420, 130),
         call(consent, &ConsentScreen::ClickNo),
         {.role = Role::Secondary}},
    };
    buttons(theme, screen, rows);
    screen.set_active(false);
    consent.consentScreen = &screen;
    return screen;
}

} // namespace scenes
