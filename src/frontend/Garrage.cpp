/*
 * Runs the garage: count picks the tractor on show, the arrows and the direct buttons change it,
 * and on_update derives the spec panel, price label, buy and next buttons and lock picture from
 * it. Buy checks the coins and leads to Purchase, which pays and then records ownership in
 * kUnlocked; the following update picks that up. Next and Back wait for the fade before they
 * switch panels, while the back key goes to the main menu at once. The chosen tractor is saved
 * only on the way to the mission selection.
 */
#include "frontend/Garrage.hpp"

#include <fmt/format.h>

#include "audio/scene_sound.hpp"
#include "frontend/EnableRespectivePanel.hpp"
#include "frontend/Fade.hpp"
#include "frontend/Main_Menu.hpp"
#include "frontend/MissionSelection.hpp"
#include "frontend/UnlockAll.hpp"
#include "frontend/screen_helpers.hpp"
#include "platform/anim/tween.hpp"
#include "platform/core/engine.hpp"
#include "platform/ui/modal.hpp"
#include "progress/keys.hpp"
#include "progress/totals.hpp"
#include "progress/wallet.hpp"

// Ownership is stored as the tractor's own index: tractor 2 is owned once its kUnlocked entry
// reads 2. A price of 0 counts as owned whatever is stored.
bool Garrage::IsOwned(int32_t n, int32_t price)
{
    return price == 0 || kUnlocked.get(n) == n;
}

void Garrage::on_create()
{
    // Once per load of the menu scene; after that only Next writes it.
    kSelectedVehicle.set(0);
}

void Garrage::on_enable()
{
    shownTotal_ = frontend::ShowCampaignTotal(TotalEarning);
    frontend::SetCanvasMode(hm::RenderMode::ScreenSpaceCamera);
    EnableRespectivePanel::menuPanelNum = 2;
    count = 0;
    ActiveVehicles(0);
    // The button is only hidden, here and in UnlockAll; no method of this class shows it again.
    if (kTractorPrice01.get() == 0 && kTractorPrice02.get() == 0 && kTractorPrice03.get() == 0) {
        hm::set_active_if_present(unlockallBtn, false);
    }
}

void Garrage::on_disable()
{
    shownTotal_.reset();
}

int32_t Garrage::PriceOf(int32_t n) const
{
    // A line-up longer than the price list: the missing prices count as 0.
    return n >= 0 && static_cast<size_t>(n) < prices.size()
               ? PriceOrZero(prices[static_cast<size_t>(n)])
               : 0;
}

void Garrage::on_update()
{
    if (hm::take_screen_back()) {
        sounds::play_named("ClickSound");
        set_enabled(false);
        // The rest of this update touches spec panels and buttons but no tractor model, so the
        // models stay hidden.
        HideAllVehicles();
        go().set_active(false);
        hm::set_active_if_present(MainMenuPanel, true);
        frontend::SetComponentEnabled<Main_Menu>(MainMenuPanel, true);
        frontend::SetCanvasMode(hm::RenderMode::ScreenSpaceOverlay);
        frontend::ShowVideoAd();
        // The rest of this frame's work still runs, as it always has.
    }
    // The four writes below need entries 0 to 3 to exist. A longer list keeps its entries from 4
    // on as they were.
    if (prices.size() < 4) {
        prices.resize(4, 0);
    }
    prices[0] = 0;
    prices[1] = PriceOrZero(kTractorPrice01.get());
    prices[2] = PriceOrZero(kTractorPrice02.get());
    prices[3] = PriceOrZero(kTractorPrice03.get());

    const auto n = static_cast<int32_t>(tractors.size());
    for (size_t i = 0; i < specs.size() && i < tractors.size(); ++i) {
        hm::set_active_if_present(specs[i], static_cast<int32_t>(i) == count);
    }
    // Wraps in both directions: with four tractors, -1 becomes 3 and 4 becomes 0.
    if (count < 0) {
        count = n - 1;
    }
    if (count == n) {
        count = 0;
    }
    // Without tractors there is no price to look up, so the label and the buttons keep their last
    // state.
    if (n == 0) {
        return;
    }
    // The label uses the price kept from the last frame; it is refreshed just after.
    const bool owned_before = currCarPrice == 0 || kUnlocked.get(count) == count;
    if (price) {
        price->text = owned_before ? std::string("Owned") : frontend::CoinText(currCarPrice);
    }
    // Must come before the buttons are set, so that they follow this frame's tractor. Buy and
    // Purchase work with this value too.
    currCarPrice = PriceOf(count);
    const bool owned = IsOwned(count, currCarPrice);
    hm::set_active_if_present(buyBtn, !owned);
    hm::set_active_if_present(nextBtn, owned);
    hm::set_active_if_present(lockPic, !owned);
}

