// The kit menu (build index 1): coins, play, settings with the sound switch, the shop, quit,
// the three outside links, the reward box and the claim screens of the timed rewards.

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "art/icon_pictures.hpp"
#include "audio/SafeAera.hpp"
#include "audio/SoundManager.hpp"
#include "frontend/Links.hpp"
#include "kit/IntegrationDailyRewards.hpp"
#include "kit/MainMenu_Manager.hpp"
#include "kit/RewardClaimScreen.hpp"
#include "platform/anim/particle_system.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/texture.hpp"
#include "platform/ui/min_width.hpp"
#include "platform/ui/narrow_place.hpp"
#include "rewards/IntegrationTimedRewards.hpp"
#include "rewards/RewardBox.hpp"
#include "scenes/kit_builders.hpp"
#include "scenes/kit_parts.hpp"
#include "scenes/scene_parts.hpp"
#include "scenes/themed_ui.hpp"

namespace scenes::kit {

namespace {

using hm::ui::Place;
namespace ui = hm::ui;

// A reference, so each builder below reads the one shared theme and no copy of it is made here.
const art::Theme& kTheme = art::kKitTheme;

/// A press that plays the kit's click first.
std::function<void()> clicked(std::function<void()> then)
{
    // `then` is moved into the closure, so the returned function owns it and can outlive the
    // caller's temporary. It is run without a check: an empty std::function passed in would throw
    // std::bad_function_call when the button is pressed.
    return [then = std::move(then)] {
        SoundManager::playClickIfPresent();
        then();
    };
}

/// A reward slot's face: the number's band along the top and the amount's along the bottom,
/// darker than the middle, where a soft glow stands behind the reward.
std::shared_ptr<hm::Texture> slot_face()
{
    const hm::Color band = hm::Color::rgb8(12, 26, 14);
    const hm::Color field = hm::Color::rgb8(30, 60, 32);
    const hm::Color glow = hm::Color::rgb8(56, 92, 46);
    // 40 by 48 has the same shape as the reward box's 200 by 240 slots (5:6), so the picture is
    // not stretched there. The colours are captured by value, so the painting function depends on
    // nothing local.
    auto face = hm::Texture::make(40, 48, [=](int x, int y) {
        // The half added to y samples the pixel's middle: v runs from 0.5/48, about 0.01, to
        // 47.5/48, about 0.99, and never touches 0 or 1.
        const float v = (static_cast<float>(y) + 0.5f) / 48.0f;
        // With 48 rows this gives the flat band to rows 0 to 9 and 37 to 47. Row 10 (v = 0.219) is
        // the first of the field and row 36 (v = 0.760) the last.
        if (v < 0.2f || v > 0.78f) {
            return band;
        }
        const float dx = (static_cast<float>(x) + 0.5f) / 40.0f - 0.5f;
        // The factor 1.2 is 48/40, the face's height over its width. It puts dy in the same units
        // as dx, so the glow comes out round instead of oval. Its centre, 0.48, lies just off the
        // middle of the face.
        const float dy = (v - 0.48f) * 1.2f;
        // The strength t is 1 at the centre and falls in a straight line to 0 at a distance of
        // 1/2.4, about 0.42 of the width or 17 pixels. The clamp matters past that: at a side
        // edge, 0.49 away, the sum is about -0.17, which would push the blend below the field
        // colour.
        const float t = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy) * 2.4f, 0.0f, 1.0f);
        return hm::Color(field.r + (glow.r - field.r) * t, field.g + (glow.g - field.g) * t,
                         field.b + (glow.b - field.b) * t, 1.0f);
    });
    face->name = "slot-face";
    return face;
}

