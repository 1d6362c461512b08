#pragma once
// The one kit every screen of the campaign and the level kit is built with: labels in the sizes
// of the type scale, buttons and dialogs in the look of a theme (art::kCampaignTheme or
// art::kKitTheme), and button rows written as tables.
//
//   const ButtonRow rows[] = {
//       {"BtnYes", "YES", ui::bottom(-200, 60, 300, 110), call(menu, &Main_Menu::Quit_Yes),
//        {.role = Role::Danger}},
//       {"BtnNo", "NO", ui::bottom(200, 60, 300, 110), call(menu, &Main_Menu::Quit_No)},
//   };
//   buttons(theme, card_of(quit), rows);

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "art/theme.hpp"
#include "platform/core/color.hpp"
#include "platform/core/scene.hpp"
#include "platform/ui/icons.hpp"
#include "platform/ui/modal.hpp"
#include "platform/ui/ui_builder.hpp"

class ConfirmDialog;
class Notice;

namespace hud {
class TouchDrive;
}

namespace scenes {

/// A step of the type scale.
enum class Type {
    Display, ///< the game's name on a logo
    Title,   ///< a screen's name and its big figures
    Heading, ///< a dialog's title and the main button of a screen
    Body,    ///< labels, messages and buttons
    Caption, ///< small print, hints, footers and the small buttons
};

/// The size of a step in canvas units.
float type_size(const art::Theme& theme, Type type);

/// A label in a size of the type scale (MiddleCenter, white, unless told).
hm::Text& label(const art::Theme& theme, hm::GameObject& parent, std::string name, std::string text,
                Type type, const hm::ui::Place& place,
                hm::TextAnchor align = hm::TextAnchor::MiddleCenter,
                hm::Color color = hm::Color::white());

/// What a button is for, which picks its face colour from the theme.
enum class Role {
    Primary,   ///< the main way on (PLAY, NEXT, OK)
    Secondary, ///< the other ways (BACK, MENU, small links)
    Caution,   ///< a way that costs something or starts over (BUY, RESTART)
    Danger,    ///< leaving, quitting
    Info,      ///< shop and reward buttons
    Accent,    ///< gold
    Plain,     ///< white, for a face that shows a picture
};
hm::Color role_color(const art::Theme& theme, Role role);

struct ButtonStyle {
    Role role = Role::Primary;
    Type type = Type::Body; ///< the label's size
    /// A pictogram at the left end of the face, before the label.
    std::optional<hm::Icon> icon;
    /// The label itself becomes the pictogram.
    bool icon_only = false;
    /// Overrides the role's face colour (a crop's own colour).
    std::optional<hm::Color> face;
};

/// One button of a table: its object name, label, place, what a press does, its look.
struct ButtonRow {
    std::string name;
    std::string label;
    hm::ui::Place place;
    std::function<void()> action;
    ButtonStyle style = {};
};

/// A press that calls these member functions of `obj`, in order (a click sound, then the move).
template <class C, class... Fns> std::function<void()> call(C& obj, Fns... fns)
{
    return [&obj, fns...] { (std::invoke(fns, obj), ...); };
}

/// A themed button: a rounded face with a small shadow, a bold label, state colours that show
/// hover, press and a switched-off button, and a focus ring while the keyboard has it.
hm::GameObject& button(const art::Theme& theme, hm::GameObject& parent, const ButtonRow& row);
/// The buttons of a table, in its order.
std::vector<hm::GameObject*> buttons(const art::Theme& theme, hm::GameObject& parent,
                                     std::span<const ButtonRow> rows);

/// One dialog: the dimmed backdrop in its modal layer, a solid rounded card of `size` that
/// casts a soft shadow, and the title in the heading size across the card's top.
struct DialogSpec {
    std::string name;
    std::string title;
    glm::vec2 size;
    hm::ModalLayer layer = hm::ModalLayer::Pause;
    /// The theme's card unless told (always drawn opaque).
    std::optional<hm::Color> card;
    /// The card's size where `size` does not fit across (a phone upright): at most 1,000 units
    /// across (a phone's canvas is at least 1,080, less a margin on each side) and as tall as
    /// its reflowed content; the card's children take their narrow places through
    /// narrow_in(). Without it the card keeps its layout and the whole dialog shrinks to fit,
    /// so only a card that fits a phone may leave it out.
    std::optional<glm::vec2> narrow;
};

/// Returns the backdrop; card_of() is its card, whose child 0 is the title.
hm::GameObject& dialog(const art::Theme& theme, hm::GameObject& parent, const DialogSpec& spec);
/// The card of a dialog made by dialog().
hm::GameObject& card_of(hm::GameObject& dialog);
/// Gives `obj`, a child of a dialog's card, the place it takes when the card has its narrow
/// size; called while the dialog is built (the card still has its wide size then).
void narrow_in(hm::GameObject& card, hm::GameObject& obj, const hm::ui::Place& place);
/// The back key closes the dialog, after `first` (a click sound) when given.
void close_on_back(hm::GameObject& dialog, std::function<void()> first = {});

/// The kit's coin box: a rounded "Coins" panel with the coin pictogram ("Icon") on its left and
/// the total ("UserCoinsText", returned) on its right, the same on every kit screen.
hm::Text& kit_coin_box(const art::Theme& theme, hm::GameObject& parent, const hm::ui::Place& place);

/// A padlock over a locked button: an opaque shade on the whole face (the label under it must
/// not show through), the lock pictogram of `icon_size` in its upper half and, under it, the
/// hint of what opens the button on two lines ("Win level 4\nto open"). It takes the face's corner
/// radius. Returns the shade, named `name`, whose children are "Icon" and "Hint".
hm::GameObject& padlock(const art::Theme& theme, hm::GameObject& face, std::string name,
                        std::string hint, float icon_size);

/// A line of a sound or music control: a pictogram that shows the sound on or off (child
/// "Icon", last), its name, - and + buttons round a bar. Returns the bar, whose fill amount is
/// the level.
hm::Image& level_bar(const art::Theme& theme, hm::GameObject& parent, std::string name,
                     std::string text, const hm::ui::Place& place, std::function<void()> dec,
                     std::function<void()> inc);

/// The game's name, "HARROWMERE", in gold over the whole of `parent` (the splash's and the
/// menu's logo); on a screen narrower than it at full size it shrinks to the width.
hm::Text& game_name(const art::Theme& theme, hm::GameObject& parent);

/// Driving by mouse or touch on `hud`, in the layout the player chose: a steering slider
/// ("SteerSlider") at the left, with its bottom edge `pad_bottom` units over the HUD's, and the
/// pedals at the bottom right ("BtnGas", and "BtnBrake", which also reverses); or a pad
/// ("DrivePad": steer sideways, gas up, reverse down) where the slider stands, with the same
/// BRAKE. Returns the component that feeds the drive input from them.
hud::TouchDrive& drive_controls(const art::Theme& theme, hm::GameObject& hud, float pad_bottom);

/// A screen canvas on the 1920 x 1080 reference that always fits whole: a window of another
/// shape adds room on one axis instead of cropping the other.
hm::GameObject& screen_canvas(hm::Scene& scene, std::string name, int sorting_order = 0);

/// A loading screen (full screen, in the loading layer) with its title over a slider
/// "LoadingBar"; returns the slider, whose object's parent is the screen.
hm::Slider& loading_screen(const art::Theme& theme, hm::GameObject& canvas, std::string name,
                           std::string title);

/// A loading panel (full screen) with a fill bar and a percentage text.
struct LoadingPanel {
    hm::GameObject* panel = nullptr;
    hm::Image* bar = nullptr;
    hm::Text* text = nullptr;
};
LoadingPanel loading_panel(const art::Theme& theme, hm::GameObject& canvas, std::string title);
/// A loading panel for a screen whose loader shows progress in its loadingPanel, LoadingBar
/// and loading_Text.
template <class Screen>
void loading_panel_for(Screen& screen, const art::Theme& theme, hm::GameObject& canvas,
                       std::string title)
{
    const LoadingPanel p = loading_panel(theme, canvas, std::move(title));
    screen.loadingPanel = p.panel;
    screen.LoadingBar = p.bar;
    screen.loading_Text = p.text;
}

/// The scene's one yes/no question (inactive, over everything); the back key answers no.
ConfirmDialog& confirm_dialog(const art::Theme& theme, hm::GameObject& canvas);

/// A short line near the bottom edge that goes by itself; it takes no clicks.
Notice& notice(const art::Theme& theme, hm::GameObject& canvas);

} // namespace scenes