// An index outside the line-up leaves every model off.
void Garrage::ActiveVehicles(int j)
{
    for (size_t i = 0; i < tractors.size(); ++i) {
        hm::set_active_if_present(tractors[i], static_cast<int>(i) == j);
    }
}

void Garrage::HideAllVehicles()
{
    for (hm::GameObject* t : tractors) {
        hm::set_active_if_present(t, false);
    }
}

void Garrage::LeftArrow()
{
    sounds::play_named("ClickSound");
    --count;
    if (count < 0) {
        count = static_cast<int32_t>(tractors.size()) - 1;
    }
    // Only the model changes here; the spec panel, price and buttons follow in the next on_update.
    ActiveVehicles(count);
}

void Garrage::RightArrow()
{
    sounds::play_named("ClickSound");
    ++count;
    if (count >= static_cast<int32_t>(tractors.size())) {
        count = 0;
    }
    ActiveVehicles(count);
}

void Garrage::Select_Sniper(int c)
{
    sounds::play_named("ClickSound");
    count = c;
    ActiveVehicles(c);
}

void Garrage::Buy()
{
    sounds::play_named("ClickSound");
    const int32_t coins = Wallet::balance(Ledger::Campaign);
    // A balance equal to the price is enough: 15000 coins buy a tractor of 15000. On the short
    // path the models stay hidden until Ok shows the current one again.
    if (coins < currCarPrice) {
        HideAllVehicles();
        hm::set_active_if_present(cashDialog, true);
        return;
    }
    if (!confirmDialog) {
        Purchase();
        return;
    }
    confirmDialog->Ask("BUY THIS TRACTOR?",
                       fmt::format("It costs {} of your {} coins.", currCarPrice, coins),
                       [this] { Purchase(); });
}

void Garrage::Purchase()
{
    // Payment comes first; ownership is written only when the spend succeeded.
    if (!Wallet::spend(Ledger::Campaign, currCarPrice)) {
        return; // the coins went elsewhere while the question was open
    }
    // The value must equal the index, since IsOwned compares the two.
    kUnlocked.set(count, count);
}

void Garrage::UnlockAll()
{
    sounds::play_named("ClickSound");
    auto unlock = [this] {
        frontend::UnlockEverything();
        hm::set_active_if_present(unlockallBtn, false);
    };
    if (!confirmDialog) {
        unlock();
        return;
    }
    confirmDialog->Ask(frontend::kUnlockAllQuestion, frontend::kUnlockAllDetail, unlock);
}

void Garrage::Ok()
{
    sounds::play_named("ClickSound");
    hm::set_active_if_present(cashDialog, false);
    ActiveVehicles(count);
}

void Garrage::Next()
{
    sounds::play_named("ClickSound");
    // on_update shows buyBtn while the tractor on show is not owned, so an active button means it
    // may not be taken.
    if (frontend::IsActive(buyBtn)) {
        return;
    }
    start_sequence(NextFade());
}

hm::Sequence Garrage::NextFade()
{
    co_await Fade::Transition();
    EnableRespectivePanel::menuPanelNum = 3;
    // No wait may follow this point: deactivating the own object ends the sequence after this
    // step, so the save and the panel switch must all happen in it.
    go().set_active(false);
    set_enabled(false);
    HideAllVehicles();
    kSelectedVehicle.set(count);
    hm::set_active_if_present(MissionSelectionPanel, true);
    frontend::SetComponentEnabled<MissionSelection>(MissionSelectionPanel, true);
    frontend::SetCanvasMode(hm::RenderMode::ScreenSpaceOverlay);
}

void Garrage::Back()
{
    sounds::play_named("ClickSound");
    start_sequence(BackFade());
}

hm::Sequence Garrage::BackFade()
{
    co_await Fade::Transition();
    go().set_active(false);
    hm::set_active_if_present(MainMenuPanel, true);
    frontend::SetComponentEnabled<Main_Menu>(MainMenuPanel, true);
    set_enabled(false);
    HideAllVehicles();
    frontend::SetCanvasMode(hm::RenderMode::ScreenSpaceOverlay);
    frontend::ShowVideoAd();
}

void Garrage::OnDisableTween()
{
    hm::Scene* scene = hm::scenes().active();
    if (!scene) {
        return;
    }
    for (const auto& obj : scene->objects()) {
        if (!obj->active_in_hierarchy() || obj->destroy_pending()) {
            continue;
        }
        if (auto* tween = obj->get<hm::TweenPosition>()) {
            hm::destroy(*tween);
            // One call removes at most one tween, and the loop does not go on over the objects
            // after the destroy request.
            return;
        }
    }
}
