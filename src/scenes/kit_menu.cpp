// The kit menu (build index 1): coins, play, settings with the sound switch, the shop, quit,
// the three outside links, the reward box and the claim screens of the timed rewards.

#include <fmt/format.h>

#include "audio/SafeAera.hpp"
#include "kit/IntegrationDailyRewards.hpp"
#include "kit/MainMenu_Manager.hpp"
#include "kit/RewardClaimScreen.hpp"
#include "platform/anim/particle_system.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/texture.hpp"
#include "rewards/IntegrationTimedRewards.hpp"
#include "rewards/RewardBox.hpp"
#include "scenes/kit_builders.hpp"
#include "scenes/kit_parts.hpp"
#include "scenes/scene_parts.hpp"
#include "scenes/themed_ui.hpp"

namespace scenes::kit {

namespace {

using hm::ui::Place;

std::shared_ptr<hm::Texture> disc(hm::Color inner, hm::Color outer)
{
    return hm::Texture::make(32, 32, [=](int x, int y) {
        const float dx = (static_cast<float>(x) - 15.5f) / 16.0f;
        const float dy = (static_cast<float>(y) - 15.5f) / 16.0f;
        const float r = dx * dx + dy * dy;
        if (r > 1.0f) {
            return hm::Color::clear();
        }
        return r < 0.55f ? inner : outer;
    });
}

struct RewardBoxParts {
    RewardBox* box = nullptr;
};

RewardBox& reward_box(hm::Scene& scene, hm::GameObject& canvas, hm::GameObject& main_panel)
{
    const KitData& tables = data();
    hm::GameObject* root = nullptr;
    hm::GameObject& card = dialog(canvas, "RewardBox", "REWARD BOX", 1500, 860, &root);
    auto& box = root->add<RewardBox>();
    box.rewardBoxUICanvas = root;
    box.mainMenuUIPanel = &main_panel;
    // The back key leaves the box the way its CLOSE does, bringing the menu back.
    root->get<hm::Modal>()->on_back = [&box] {
        click();
        box.CloseUI();
    };
    box.waitTimeToActivateRewards = tables.box_wait_minutes;
    const auto coin = disc(kGold, hm::Color::rgb8(200, 140, 20));
    const auto gem = disc(hm::Color::rgb8(120, 220, 255), hm::Color::rgb8(40, 120, 200));
    for (size_t i = 0; i < box.userRewards.size() && i < tables.box_rewards.size(); ++i) {
        const BoxReward& r = tables.box_rewards[i];
        box.userRewards[i] = {r.gems ? UserRewardType::Gems : UserRewardType::Coins,
                              r.gems ? gem : coin, r.amount};
    }

    hm::GameObject& slots = hm::ui::panel(
        card, "Rewards", Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 60}, {1380, 260}});
    hm::GameObject& checks = hm::ui::panel(
        card, "CheckMarks", Place{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 60}, {1380, 260}});
    for (int i = 0; i < RewardBox::TOTAL_REWARDS; ++i) {
        const float x = -575.0f + 230.0f * static_cast<float>(i);
        hm::GameObject& slot =
            hm::ui::panel(slots, fmt::format("Slot{}", i), hm::ui::center(x, 0, 200, 240),
                          hm::Color(1, 1, 1, 0.12f));
        hm::ui::text(slot, "Label", fmt::format("#{}", i + 1), 30.0f, hm::ui::top(0, -10, 180, 40));
        hm::ui::image(slot, "Icon", hm::ui::center(0, 10, 110, 110));
        hm::ui::text(slot, "Amount", "", 40.0f, hm::ui::bottom(0, 15, 180, 50),
                     hm::TextAnchor::MiddleCenter, kGold);
        hm::GameObject& mark =
            hm::ui::panel(checks, fmt::format("Check{}", i), hm::ui::center(x, 0, 200, 240),
                          hm::Color(0.2f, 0.6f, 0.25f, 0.9f));
        hm::ui::text(mark, "Tick", "CLAIMED", 34.0f, hm::ui::fill());
        mark.set_active(false);
    }
    hm::ui::image(card, "BarBack", hm::ui::center(0, -140, 1200, 34), kGrey);
    box.progressBarFill =
        &hm::ui::fill_bar(card, "ProgressBar", hm::ui::center(0, -140, 1200, 34), kGold, 0.0f);
    box.watchedAdsText =
        &hm::ui::text(card, "Watched", "0/6", 40.0f, hm::ui::center(0, -200, 400, 60));
    hm::GameObject& watch = kit_button(
        card, "WatchAd", "WATCH AD", hm::ui::bottom(-200, 40, 460, 110),
        [&box] { box.WatchAdButtonClick(); }, kBlue);
    box.watchAdButton = watch.get<hm::Button>();
    hm::GameObject& badge = hm::ui::panel(watch, "Badge", hm::ui::top_right(20, 20, 70, 70), kRed);
    box.remainingAdsBadge = &badge;
    // The badge's child 0 and the button's child 0 are the texts the box writes.
    hm::ui::text(badge, "Count", "6", 36.0f, hm::ui::fill());
    kit_button(
        card, "Close", "CLOSE", hm::ui::bottom(260, 40, 360, 110),
        [&box] {
            click();
            box.CloseUI();
        },
        kGrey);
    hm::GameObject& none = hm::ui::panel(card, "NoMoreRewards", hm::ui::center(0, -260, 1100, 70),
                                         hm::Color(0, 0, 0, 0.5f));
    hm::ui::text(none, "Text", "All rewards collected - come back later!", 36.0f, hm::ui::fill());
    none.set_active(false);
    box.noMoreRewardsPanel = &none;
    box.rewardsParent = &slots;
    box.rewardsCheckMarksParent = &checks;
    auto& coin_fx = scene.create("CoinsFx").add<hm::ParticleSystem>();
    coin_fx.preset = hm::ParticlePreset::Coins;
    coin_fx.play_on_enable = false;
    auto& gem_fx = scene.create("GemsFx").add<hm::ParticleSystem>();
    gem_fx.preset = hm::ParticlePreset::Gems;
    gem_fx.play_on_enable = false;
    box.coinsRewardFx = &coin_fx;
    box.gemssRewardFx = &gem_fx;
    root->set_active(false);
    return box;
}

