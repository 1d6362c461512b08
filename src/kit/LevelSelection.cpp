/*
 * Takes the children of levelsParent as the level buttons and hides the lock mark on those the
 * saved progress has reached. From then on the marks decide: selectLevel reads them, not the saved
 * number, so on_start has to fill Levels first. An accepted press saves the level number and shows
 * the loading display while build index 3 loads.
 */
#include "kit/LevelSelection.hpp"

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
#include "progress/stars.hpp"
#include "progress/wallet.hpp"

void LevelSelection::on_start()
{
    Levels.clear();
    if (levelsParent) {
        Levels = levelsParent->children();
    }
    initLevelSelection();
}

void LevelSelection::initLevelSelection()
{
    totalLevelsUnlocked = kTotalLevelsUnlocked.get();
    if (totalLevelsUnlocked < 0) {
        // Level 0 is always open; a negative value (a hand-edited store) would lock it too.
        hm::log_line(fmt::format("kit: saved TotalLevelsUnlocked {} is below 0; reading 0",
                                 totalLevelsUnlocked));
        totalLevelsUnlocked = 0;
    }
    const auto count = static_cast<int32_t>(Levels.size());
    if (totalLevelsUnlocked >= count) {
        // A saved value past the list (an older save with more levels): open what exists
        // instead of reading buttons that are not there.
        hm::log_line(fmt::format("kit: saved TotalLevelsUnlocked {} is past the {} level buttons",
                                 totalLevelsUnlocked, count));
    }
    // The last index to open, held inside the list: a saved 7 with 5 buttons gives 4. An empty
    // list gives -1, so the loop does not run.
    const int32_t last = std::min(totalLevelsUnlocked, count - 1);
    for (int32_t n = 0; n <= last; ++n) {
        if (hm::GameObject* lock = Levels[static_cast<size_t>(n)]->child(0)) {
            lock->set_active(false);
        }
    }
}

void LevelSelection::selectLevel(int32_t temp)
{
    if (temp < 0 || static_cast<size_t>(temp) >= Levels.size()) {
        return;
    }
    hm::GameObject* lock = Levels[static_cast<size_t>(temp)]->child(0);
    // A button with no child 0 has no lock mark and counts as open.
    if (lock && lock->active_self()) {
        return; // locked: nothing changes
    }
    // Saved before the load starts, so the choice is already stored when the next scene comes up.
    kSelectedLevel.set(temp);
    start_sequence(LoadScene());
}

hm::Sequence LevelSelection::LoadScene()
{
    co_await kit::percent_load(loadingPanel, loading_Text, LoadingBar, 3);
}

void LevelSelection::PlayButtonClickSound()
{
    SoundManager::playClickIfPresent();
}

void LevelSelection::updateCoins()
{
    // The handler serves only as a sign that the ledger exists; the number comes from Wallet.
    // Without it the text stays as it was.
    StoreScriptHandler* ledger = StoreScriptHandler::storeScript.get();
    if (UserCoinsText && ledger) {
        UserCoinsText->text = std::to_string(Wallet::balance(Ledger::Kit));
    }
}

void LevelSelection::on_update()
{
    const bool loading = loadingPanel && loadingPanel->active_in_hierarchy();
    if (!loading && hm::take_screen_back()) {
        PlayButtonClickSound();
        BackBtn();
    }
}

void LevelSelection::BackBtn()
{
    hm::scenes().load_async(1);
}

void LevelSelection::UnlockAllLevels()
{
    // While the saved progress still tells which levels were won by play.
    stars::settle_kit_counts(static_cast<int32_t>(Levels.size()));
    kTotalLevelsUnlocked.set(static_cast<int32_t>(Levels.size()) - 1);
    initLevelSelection();
}
