#pragma once
// The look of the game's screens: one theme for the campaign and one for the level kit, each a
// palette, a type scale and the shape of cards and buttons. The scene builders draw every
// dialog and button through a theme, so a screen cannot drift from the others.

#include "art/palette.hpp"
#include "platform/core/color.hpp"

namespace art {

/// Text sizes in canvas units (the reference canvas is 1920 x 1080).
struct TypeScale {
    float display = 150.0f; ///< the game's name on a logo
    float title = 88.0f;    ///< a screen's name
    float heading = 60.0f;  ///< a dialog's title
    float body = 40.0f;     ///< labels and messages
    float caption = 28.0f;  ///< small print, hints and footers
};

struct Theme {
    hm::Color backdrop;                   ///< the dimmed world behind a dialog
    hm::Color card;                       ///< solid dialog cards
    hm::Color title;                      ///< dialog titles
    hm::Color text;                       ///< body text
    hm::Color primary;                    ///< the main way on (PLAY, NEXT, OK)
    hm::Color secondary;                  ///< the other ways (BACK, MENU)
    hm::Color accent;                     ///< coins, stars, highlights
    hm::Color danger;                     ///< leaving, failing
    hm::Color info;                       ///< shop and reward buttons
    hm::Color focus;                      ///< the keyboard focus ring
    hm::Color caution = palette::kOrange; ///< ways that cost something or start over
    float card_radius = 28.0f;
    float button_radius = 18.0f;
    float card_shadow = 40.0f;
    float button_shadow = 10.0f;
    TypeScale type;
};

/// Farm greens and harvest gold.
inline constexpr Theme kCampaignTheme{
    hm::Color(0.0f, 0.0f, 0.0f, 0.55f),
    palette::kPanel.with_alpha(1.0f),
    palette::kGold,
    hm::Color(0.95f, 0.95f, 0.9f, 1.0f),
    palette::kGreen,
    palette::kGrey,
    palette::kGold,
    palette::kRed,
    hm::Color(0.2f, 0.42f, 0.75f, 1.0f),
    hm::Color(1.0f, 0.95f, 0.55f, 1.0f),
};

/// The kit in the farm's own palette and type: its screens are part of the same game.
inline constexpr Theme kKitTheme = kCampaignTheme;

} // namespace art