void claim_screens(hm::GameObject& canvas, hm::GameObject*& daily_out, hm::GameObject*& timed_out)
{
    const KitData& tables = data();
    hm::GameObject* daily_root = nullptr;
    hm::GameObject& daily = dialog(canvas, "DailyRewards", "DAILY REWARD", 1200, 760, &daily_root);
    auto& daily_screen = daily_root->add<RewardClaimScreen>();
    for (size_t i = 0; i < tables.daily.size(); ++i) {
        const float x = -480.0f + 160.0f * static_cast<float>(i);
        hm::GameObject& day =
            hm::ui::panel(daily, fmt::format("Day{}", i + 1), hm::ui::center(x, 100, 140, 180),
                          hm::Color(1, 1, 1, 0.12f));
        hm::ui::text(day, "Day", fmt::format("DAY {}", i + 1), 28.0f, hm::ui::top(0, -10, 130, 40));
        hm::ui::text(day, "Amount", std::to_string(tables.daily[i].amount), 40.0f,
                     hm::ui::center(0, -10, 130, 60), hm::TextAnchor::MiddleCenter, kGold);
    }
    daily_screen.dailyStateText =
        &hm::ui::text(daily, "State", "", 38.0f, hm::ui::center(0, -60, 1100, 60));
    daily_screen.messageText =
        &hm::ui::text(daily, "Message", "", 30.0f, hm::ui::center(0, -130, 1100, 60),
                      hm::TextAnchor::MiddleCenter, kGold);
    hm::GameObject& claim =
        kit_button(daily, "Claim", "CLAIM", hm::ui::bottom(-200, 40, 360, 110), [&daily_screen] {
            click();
            daily_screen.ClaimDaily();
        });
    daily_screen.dailyButton = claim.get<hm::Button>();
    kit_button(
        daily, "Close", "CLOSE", hm::ui::bottom(200, 40, 360, 110),
        [daily_root] {
            click();
            daily_root->set_active(false);
        },
        kGrey);
    daily_root->set_active(false);

    hm::GameObject* timed_root = nullptr;
    hm::GameObject& timed = dialog(canvas, "TimedRewards", "TIMED REWARDS", 1200, 760, &timed_root);
    auto& timed_screen = timed_root->add<RewardClaimScreen>();
    for (size_t i = 0; i < tables.timed.size(); ++i) {
        const float y = 160.0f - 130.0f * static_cast<float>(i);
        timed_screen.timedStateTexts.push_back(
            &hm::ui::text(timed, fmt::format("State{}", i), "", 38.0f,
                          hm::ui::center(-180, y, 700, 80), hm::TextAnchor::MiddleLeft));
        const int index = static_cast<int>(i);
        hm::GameObject& b = kit_button(timed, fmt::format("Claim{}", i), "CLAIM",
                                       hm::ui::center(360, y, 280, 100), [&timed_screen, index] {
                                           click();
                                           timed_screen.ClaimTimed(index);
                                       });
        timed_screen.timedButtons.push_back(b.get<hm::Button>());
    }
    timed_screen.messageText =
        &hm::ui::text(timed, "Message", "", 30.0f, hm::ui::center(0, -220, 1100, 60),
                      hm::TextAnchor::MiddleCenter, kGold);
    kit_button(
        timed, "Close", "CLOSE", hm::ui::bottom(0, 40, 360, 110),
        [timed_root] {
            click();
            timed_root->set_active(false);
        },
        kGrey);
    timed_root->set_active(false);
    daily_out = daily_root;
    timed_out = timed_root;
}

} // namespace

