/*
 * Builds the themed widgets of the screens: each function creates objects under the parent or
 * canvas it is given, styles them from the theme and returns the part the caller goes on to wire
 * up or update. Text sizes come from type_size(), and button faces from role_color() unless a row
 * brings its own colour. Larger pieces are put together from label(), button() and dialog(). Child
 * order matters: the card is the backdrop's first child and the title is the card's first child,
 * and later code finds them by that position.
 */
#include "scenes/themed_ui.hpp"

#include <algorithm>
#include <tuple>

#include "art/palette.hpp"
#include "frontend/ConfirmDialog.hpp"
#include "frontend/Notice.hpp"
#include "frontend/SoundIcon.hpp"
#include "hud/touch_drive.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/min_width.hpp"
#include "platform/ui/narrow_place.hpp"

namespace scenes {

namespace ui = hm::ui;

namespace {

/// Canvas units kept clear on each side of a dialog's card.
constexpr float kDialogMargin = 40.0f;

/// Puts a pictogram at the left end of a button's face, `size` units high, before its label.
void add_icon(hm::GameObject& button, hm::Icon icon, float size)
{
    // The label moves right to leave the icon its room.
    if (auto* label = button.get_in_children<hm::Text>(true)) {
        // The label is first stretched over the whole face, so the two offsets act as insets from
        // its left and right edges. They have to be set after place(), which lays the rectangle
        // out anew.
        hm::RectTransform& r = ui::place(label->go(), ui::fill());
        r.set_offset_min({size * 1.1f, 0.0f});
        r.set_offset_max({-size * 0.2f, 0.0f});
    }
    ui::icon(button, "Icon", icon, size, ui::left(size * 0.3f, 0, size, size));
}

/// Turns a button's label into a pictogram (a button that is only its icon).
void icon_only(hm::GameObject& button, hm::Icon icon, float size)
{
    // The existing text object is reused, so the button has no separate icon child in this form. A
    // button without a text child is left as it is.
    if (auto* label = button.get_in_children<hm::Text>(true)) {
        label->text = hm::icon_text(icon);
        label->style = hm::FontStyle::Icon;
        label->font_size = size;
        label->wrap = false;
    }
}

} // namespace

float type_size(const art::Theme& theme, Type type)
{
    // There is no default case, so compilers that check enum switches can point out a step added
    // to Type but not here. The return after the switch covers a value outside the enum.
    switch (type) {
    case Type::Display:
        return theme.type.display;
    case Type::Title:
        return theme.type.title;
    case Type::Heading:
        return theme.type.heading;
    case Type::Body:
        return theme.type.body;
    case Type::Caption:
        return theme.type.caption;
    }
    return theme.type.body;
}

hm::Text& label(const art::Theme& theme, hm::GameObject& parent, std::string name, std::string text,
                Type type, const hm::ui::Place& place, hm::TextAnchor align, hm::Color color)
{
    return ui::text(parent, std::move(name), std::move(text), type_size(theme, type), place, align,
                    color);
}

hm::Color role_color(const art::Theme& theme, Role role)
{
    // Plain is the one role whose colour does not come from the theme. As in type_size(), the
    // missing default lets a compiler report a new role, and the last return covers a value
    // outside the enum.
    switch (role) {
    case Role::Primary:
        return theme.primary;
    case Role::Secondary:
        return theme.secondary;
    case Role::Caution:
        return theme.caution;
    case Role::Danger:
        return theme.danger;
    case Role::Info:
        return theme.info;
    case Role::Accent:
        return theme.accent;
    case Role::Plain:
        return hm::Color::white();
    }
    return theme.primary;
}

hm::GameObject& button(const art::Theme& theme, hm::GameObject& parent, const ButtonRow& row)
{
    // A row that leaves its style out gets the Primary face and a Body label. A face colour in the
    // style wins over the role, while the label is white in either case.
    const ButtonStyle& style = row.style;
    const float size = type_size(theme, style.type);
    hm::GameObject& b =
        ui::button(parent, row.name, row.label, row.place, row.action,
                   style.face.value_or(role_color(theme, style.role)), hm::Color::white(), size);
    auto* face = b.get<hm::Image>();
    face->corner_radius = theme.button_radius;
    face->shadow = theme.button_shadow;
    auto* pressable = b.get<hm::Button>();
    // The face rests a little below full brightness, so hovering can light it up.
    pressable->colors.normal = hm::Color(0.88f, 0.88f, 0.88f, 1.0f);
    // Hover and keyboard selection share full brightness, so the focus ring set below is what
    // tells them apart. Pressed drops under the resting 0.88, and disabled also lowers the alpha
    // to 0.55.
    pressable->colors.highlighted = hm::Color::white();
    pressable->colors.selected = hm::Color::white();
    pressable->colors.pressed = hm::Color(0.66f, 0.66f, 0.66f, 1.0f);
    pressable->colors.disabled = hm::Color(0.45f, 0.45f, 0.45f, 0.55f);
    if (auto* t = b.get_in_children<hm::Text>(true)) {
        t->style = hm::FontStyle::Bold;
    }
    // Drawn just outside the face, so it never covers the label.
    face->focus_ring = 5.0f;
    face->focus_color = theme.focus;
    // The icon_only flag counts only when an icon is given; without one the label stays as text.
    if (style.icon) {
        // A pictogram reads at a little over the label's height.
        if (style.icon_only) {
            icon_only(b, *style.icon, size * 1.1f);
        } else {
            // With a 40-unit label the pictogram is 54 units high, and add_icon() then starts the
            // text 59.4 units in from the left edge.
            add_icon(b, *style.icon, size * 1.35f);
        }
    }
    return b;
}

std::vector<hm::GameObject*> buttons(const art::Theme& theme, hm::GameObject& parent,
                                     std::span<const ButtonRow> rows)
{
    // Entry i belongs to rows[i], which confirm_dialog() relies on when it picks its buttons by
    // index. The pointers refer to objects in the scene and own nothing.
    std::vector<hm::GameObject*> made;
    made.reserve(rows.size());
    for (const ButtonRow& row : rows) {
        made.push_back(&button(theme, parent, row));
    }
    return made;
}

hm::GameObject& dialog(const art::Theme& theme, hm::GameObject& parent, const DialogSpec& spec)
{
    hm::GameObject& d = ui::panel(parent, spec.name, ui::fill(), theme.backdrop);
    d.add<hm::Modal>(spec.layer);
    const hm::Color card = spec.card.value_or(theme.card).with_alpha(1.0f);
    // The card has to be the first object made under the backdrop, because card_of() takes child
    // 0.
    hm::GameObject& c = ui::panel(d, "Card", ui::center(0, 0, spec.size.x, spec.size.y), card);
    // Where the card does not fit across (a phone upright) it takes its narrow size and its
    // content reflows, so the text keeps its size; only a window narrower still (or a card
    // with no narrow size) shrinks the whole dialog to fit.
    const glm::vec2 fits = spec.narrow.value_or(spec.size);
    // The margin counts on both sides. A 1,100-unit card with a 1,000-unit narrow size changes
    // over below 1,180 units, and the minimum width set next is 1,080. Without a narrow size the
    // same card would ask for 1,180.
    if (spec.narrow) {
        hm::narrow_place(c, ui::center(0, 0, fits.x, fits.y), spec.size.x + 2.0f * kDialogMargin);
    }
    d.add<hm::MinWidth>().width = fits.x + 2.0f * kDialogMargin;
    auto* face = c.get<hm::Image>();
    face->corner_radius = theme.card_radius;
    face->shadow = theme.card_shadow;
    // Across the card's top, however wide the card stands.
    const ui::Place title{
        {0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 1.0f}, {0.0f, -30.0f}, {-60.0f, 90.0f}};
    // The title's anchors span the card, so its width of -60 means the card's width less 60: 1,040
    // units on a 1,100-unit card and 940 on a 1,000-unit one. It is made before any other content
    // and so becomes the card's child 0.
    label(theme, c, "Title", spec.title, Type::Heading, title, hm::TextAnchor::MiddleCenter,
          theme.title)
        .style = hm::FontStyle::Bold;
    return d;
}

// Valid only for a backdrop made by dialog(): the child is dereferenced unchecked, and an object
// placed ahead of the card would be returned in its stead.
hm::GameObject& card_of(hm::GameObject& dialog)
{
    return *dialog.child(0);
}

// The threshold is the card's width at the moment of the call. On a card built 1,100 wide, `obj`
// moves once the card drops to its 1,000-unit size; read after that change, the threshold would be
// 1,000 and the move would not come.
void narrow_in(hm::GameObject& card, hm::GameObject& obj, const hm::ui::Place& place)
{
    // The card is narrower than it was built exactly when it has its narrow size.
    hm::narrow_place(obj, place, card.get<hm::RectTransform>()->size_delta.x);
}

void close_on_back(hm::GameObject& dialog, std::function<void()> first)
{
    // This replaces any back handler set earlier. The handler holds a reference to the dialog
    // whose Modal stores it, and takes over `first` by move.
    dialog.get<hm::Modal>()->on_back = [&dialog, first = std::move(first)] {
        // Calling an empty std::function throws, and `first` is empty by default.
        if (first) {
            first();
        }
        dialog.set_active(false);
    };
}

hm::Text& kit_coin_box(const art::Theme& theme, hm::GameObject& parent, const hm::ui::Place& place)
{
    hm::GameObject& coins = ui::panel(parent, "Coins", place, hm::Color(0, 0, 0, 0.6f));
    // Half the height as the radius makes the two ends full half circles.
    coins.get<hm::Image>()->corner_radius = place.size.y * 0.5f;
    ui::icon(coins, "Icon", hm::Icon::Coin, 64, ui::left(45, 0, 70, 70), theme.accent);
    // The count starts at 0 and nothing here reads the player's total, so the caller has to write
    // it into the returned text.
    return label(theme, coins, "UserCoinsText", "0", Type::Body, ui::right(-20, 0, 300, 80),
                 hm::TextAnchor::MiddleRight, theme.accent);
}

hm::GameObject& padlock(const art::Theme& theme, hm::GameObject& face, std::string name,
                        std::string hint, float icon_size)
{
    hm::GameObject& lock =
        ui::panel(face, std::move(name), ui::fill(), hm::Color(0.09f, 0.09f, 0.09f, 1.0f));
    // A face without an image has no radius to copy, so the shade then keeps its own.
    if (const hm::Image* shape = face.get<hm::Image>()) {
        lock.get<hm::Image>()->corner_radius = shape->corner_radius;
    }
    const hm::RectTransform* rect = face.get<hm::RectTransform>();
    // The layout below treats size_delta as the face's real size, which holds for a face with a
    // fixed size but not for one stretched to its parent. A face with no rectangle counts as 300
    // by 300.
    const glm::vec2 size = rect != nullptr ? rect->size_delta : glm::vec2(300.0f, 300.0f);
    // On a face 300 units high the lock's centre stands 42 above the middle, and the hint is
    // centred 60 below it in a box 78 high, so the hint ends 21 units under the middle.
    ui::icon(lock, "Icon", hm::Icon::Lock, icon_size,
             ui::center(0, size.y * 0.14f, icon_size * 1.3f, icon_size * 1.3f), hm::Color::white());
    label(theme, lock, "Hint", std::move(hint), Type::Caption,
          ui::center(0, -size.y * 0.2f, size.x - 30.0f, size.y * 0.26f),
          hm::TextAnchor::MiddleCenter, hm::Color(0.85f, 0.85f, 0.8f, 1.0f));
    return lock;
}

hm::Image& level_bar(const art::Theme& theme, hm::GameObject& parent, std::string name,
                     std::string text, const hm::ui::Place& place, std::function<void()> dec,
                     std::function<void()> inc)
{
    // The whole line is laid out from these two numbers, so `place` must carry a fixed size, not
    // one relative to its parent.
    const float w = place.size.x;
    const float h = place.size.y;
    hm::GameObject& line = ui::panel(parent, std::move(name), place);
    // The pictogram and the name, then - and + (square, the line's height) round the bar.
    const float name_w = w * 0.34f;
    const float dec_x = name_w + 10.0f;
    const float track_x = dec_x + h + 20.0f;
    const float track_w = w - h - 20.0f - track_x;
    label(theme, line, "Label", std::move(text), Type::Body,
          ui::left(h + 6.0f, 0, name_w - h - 6.0f, h), hm::TextAnchor::MiddleLeft);
    button(theme, line,
           {"Dec",
            "-",
            ui::left(dec_x, 0, h, h),
            std::move(dec),
            {.role = Role::Secondary, .type = Type::Heading}});
    // The dark track has the same rectangle as the bar and is made first, so it lies behind and
    // shows wherever the bar is not filled.
    ui::panel(line, "Track", ui::left(track_x, 0, track_w, h * 0.45f),
              hm::Color(0.2f, 0.2f, 0.2f, 1.0f));
    hm::Image& bar =
        ui::fill_bar(line, "Bar", ui::left(track_x, 0, track_w, h * 0.45f), theme.accent, 1.0f);
    // Neither button is tied to the bar: a press runs just the given callback, which has to see to
    // the new level itself.
    button(theme, line,
           {"Inc",
            "+",
            ui::right(0, 0, h, h),
            std::move(inc),
            {.role = Role::Secondary, .type = Type::Heading}});
    // The component gets plain pointers to two children of its own line, so both must stay in
    // place as long as the line does.
    auto& sound_icon = line.add<SoundIcon>();
    sound_icon.bar = &bar;
    sound_icon.icon =
        &ui::icon(line, "Icon", hm::Icon::SoundOn, h * 0.75f, ui::left(0, 0, h, h), theme.accent);
    return bar;
}

hm::Text& game_name(const art::Theme& theme, hm::GameObject& parent)
{
    hm::Text& name = label(theme, parent, "Name", "HARROWMERE", Type::Display, ui::fill(),
                           hm::TextAnchor::MiddleCenter, art::palette::kGold);
    name.style = hm::FontStyle::Bold;
    // A phone upright is narrower than the name at its full size: it takes the width.
    name.best_fit = true;
    // With wrapping off the name stays on one line, so best fit has to shrink it to the width. The
    // Title size is the floor for that shrinking.
    name.wrap = false;
    name.min_size = theme.type.title;
    return name;
}

hud::TouchDrive& drive_controls(const art::Theme& theme, hm::GameObject& hud, float pad_bottom)
{
    const hm::Color line(1.0f, 1.0f, 1.0f, 0.35f);
    // Dark enough that the white hints read over a bright sky.
    const hm::Color shade(0.1f, 0.1f, 0.1f, 0.6f);
    // Hints lie on top of the areas they describe; as raycast targets they could take the press
    // meant for the pad, slider or pedal beneath.
    auto unhit = [](hm::Text& t) { t.raycast_target = false; };
    // The square pad, for players who chose it in the pause dialog.
    hm::GameObject& pad =
        ui::panel(hud, "DrivePad", ui::bottom_left(30, pad_bottom, 330, 330), shade);
    ui::panel(pad, "Across", ui::center(0, 0, 310, 6), line).get<hm::Image>()->raycast_target =
        false;
    ui::panel(pad, "Along", ui::center(0, 0, 6, 310), line).get<hm::Image>()->raycast_target =
        false;
    // Offsets are from the pad's centre, whose edges are 165 away. GAS, 60 high at 125, therefore
    // ends at 155, just inside the top edge.
    for (const auto& [hint, x, y] :
         {std::tuple{"GAS", 0.0f, 125.0f}, std::tuple{"REV", 0.0f, -125.0f},
          std::tuple{"<", -125.0f, 0.0f}, std::tuple{">", 125.0f, 0.0f}}) {
        unhit(label(theme, pad, std::string("Hint") + hint, hint, Type::Body,
                    ui::center(x, y, 90, 60)));
    }
    // The left thumb's slider: it steers from the middle out, fully well before its ends.
    hm::GameObject& steer =
        ui::panel(hud, "SteerSlider", ui::bottom_left(30, pad_bottom, 360, 170), shade);
    // Half of the 170-unit height, for fully round ends.
    steer.get<hm::Image>()->corner_radius = 85.0f;
    ui::panel(steer, "Track", ui::center(0, 0, 190, 6), line).get<hm::Image>()->raycast_target =
        false;
    for (const auto& [hint, x] : {std::pair{"<", -130.0f}, std::pair{">", 130.0f}}) {
        unhit(label(theme, steer, std::string("Hint") + hint, hint, Type::Heading,
                    ui::center(x, 0, 70, 150)));
    }
    // The 150-unit knob in a 360-unit slider has 105 units of room on each side of the middle. It
    // is made after the track and the hints so that it is drawn over them.
    hm::GameObject& knob =
        ui::panel(steer, "Knob", ui::center(0, 0, 150, 150), hm::Color(1.0f, 1.0f, 1.0f, 0.55f));
    knob.get<hm::Image>()->corner_radius = 75.0f;
    knob.get<hm::Image>()->raycast_target = false;
    // The right thumb's pedals: GAS at the edge, BRAKE beside it, which reverses once the
    // tractor stands (beside the pad it only brakes).
    hm::GameObject& gas = ui::panel(hud, "BtnGas", ui::bottom_right(-30, 30, 190, 300),
                                    hm::Color(0.16f, 0.45f, 0.16f, 0.85f));
    gas.get<hm::Image>()->corner_radius = 24.0f;
    unhit(label(theme, gas, "Label", "GAS", Type::Body, ui::fill()));
    // The offset of 250 clears GAS, which takes up 30 to 220 from the right edge, and leaves a gap
    // of 30 units.
    hm::GameObject& brake = ui::panel(hud, "BtnBrake", ui::bottom_right(-250, 30, 190, 220),
                                      hm::Color(0.6f, 0.15f, 0.1f, 0.7f));
    brake.get<hm::Image>()->corner_radius = 24.0f;
    unhit(label(theme, brake, "Label", "BRAKE", Type::Body, ui::center(0, 20, 190, 60)));
    // BRAKE covers -10 to 50 around the pedal's centre and this line -70 to -10, so the two meet
    // without overlapping. It is a text object of its own because TouchDrive is handed it
    // separately, as its reverse hint.
    hm::Text& reverse =
        label(theme, brake, "Reverse", "REV", Type::Body, ui::center(0, -40, 190, 60));
    unhit(reverse);
    // Pad and slider both exist at this point and share the same corner. Nothing here hides either
    // one; the component receives both layouts.
    auto& touch = hud.add<hud::TouchDrive>();
    touch.pad = &pad;
    touch.brake = &brake;
    touch.steer = &steer;
    touch.gas = &gas;
    touch.steer_knob = &knob;
    touch.reverse_hint = &reverse.go();
    return touch;
}

hm::GameObject& screen_canvas(hm::Scene& scene, std::string name, int sorting_order)
{
    hm::GameObject& c = ui::canvas(scene, std::move(name), sorting_order);
    // Expand takes the smaller of the two scale factors. A 2400 x 1080 window thus gets a canvas
    // of 2400 x 1080, with 480 extra units across and nothing cut off.
    c.get<hm::Canvas>()->scale_mode = hm::ScaleMode::Expand;
    return c;
}

hm::Slider& loading_screen(const art::Theme& theme, hm::GameObject& canvas, std::string name,
                           std::string title)
{
    // Unlike the panel from loading_panel(), this screen is left active, so a caller that wants it
    // hidden at first must switch it off through the returned slider's parent.
    hm::GameObject& screen =
        ui::panel(canvas, std::move(name), ui::fill(), hm::Color(0.1f, 0.16f, 0.1f, 1.0f));
    screen.add<hm::Modal>(hm::ModalLayer::Loading);
    label(theme, screen, "Title", std::move(title), Type::Title, ui::center(0, 80, 1200, 120))
        .style = hm::FontStyle::Bold;
    return ui::slider(screen, "LoadingBar", ui::center(0, -60, 1000, 40));
}

LoadingPanel loading_panel(const art::Theme& theme, hm::GameObject& canvas, std::string title)
{
    LoadingPanel p;
    p.panel = &ui::panel(canvas, "LoadingPanel", ui::fill(), hm::Color(0.05f, 0.1f, 0.05f, 1.0f));
    p.panel->add<hm::Modal>(hm::ModalLayer::Loading);
    label(theme, *p.panel, "Title", std::move(title), Type::Title, ui::center(0, 120, 1200, 120),
          hm::TextAnchor::MiddleCenter, theme.accent);
    // Same rectangle as the fill bar and made before it, so at a fill of 0 the whole back shows.
    ui::image(*p.panel, "BarBack", ui::center(0, -40, 1000, 40), theme.secondary);
    p.bar = &ui::fill_bar(*p.panel, "Bar", ui::center(0, -40, 1000, 40), theme.accent, 0.0f);
    p.text = &label(theme, *p.panel, "Percent", "0%", Type::Body, ui::center(0, -110, 400, 60));
    // Hidden once complete, with the bar at 0 and the text at 0% so that they agree when it is
    // first shown. The returned struct only points at scene objects.
    p.panel->set_active(false);
    return p;
}

ConfirmDialog& confirm_dialog(const art::Theme& theme, hm::GameObject& canvas)
{
    hm::GameObject& d = dialog(
        theme, canvas, {"ConfirmDialog", "", {1100, 500}, hm::ModalLayer::Quit, {}, {{1000, 540}}});
    auto& confirm = d.add<ConfirmDialog>();
    // Back has to give the answer No; closing the dialog with close_on_back() would hide it
    // without calling No().
    d.get<hm::Modal>()->on_back = [&confirm] { confirm.No(); };
    hm::GameObject& card = card_of(d);
    confirm.title = card.child(0)->get<hm::Text>();
    confirm.message = &label(theme, card, "Text", "", Type::Body, ui::center(0, 20, 1000, 120));
    // At 1,000 units the message would touch both edges of the narrow card. At 920 it keeps 40 on
    // each side, and the greater height makes room for text that wraps onto more lines.
    narrow_in(card, confirm.message->go(), ui::center(0, 20, 920, 160));
    // The buttons reach 350 units either side of the middle, which fits the narrow card's 500, so
    // they need no narrow places.
    const ButtonRow rows[] = {
        {"BtnYes",
         "YES",
         ui::bottom(-200, 50, 300, 150),
         call(confirm, &ConfirmDialog::Yes),
         {.role = Role::Caution}},
        {"BtnNo", "NO", ui::bottom(200, 50, 300, 150), call(confirm, &ConfirmDialog::No)},
    };
    const auto made = buttons(theme, card, rows);
    // Picked by position in the table above: reordering its rows would swap the two pointers.
    confirm.yesBtn = made[0];
    confirm.noBtn = made[1];
    d.set_active(false);
    return confirm;
}

Notice& notice(const art::Theme& theme, hm::GameObject& canvas)
{
    // In the gap under the menu's title, where it covers no button.
    hm::GameObject& n =
        ui::panel(canvas, "Notice", ui::top(0, -352, 760, 90), theme.card.with_alpha(0.88f));
    n.get<hm::Image>()->raycast_target = false;
    // Half of the 90-unit height, for round ends.
    n.get<hm::Image>()->corner_radius = 45.0f;
    n.add<hm::Modal>(hm::ModalLayer::Quit);
    auto& note = n.add<Notice>();
    note.label = &label(theme, n, "Text", "", Type::Body, ui::fill(), hm::TextAnchor::MiddleCenter);
    // The component sits on the very object that is switched off here, so callers reach it through
    // the returned reference, as with confirm_dialog().
    n.set_active(false);
    return note;
}

} // namespace scenes