/// A framed tile of the reward box: the theme's gold rim round `face`, rounded corners and a
/// soft shadow; the rim is the tile's last child, drawn over its content's edge.
void frame_tile(hm::GameObject& tile)
{
    // The tile must already carry an hm::Image, as the pointer is used unchecked; the panels
    // passed in are made with a colour and given their picture first. Call this once the tile's
    // content is in place, since a child added afterwards would come after the rim.
    auto* face = tile.get<hm::Image>();
    face->corner_radius = kTheme.button_radius;
    face->shadow = kTheme.button_shadow;
    hm::Image& rim = ui::image(tile, "Frame", ui::fill(), kTheme.accent.with_alpha(0.9f));
    rim.corner_radius = kTheme.button_radius;
    rim.outline = 5.0f;
    // The rim spans the whole tile, so it is kept out of pointer hits that belong to what lies
    // under it.
    rim.raycast_target = false;
}

struct RewardBoxParts {
    RewardBox* box = nullptr;
};

// Builds the reward box dialog, hands the RewardBox component plain pointers to the widgets it
// drives, and leaves the dialog hidden. The component finds several widgets by child position, so
// the order of creation below is part of the wiring. The caller still has to set kitMenuCoinsText.
RewardBox& reward_box(hm::Scene& scene, hm::GameObject& canvas, hm::GameObject& main_panel)
{
    const KitData& tables = data();
    hm::GameObject* root = &dialog(
        kTheme, canvas,
        {"RewardBox", "REWARD BOX", {1500, 860}, hm::ModalLayer::Pause, {}, {{1000, 1080}}});
    hm::GameObject& card = card_of(*root);
    auto& box = root->add<RewardBox>();
    box.rewardBoxUICanvas = root;
    box.mainMenuUIPanel = &main_panel;
    // The back key leaves the box the way its CLOSE does, bringing the menu back.
    root->get<hm::Modal>()->on_back = [&box] {
        // `box` is a reference to the component, so this handler acts on the live RewardBox and
        // not on a copy.
        SoundManager::playClickIfPresent();
        box.CloseUI();
    };
    box.waitTimeToActivateRewards = tables.box_wait_minutes;
    // One coin and one gem picture are made here and shared by the rewards of that kind.
    const auto coin = art::reward_coin(96);
    const auto gem = art::reward_gem(96);
    // Stops at the shorter of the two lists, so neither is read past its end.
    for (size_t i = 0; i < box.userRewards.size() && i < tables.box_rewards.size(); ++i) {
        const BoxReward& r = tables.box_rewards[i];
        box.userRewards[i] = {r.gems ? UserRewardType::Gems : UserRewardType::Coins,
                              r.gems ? gem : coin, r.amount};
    }

    // The six slots in a row; on a phone upright, three over three.
    const Place row{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 60}, {1380, 260}};
    // Three tiles 200 wide at a step of 230 span 660 of the 720, and two rows of 240 at +130 and
    // -130 span 500 of the 520.
    const Place grid = ui::center(0, 110, 720, 520);
    // Slots and check marks are two panels with the same place in both layouts, so Check i lies
    // exactly over Slot i. A change to the place of one has to be made to the other.
    hm::GameObject& slots = hm::ui::panel(card, "Rewards", row);
    hm::GameObject& checks = hm::ui::panel(card, "CheckMarks", row);
    narrow_in(card, slots, grid);
    narrow_in(card, checks, grid);
    const auto face = slot_face();
    for (int i = 0; i < RewardBox::TOTAL_REWARDS; ++i) {
        // Wide, the centres run from -575 to 575 in steps of 230, leaving 30 between tiles 200
        // wide. Narrow, i % 3 picks the column and i < 3 the row: slot 4 lands at x = 0, y = -130,
        // the middle of the lower row.
        const Place wide = ui::center(-575.0f + 230.0f * static_cast<float>(i), 0, 200, 240);
        const Place narrow = ui::center(-230.0f + 230.0f * static_cast<float>(i % 3),
                                        i < 3 ? 130.0f : -130.0f, 200, 240);
        // Children 0..2 are the number, the reward's picture and its amount, which the box
        // fills in.
        hm::GameObject& slot =
            hm::ui::panel(slots, fmt::format("Slot{}", i), wide, hm::Color::white());
        slot.get<hm::Image>()->sprite = face;
        // The limit 1380 is the width of the row that holds the slots. The grid place is only 720
        // wide, so the slots change layout along with their panel.
        hm::narrow_place(slot, narrow, 1380.0f);
        label(kTheme, slot, "Label", fmt::format("#{}", i + 1), Type::Caption,
              ui::top(0, -6, 180, 42), hm::TextAnchor::MiddleCenter, kTheme.title)
            .style = hm::FontStyle::Bold;
        // The picture keeps its own proportions inside the 116 square.
        ui::image(slot, "Icon", ui::center(0, 8, 116, 116)).preserve_aspect = true;
        label(kTheme, slot, "Amount", "", Type::Body, ui::bottom(0, 6, 180, 50),
              hm::TextAnchor::MiddleCenter, kTheme.accent)
            .style = hm::FontStyle::Bold;
        // Framed after the number, the picture and the amount, so the rim becomes child 3 and the
        // three positions the box relies on stay 0, 1 and 2.
        frame_tile(slot);
        // A claimed slot: the same tile in green, ticked.
        hm::GameObject& mark =
            hm::ui::panel(checks, fmt::format("Check{}", i), wide, hm::Color::rgb8(36, 104, 52));
        // The same two places and the same limit as the slot beneath, so the mark stays over it
        // when the layout changes.
        hm::narrow_place(mark, narrow, 1380.0f);
        ui::icon(mark, "Icon", hm::Icon::Check, 110, ui::center(0, 24, 140, 140),
                 hm::Color::white());
        label(kTheme, mark, "Tick", "CLAIMED", Type::Caption, ui::bottom(0, 14, 190, 44)).style =
            hm::FontStyle::Bold;
        frame_tile(mark);
        // Hidden at the start, so the slot underneath shows its reward.
        mark.set_active(false);
    }
    // Created before the fill at the same place, so the fill is drawn over this track. Both get
    // the same narrow place further down and have to move together.
    hm::GameObject& bar_back =
        ui::image(card, "BarBack", ui::center(0, -140, 1200, 34), kTheme.secondary).go();
    // Starts empty, at 0. The box keeps the pointer and moves the fill from there.
    box.progressBarFill =
        &ui::fill_bar(card, "ProgressBar", ui::center(0, -140, 1200, 34), kTheme.accent, 0.0f);
    narrow_in(card, bar_back, ui::center(0, -210, 860, 34));
    narrow_in(card, box.progressBarFill->go(), ui::center(0, -210, 860, 34));
    box.watchedAdsText =
        &label(kTheme, card, "Watched", "0/6", Type::Body, ui::center(0, -200, 400, 60));
    narrow_in(card, box.watchedAdsText->go(), ui::center(0, -265, 400, 60));
    // CLOSE goes through clicked(), as the back key plays the click itself, so both ways out sound
    // alike. WATCH AD is handed to the box directly, with no click added here.
    const ButtonRow rows[] = {
        {"WatchAd",
         "WATCH AD",
         ui::bottom(-200, 40, 460, 110),
         call(box, &RewardBox::WatchAdButtonClick),
         {.role = Role::Info}},
        {"Close",
         "CLOSE",
         ui::bottom(260, 40, 360, 110),
         clicked(call(box, &RewardBox::CloseUI)),
         {.role = Role::Secondary}},
    };
    // buttons() gives its results in the order of the rows, so [0] is WATCH AD. Putting another
    // row before it would hand the box the wrong button and hang the badge on it.
    hm::GameObject& watch = *buttons(kTheme, card, rows)[0];
    box.watchAdButton = watch.get<hm::Button>();
    // The count of rewards left, on a round badge like the sound switch's: a red disc with a
    // white rim and a soft shadow, standing out over the button's corner.
    constexpr float kBadge = 76.0f;
    hm::GameObject& badge =
        ui::panel(watch, "Badge", ui::top_right(24, 24, kBadge, kBadge), kTheme.danger);
    auto* disc_face = badge.get<hm::Image>();
    // Half the side as the corner radius, 38 of 76, turns the square panel into a disc. The rim
    // below uses the same radius to follow its edge.
    disc_face->corner_radius = kBadge * 0.5f;
    disc_face->shadow = kTheme.button_shadow;
    box.remainingAdsBadge = &badge;
    // The badge's child 0 and the button's child 0 are the texts the box writes.
    label(kTheme, badge, "Count", "6", Type::Body, ui::fill()).style = hm::FontStyle::Bold;
    // Added after the count, which has to stay the badge's child 0 for the box to write to.
    hm::Image& rim = ui::image(badge, "Rim", ui::fill(), hm::Color::white());
    rim.corner_radius = kBadge * 0.5f;
    rim.outline = 5.0f;
    rim.raycast_target = false;
    hm::GameObject& none =
        ui::panel(card, "NoMoreRewards", ui::center(0, -260, 1100, 70), hm::Color(0, 0, 0, 0.5f));
    narrow_in(card, none, ui::center(0, -330, 940, 70));
    label(kTheme, none, "Text", "All rewards collected - come back later!", Type::Body, ui::fill());
    // Hidden until it is needed; the box gets the panel through noMoreRewardsPanel.
    none.set_active(false);
    box.noMoreRewardsPanel = &none;
    // The box receives the two parents and not the single tiles, so Slot i and Check i are matched
    // by their position under them. Another child among the slots or the marks would shift that
    // match.
    box.rewardsParent = &slots;
    box.rewardsCheckMarksParent = &checks;
    // Both effects are created in the scene and not under the dialog, so hiding the dialog does
    // not switch them off with it. With play_on_enable off they stay quiet when the scene starts,
    // until something plays them.
    auto& coin_fx = scene.create("CoinsFx").add<hm::ParticleSystem>();
    coin_fx.preset = hm::ParticlePreset::Coins;
    coin_fx.play_on_enable = false;
    auto& gem_fx = scene.create("GemsFx").add<hm::ParticleSystem>();
    gem_fx.preset = hm::ParticlePreset::Gems;
    gem_fx.play_on_enable = false;
    box.coinsRewardFx = &coin_fx;
    box.gemssRewardFx = &gem_fx;
    // Hidden last, once all the widgets and pointers are in place.
    root->set_active(false);
    return box;
}