void build_menu(hm::Scene& scene)
{
    auto& camera = scene.create("Camera").add<hm::Camera>();
    camera.background = hm::Color(0.13f, 0.2f, 0.32f, 1.0f); // the kit's evening blue
    hm::GameObject& canvas = scenes::screen_canvas(scene, "Canvas");
    hm::GameObject& main_panel = hm::ui::panel(canvas, "MainMenu", hm::ui::fill());
    main_panel.add<SafeAera>();
    auto& menu = main_panel.add<MainMenu_Manager>();

    hm::ui::text(main_panel, "Title", "HARROWMERE LEVEL KIT", 96.0f, hm::ui::top(0, -60, 1600, 130),
                 hm::TextAnchor::MiddleCenter, kGold)
        .style = hm::FontStyle::Bold;
    hm::GameObject& coins = hm::ui::panel(
        main_panel, "Coins", hm::ui::top_right(-40, -170, 420, 90), hm::Color(0, 0, 0, 0.45f));
    coins.get<hm::Image>()->corner_radius = 45.0f;
    hm::ui::icon(coins, "Icon", hm::Icon::Coin, 64, hm::ui::left(45, 0, 70, 70), kGold);
    menu.UserCoinsText =
        &hm::ui::text(coins, "UserCoinsText", "0", 48.0f, hm::ui::right(-20, 0, 300, 80),
                      hm::TextAnchor::MiddleRight, kGold);

    hm::GameObject& play = kit_button(
        main_panel, "Play", "PLAY", hm::ui::center(0, 120, 520, 140),
        [&menu] {
            menu.PlayButtonClickSound();
            menu.Play();
        },
        hm::Color::rgb8(62, 128, 52), 60.0f);
    scenes::add_icon(play, hm::Icon::Play, 76);

    // Settings dialog with the sound switch.
    hm::GameObject* settings_root = nullptr;
    hm::GameObject& settings = dialog(canvas, "Settings", "SETTINGS", 900, 600, &settings_root);
    hm::ui::text(settings, "SoundLabel", "SOUND", 44.0f, hm::ui::center(-150, 40, 300, 80));
    hm::GameObject& sound = kit_button(
        settings, "SoundToggle", "", hm::ui::center(150, 40, 140, 140),
        [&menu] {
            menu.PlayButtonClickSound();
            menu.SoundToggle();
        },
        hm::Color::white());
    menu.soundButton = sound.get<hm::Image>();
    menu.soundOn = disc(hm::Color::rgb8(90, 200, 90), hm::Color::rgb8(40, 120, 40));
    menu.SoundOff = disc(hm::Color::rgb8(200, 80, 70), hm::Color::rgb8(120, 40, 30));
    menu.soundButton->sprite = menu.soundOn;
    kit_button(
        settings, "Close", "CLOSE", hm::ui::bottom(0, 40, 360, 110),
        [&menu] {
            menu.PlayButtonClickSound();
            menu.settingsDialougStatus(false);
        },
        kGrey);
    settings_root->set_active(false);
    menu.settingsDialoug = settings_root;

    // The shop: the ways to more coins and gems.
    hm::GameObject* shop_root = nullptr;
    hm::GameObject& shop = dialog(canvas, "Shop", "SHOP", 1100, 700, &shop_root);
    shop_root->set_active(false);
    menu.Shop = shop_root;

    RewardBox& box = reward_box(scene, canvas, main_panel);
    box.kitMenuCoinsText = menu.UserCoinsText;
    hm::GameObject* daily = nullptr;
    hm::GameObject* timed = nullptr;
    claim_screens(canvas, daily, timed);
    kit_button(
        shop, "RewardBox", "REWARD BOX", hm::ui::center(0, 130, 600, 110),
        [&box, shop_root] {
            click();
            shop_root->set_active(false);
            box.OpenUI();
        },
        kBlue);
    kit_button(
        shop, "Daily", "DAILY REWARD", hm::ui::center(0, 0, 600, 110),
        [daily, shop_root] {
            click();
            shop_root->set_active(false);
            daily->set_active(true);
        },
        kBlue);
    kit_button(
        shop, "Timed", "TIMED REWARDS", hm::ui::center(0, -130, 600, 110),
        [timed, shop_root] {
            click();
            shop_root->set_active(false);
            timed->set_active(true);
        },
        kBlue);
    kit_button(
        shop, "Close", "CLOSE", hm::ui::bottom(0, 30, 360, 100),
        [shop_root] {
            click();
            shop_root->set_active(false);
        },
        kGrey);

    const float row = -90.0f;
    kit_button(
        main_panel, "Shop", "SHOP", hm::ui::center(-560, row, 340, 110),
        [&menu] {
            menu.PlayButtonClickSound();
            menu.GotoShop();
        },
        kBlue);
    kit_button(
        main_panel, "Settings", "SETTINGS", hm::ui::center(-190, row, 340, 110),
        [&menu] {
            menu.PlayButtonClickSound();
            menu.settingsDialougStatus(true);
        },
        kBlue);
    kit_button(
        main_panel, "RewardBoxBtn", "REWARD BOX", hm::ui::center(190, row, 340, 110),
        [&box] {
            click();
            box.OpenUI();
        },
        kBlue);
    kit_button(
        main_panel, "DailyBtn", "DAILY", hm::ui::center(560, row, 340, 110),
        [daily] {
            click();
            daily->set_active(true);
        },
        kBlue);
    kit_button(
        main_panel, "TimedBtn", "TIMED", hm::ui::center(-190, row - 140, 340, 110),
        [timed] {
            click();
            timed->set_active(true);
        },
        kBlue);
    kit_button(
        main_panel, "Quit", "QUIT", hm::ui::center(190, row - 140, 340, 110),
        [&menu] {
            menu.PlayButtonClickSound();
            menu.Exitbtn();
        },
        kRed);
    hm::GameObject& farm_btn = kit_button(
        main_panel, "Farm", "FARM", hm::ui::center(-560, row - 140, 340, 110),
        [&menu] {
            menu.PlayButtonClickSound();
            menu.BackToFarm();
        },
        kGrey, 34.0f);
    scenes::add_icon(farm_btn, hm::Icon::Back, 48);
    kit_button(
        main_panel, "Privacy", "PRIVACY", hm::ui::bottom_left(40, 40, 300, 90),
        [&menu] { menu.OpenPrivacyLink(); }, kGrey, 30.0f);
    kit_button(
        main_panel, "MoreApps", "MORE GAMES", hm::ui::bottom(0, 40, 300, 90),
        [&menu] { menu.OpenMoreapps(); }, kGrey, 30.0f);
    kit_button(
        main_panel, "RateUs", "RATE US", hm::ui::bottom_right(-40, 40, 300, 90),
        [&menu] { menu.rateUsApp(); }, kGrey, 30.0f);

    LoadingPanel loading = loading_panel(canvas, "LOADING LEVELS");
    menu.loadingPanel = loading.panel;
    menu.LoadingBar = loading.bar;
    menu.loading_Text = loading.text;

    // The claim hooks: daily rewards into the kit ledger, timed ones into their own total.
    scene.create("DailyRewards").add<IntegrationDailyRewards>();
    scene.create("TimedRewards").add<IntegrationTimedRewards>();
}

} // namespace scenes::kit
