/*
 * Shows one player at a time and keeps the arrows, price and buy or select controls in step with
 * it. Every move goes through leftRightState, then delayedLeftRightState for the arrows, then
 * checkUnlockedState for the controls. Ownership is read from the saved kUnlockedPlayer values,
 * where 1 means owned, and a purchase or UnlockAllGuns writes them. Choosing a player saves its
 * number and loads build index 4.
 */
#include "kit/SelectionStoreHandler.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "audio/SoundManager.hpp"
#include "kit/PercentLoader.hpp"
#include "platform/core/engine.hpp"
#include "platform/ui/modal.hpp"
#include "platform/ui/text.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "progress/keys.hpp"
#include "progress/wallet.hpp"

void SelectionStoreHandler::on_start()
{
    // Written only when still 0, so player 0 is owned from the first visit and later visits leave
    // the store alone.
    if (kUnlockedPlayer.get(0) == 0) {
        kUnlockedPlayer.set(0, 1);
    }
    const auto count = static_cast<int32_t>(objectSelected.size());
    // The range is checked because currentSelected later indexes objectSelected. With no players
    // there is no valid number to fall back to, so the value is left as it is.
    if (count > 0 && (currentSelected < 0 || currentSelected >= count)) {
        hm::log_line(fmt::format("kit store: first player {} is outside 0..{}; showing 0",
                                 currentSelected, count - 1));
        currentSelected = 0;
    }
    delayedLeftRightState();
}

void SelectionStoreHandler::delayedLeftRightState()
{
    const auto count = static_cast<int32_t>(objectSelected.size());
    // Both arrows are shown first and the end cases then hide one, so the order matters. With 4
    // players, number 2 has both, number 3 loses the right one and number 0 the left one.
    if (currentSelected < count - 1) {
        hm::set_active_if_present(leftButton, true);
        hm::set_active_if_present(rightButton, true);
    }
    if (currentSelected == 0) {
        hm::set_active_if_present(leftButton, false);
    }
    if (currentSelected == count - 1) {
        hm::set_active_if_present(rightButton, false);
    }
    checkUnlockedState();
}

void SelectionStoreHandler::checkUnlockedState()
{
    if (kUnlockedPlayer.get(currentSelected) == 1) {
        hm::set_active_if_present(costOfPlayer, false);
        hm::set_active_if_present(buyPlayer, false);
        hm::set_active_if_present(selectPlayer, true);
        return;
    }
    hm::set_active_if_present(costOfPlayer, true);
    hm::set_active_if_present(buyPlayer, true);
    hm::set_active_if_present(selectPlayer, false);
    if (costOfPlayerText) {
        // Without a ledger the price text keeps its former content.
        if (StoreScriptHandler* ledger = StoreScriptHandler::storeScript.get()) {
            costOfPlayerText->text = std::to_string(ledger->returnCostOfProduct(currentSelected));
        }
    }
}

void SelectionStoreHandler::leftRightState(bool temp)
{
    const auto count = static_cast<int32_t>(objectSelected.size());
    const int32_t wanted = currentSelected + (temp ? 1 : -1);
    if (wanted < 0 || wanted >= count) {
        // The arrows hide at the ends; a press that still arrives (keyboard, a stale button)
        // stays on the end player instead of leaving the row.
        return;
    }
    // The old player has to be hidden before currentSelected changes, since afterwards its number
    // is gone and two players would stand active.
    hm::set_active_if_present(objectSelected[static_cast<size_t>(currentSelected)], false);
    currentSelected = wanted;
    delayedLeftRightState();
    hm::set_active_if_present(objectSelected[static_cast<size_t>(currentSelected)], true);
}

void SelectionStoreHandler::buyProduct()
{
    StoreScriptHandler* ledger = StoreScriptHandler::storeScript.get();
    // A missing ledger is answered like a refused purchase: the notEnoughCoins object appears, and
    // neither the balance nor the ownership changes.
    if (!ledger || !ledger->buyCurrentProduct(currentSelected)) {
        hm::set_active_if_present(notEnoughCoins, true);
        return;
    }
    // The amount comes from the same lookup that fills the price text, so the price shown and the
    // price charged have one source.
    Wallet::spend(Ledger::Kit, ledger->returnCostOfProduct(currentSelected));
    hm::set_active_if_present(costOfPlayer, false);
    hm::set_active_if_present(buyPlayer, false);
    hm::set_active_if_present(selectPlayer, true);
    kUnlockedPlayer.set(currentSelected, 1);
    // Must follow the spend, or the text would show the balance from before the purchase.
    updateCoins();
}

void SelectionStoreHandler::UnlockAllGuns()
{
    for (int32_t n = 0; n < static_cast<int32_t>(objectSelected.size()); ++n) {
        kUnlockedPlayer.set(n, 1);
    }
    // The shown player may just have become owned, so its price and buy controls have to give way
    // to the select one. No coins are spent here.
    checkUnlockedState();
}

void SelectionStoreHandler::selectedPlayer()
{
    // The shown player is taken as owned: checkUnlockedState offers selectPlayer just for those.
    // The number is saved before the load so the level scene can read it.
    kCurrentSelectedPlayer.set(currentSelected);
    start_sequence(LoadScene());
}

hm::Sequence SelectionStoreHandler::LoadScene()
{
    co_await kit::percent_load(loadingPanel, loading_Text, LoadingBar, 4);
}

void SelectionStoreHandler::PlayButtonClickSound()
{
    SoundManager::playClickIfPresent();
}

void SelectionStoreHandler::on_update()
{
    const bool loading = loadingPanel && loadingPanel->active_in_hierarchy();
    if (!loading && hm::take_screen_back()) {
        PlayButtonClickSound();
        BackBtn();
    }
}

void SelectionStoreHandler::BackBtn()
{
    hm::scenes().load_async(2);
}

void SelectionStoreHandler::updateCoins()
{
    StoreScriptHandler* ledger = StoreScriptHandler::storeScript.get();
    if (UserCoinsText && ledger) {
        UserCoinsText->text = std::to_string(Wallet::balance(Ledger::Kit));
    }
}