// Builds the daily and the timed dialog, both hidden, and returns their roots through the two
// references. One component type, RewardClaimScreen, serves both: the daily dialog fills its daily
// text and button, the timed one its lists of texts and buttons, and each has its own message
// line.
void claim_screens(hm::GameObject& canvas, hm::GameObject*& daily_out, hm::GameObject*& timed_out)
{
    const KitData& tables = data();
    hm::GameObject& daily_root = dialog(
        kTheme, canvas,
        {"DailyRewards", "DAILY REWARD", {1200, 760}, hm::ModalLayer::Pause, {}, {{1000, 860}}});
    close_on_back(daily_root, &SoundManager::playClickIfPresent);
    hm::GameObject& daily = card_of(daily_root);
    auto& daily_screen = daily_root.add<RewardClaimScreen>();
    // The week in a row; on a phone upright, four over three.
    const auto face = slot_face();
    for (size_t i = 0; i < tables.daily.size(); ++i) {
        // Steps of 160 from -480 put day 1 at -480, day 4 at 0 and day 7 at 480, with 20 between
        // tiles 140 wide.
        const float x = -480.0f + 160.0f * static_cast<float>(i);
        hm::GameObject& day = ui::panel(daily, fmt::format("Day{}", i + 1),
                                        ui::center(x, 100, 140, 180), hm::Color::white());
        day.get<hm::Image>()->sprite = face;
        const bool first_row = i < 4;
        // The subtraction is made only when i is 4 or more, so the unsigned index cannot wrap
        // below zero. Day 6 (i = 5) gets k = 1 and lands at x = 0 in the second row, centred under
        // the four.
        const float k = static_cast<float>(first_row ? i : i - 4);
        narrow_in(daily, day,
                  ui::center(first_row ? -345.0f + 230.0f * k : -230.0f + 230.0f * k,
                             first_row ? 170.0f : -10.0f, 200, 160));
        label(kTheme, day, "Day", fmt::format("DAY {}", i + 1), Type::Caption,
              ui::top(0, -2, 130, 36), hm::TextAnchor::MiddleCenter, kTheme.title)
            .style = hm::FontStyle::Bold;
        // Only the amount is written on the tile; the entry's unit is not shown here.
        label(kTheme, day, "Amount", std::to_string(tables.daily[i].amount), Type::Body,
              ui::center(0, -10, 130, 60), hm::TextAnchor::MiddleCenter, kTheme.accent)
            .style = hm::FontStyle::Bold;
        frame_tile(day);
    }
    // The state and message lines start empty; the claim screen writes them through these
    // pointers.
    daily_screen.dailyStateText =
        &label(kTheme, daily, "State", "", Type::Body, ui::center(0, -60, 1100, 60));
    narrow_in(daily, daily_screen.dailyStateText->go(), ui::center(0, -150, 920, 60));
    daily_screen.messageText =
        &label(kTheme, daily, "Message", "", Type::Caption, ui::center(0, -130, 1100, 60),
               hm::TextAnchor::MiddleCenter, kTheme.accent);
    narrow_in(daily, daily_screen.messageText->go(), ui::center(0, -220, 920, 60));
    // CLOSE captures daily_root by reference, and daily_root is itself a reference, so the handler
    // reaches the game object and stays good after this function returns.
    const ButtonRow daily_rows[] = {
        {"Claim", "CLAIM", ui::bottom(-200, 40, 360, 110),
         clicked(call(daily_screen, &RewardClaimScreen::ClaimDaily))},
        {"Close",
         "CLOSE",
         ui::bottom(200, 40, 360, 110),
         clicked([&daily_root] { daily_root.set_active(false); }),
         {.role = Role::Secondary}},
    };
    // CLAIM has to remain the first row, as [0] is what the claim screen takes for its daily
    // button.
    daily_screen.dailyButton = buttons(kTheme, daily, daily_rows)[0]->get<hm::Button>();
    daily_root.set_active(false);

    hm::GameObject& timed_root = dialog(
        kTheme, canvas,
        {"TimedRewards", "TIMED REWARDS", {1200, 760}, hm::ModalLayer::Pause, {}, {{1000, 760}}});
    close_on_back(timed_root, &SoundManager::playClickIfPresent);
    hm::GameObject& timed = card_of(timed_root);
    auto& timed_screen = timed_root.add<RewardClaimScreen>();
    for (size_t i = 0; i < tables.timed.size(); ++i) {
        // Rows start at 160 and go down by 130: 160, 30, -100. Text and button of one reward share
        // the same y in both layouts.
        const float y = 160.0f - 130.0f * static_cast<float>(i);
        hm::Text& state = label(kTheme, timed, fmt::format("State{}", i), "", Type::Body,
                                ui::center(-180, y, 700, 80), hm::TextAnchor::MiddleLeft);
        // Wide, the text ends at x = 170 and the button starts at 220. On the narrower card the
        // text still ends at 170 and the button starts at 190, so the two do not overlap in either
        // layout.
        narrow_in(timed, state.go(), ui::center(-140, y, 620, 80));
        // Texts and buttons are appended once for each table entry, in table order, so position i
        // in both lists and ClaimTimed(i) mean the same reward.
        timed_screen.timedStateTexts.push_back(&state);
        // A copy for the press handler: it runs long after the loop, so it must not refer to the
        // loop's own counter.
        const int index = static_cast<int>(i);
        hm::GameObject& b =
            button(kTheme, timed,
                   {fmt::format("Claim{}", i), "CLAIM", ui::center(360, y, 280, 100),
                    clicked([&timed_screen, index] { timed_screen.ClaimTimed(index); })});
        narrow_in(timed, b, ui::center(320, y, 260, 100));
        timed_screen.timedButtons.push_back(b.get<hm::Button>());
    }
    timed_screen.messageText =
        &label(kTheme, timed, "Message", "", Type::Caption, ui::center(0, -220, 1100, 60),
               hm::TextAnchor::MiddleCenter, kTheme.accent);
    narrow_in(timed, timed_screen.messageText->go(), ui::center(0, -220, 920, 60));
    button(kTheme, timed,
           {"Close",
            "CLOSE",
            ui::bottom(0, 40, 360, 110),
            clicked([&timed_root] { timed_root.set_active(false); }),
            {.role = Role::Secondary}});
    timed_root.set_active(false);
    // The caller's pointers are set only here, so they can be used once this function has returned
    // and not before.
    daily_out = &daily_root;
    timed_out = &timed_root;
}

} // namespace

// Builds the whole menu scene. The order matters: the menu component comes first because the
// buttons call it, and the reward box and claim dialogs come before the shop's rows and the menu's
// rows, whose handlers hold on to them.
void build_menu(hm::Scene& scene)
{
    auto& camera = scene.create("Camera").add<hm::Camera>();
    camera.background = art::palette::kDusk;
    hm::GameObject& canvas = screen_canvas(scene, "Canvas");
    hm::GameObject& main_panel = ui::panel(canvas, "MainMenu", ui::fill());
    main_panel.add<SafeAera>();
    // At a width of 1080 the three links along the bottom still fit: 40 + 300 on each side leaves
    // 400 in the middle for the third, 300 wide.
    main_panel.add<hm::MinWidth>().width = 1080.0f;
    auto& menu = main_panel.add<MainMenu_Manager>();
    const frontend::LinkSettings& links = frontend::Links();
    menu.privacyLink = links.privacy;
    menu.moreAppsLink = links.more;
    menu.rateUsLink = links.rating;

    hm::Text& title =
        label(kTheme, main_panel, "Title", "HARROWMERE LEVEL KIT", Type::Title,
              ui::top(0, -60, 1600, 130), hm::TextAnchor::MiddleCenter, kTheme.accent);
    title.style = hm::FontStyle::Bold;
    // A phone upright is a little narrower than the name: it takes the width, a size smaller.
    title.best_fit = true;
    // One line only: best_fit may shrink the name, but not below the heading size set as its
    // minimum.
    title.wrap = false;
    title.min_size = kTheme.type.heading;
    hm::narrow_place(title.go(), ui::top(0, -60, 1000, 130), 1400.0f);
    // The same text is given to the reward box further down, so both write to the one coin
    // display.
    menu.UserCoinsText = &kit_coin_box(kTheme, main_panel, ui::top_right(-40, -170, 420, 90));

    // The menu's own presses play the click through the menu (the others through clicked()).
    auto with_click = [&menu](void (MainMenu_Manager::*fn)()) {
        // Both methods go to call() with the click first. Only methods without arguments fit this
        // pointer type, which is why the presses that show or hide the settings, and so pass a
        // bool, are written as lambdas that play the click themselves.
        return call(menu, &MainMenu_Manager::PlayButtonClickSound, fn);
    };
    button(kTheme, main_panel,
           {"Play",
            "PLAY",
            ui::center(0, 120, 520, 140),
            with_click(&MainMenu_Manager::Play),
            {.type = Type::Heading, .icon = hm::Icon::Play}});

    // Settings dialog with the sound switch.
    hm::GameObject& settings_root = dialog(kTheme, canvas, {"Settings", "SETTINGS", {900, 600}});
    close_on_back(settings_root, &SoundManager::playClickIfPresent);
    hm::GameObject& settings = card_of(settings_root);
    label(kTheme, settings, "SoundLabel", "SOUND", Type::Body, ui::center(-150, 40, 300, 80));
    // The switch has no caption, since its picture tells the state. It must stay the first row, as
    // its image is taken from [0] below.
    const ButtonRow settings_rows[] = {
        {"SoundToggle",
         "",
         ui::center(150, 40, 140, 140),
         with_click(&MainMenu_Manager::SoundToggle),
         {.role = Role::Plain}},
        {"Close",
         "CLOSE",
         ui::bottom(0, 40, 360, 110),
         [&menu] {
             menu.PlayButtonClickSound();
             menu.settingsDialougStatus(false);
         },
         {.role = Role::Secondary}},
    };
    hm::GameObject& sound = *buttons(kTheme, settings, settings_rows)[0];
    menu.soundButton = sound.get<hm::Image>();
    menu.soundButton->corner_radius = 70.0f; // round, like the badges it shows
    // The switch's two pictures: the sound on and off pictograms on a green and a red badge.
    menu.soundOn =
        art::icon_badge(hm::Icon::SoundOn, 128, hm::Color::rgb8(62, 150, 62), hm::Color::white());
    menu.SoundOff =
        art::icon_badge(hm::Icon::SoundOff, 128, hm::Color::rgb8(190, 64, 52), hm::Color::white());
    // Named, so the switch's state reads from the picture it shows.
    menu.soundOn->name = "sound-on";
    menu.SoundOff->name = "sound-off";
    menu.soundButton->sprite = menu.soundOn;
    settings_root.set_active(false);
    menu.settingsDialoug = &settings_root;

    // The shop: the ways to more coins and gems.
    hm::GameObject& shop_root = dialog(
        kTheme, canvas, {"Shop", "SHOP", {1100, 700}, hm::ModalLayer::Pause, {}, {{1000, 700}}});
    close_on_back(shop_root, &SoundManager::playClickIfPresent);
    // The card stays without buttons for now: they open the reward box and the claim dialogs,
    // which are built next.
    hm::GameObject& shop = card_of(shop_root);
    shop_root.set_active(false);
    menu.Shop = &shop_root;

    RewardBox& box = reward_box(scene, canvas, main_panel);
    box.kitMenuCoinsText = menu.UserCoinsText;
    hm::GameObject* daily = nullptr;
    hm::GameObject* timed = nullptr;
    // Has to run before the handlers below are made. They copy `daily` and `timed` by value, so a
    // handler made earlier would keep the null pointer.
    claim_screens(canvas, daily, timed);
    // Each way out of the shop closes it first.
    auto from_shop = [&shop_root](std::function<void()> open) {
        // The wrapped handler runs in a fixed order: click, hide the shop, then open the next
        // dialog, so the shop is gone before another one shows.
        return clicked([&shop_root, open = std::move(open)] {
            shop_root.set_active(false);
            open();
        });
    };
    const ButtonStyle info = {.role = Role::Info};
    // CLOSE passes an empty action to from_shop(), so the click and the hiding are all that is
    // left of it.
    const ButtonRow shop_rows[] = {
        {"RewardBox", "REWARD BOX", ui::center(0, 130, 600, 110),
         from_shop(call(box, &RewardBox::OpenUI)), info},
        {"Daily", "DAILY REWARD", ui::center(0, 0, 600, 110),
         from_shop([daily] { daily->set_active(true); }), info},
        {"Timed", "TIMED REWARDS", ui::center(0, -130, 600, 110),
         from_shop([timed] { timed->set_active(true); }), info},
        {"Close",
         "CLOSE",
         ui::bottom(0, 30, 360, 100),
         from_shop([] {}),
         {.role = Role::Secondary}},
    };
    buttons(kTheme, shop, shop_rows);

    // Two rows of ways on under PLAY, each centred, and the three links along the bottom.
    const float row = -90.0f;
    const ButtonStyle link = {.role = Role::Secondary, .type = Type::Caption};
    // The position of a row here is its key in the narrow table below: 0 to 3 are the upper row, 4
    // to 6 are TIMED, QUIT and FARM, and 7 to 9 the links. Adding or moving a row means updating
    // that table. Wide, the upper row steps by 370 with 30 between buttons and spans 1450.
    const ButtonRow menu_rows[] = {
        {"Shop", "SHOP", ui::center(-555, row, 340, 110), with_click(&MainMenu_Manager::GotoShop),
         info},
        {"Settings", "SETTINGS", ui::center(-185, row, 340, 110),
         [&menu] {
             menu.PlayButtonClickSound();
             menu.settingsDialougStatus(true);
         },
         info},
        {"RewardBoxBtn", "REWARD BOX", ui::center(185, row, 340, 110),
         clicked(call(box, &RewardBox::OpenUI)), info},
        {"DailyBtn", "DAILY", ui::center(555, row, 340, 110),
         clicked([daily] { daily->set_active(true); }), info},
        {"TimedBtn", "TIMED", ui::center(0, row - 140, 340, 110),
         clicked([timed] { timed->set_active(true); }), info},
        {"Quit",
         "QUIT",
         ui::center(370, row - 140, 340, 110),
         with_click(&MainMenu_Manager::Exitbtn),
         {.role = Role::Danger}},
        {"Farm",
         "FARM",
         ui::center(-370, row - 140, 340, 110),
         with_click(&MainMenu_Manager::BackToFarm),
         {.role = Role::Secondary, .icon = hm::Icon::Back}},
        {"Privacy", "PRIVACY", ui::bottom_left(40, 40, 300, 90),
         call(menu, &MainMenu_Manager::OpenPrivacyLink), link},
        {"MoreApps", "MORE GAMES", ui::bottom(0, 40, 300, 90),
         call(menu, &MainMenu_Manager::OpenMoreapps), link},
        {"RateUs", "RATE US", ui::bottom_right(-40, 40, 300, 90),
         call(menu, &MainMenu_Manager::rateUsApp), link},
    };
    const auto ways = buttons(kTheme, main_panel, menu_rows);
    // A menu narrower than the row of four (a phone upright) shows the ways two a row.
    const std::pair<size_t, ui::Place> narrow[] = {
        {0, ui::center(-185, row, 340, 110)},       {1, ui::center(185, row, 340, 110)},
        {2, ui::center(-185, row - 140, 340, 110)}, {3, ui::center(185, row - 140, 340, 110)},
        {6, ui::center(-185, row - 280, 340, 110)}, {4, ui::center(185, row - 280, 340, 110)},
        {5, ui::center(0, row - 420, 340, 110)},
    };
    // The listed ways form pairs at y = -90, -230 and -370: SHOP and SETTINGS, REWARD BOX and
    // DAILY, FARM and TIMED, with QUIT alone at -510. The links, 7 to 9, are not listed and keep
    // their places along the bottom.
    for (const auto& [i, place] : narrow) {
        // The same limit as the title's, so both change layout together.
        hm::narrow_place(*ways[i], place, 1400.0f);
    }

    loading_panel_for(menu, kTheme, canvas, "LOADING LEVELS");

    // The claim hooks: daily rewards into the kit ledger, timed ones into their own total.
    scene.create("DailyRewards").add<IntegrationDailyRewards>();
    scene.create("TimedRewards").add<IntegrationTimedRewards>();
}

} // namespace scenes::kit
