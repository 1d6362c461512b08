/*
 * Runs the kit menu screen. At start it takes the shared handle, subscribes to coin changes and
 * then calls OnStart, which resets the time scale, starts the music, gives the ledger its
 * first-run amount and writes the coin text. After that the button methods work independently of
 * each other, while on_late_update handles the back key and the self-filling bar. A missing sound
 * manager or ledger is logged and the menu carries on without it.
 */
#include "kit/MainMenu_Manager.hpp"

#include <string>

#include "audio/SoundManager.hpp"
#include "kit/PercentLoader.hpp"
#include "platform/audio/audio_listener.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/game_object.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/modal.hpp"
#include "platform/ui/text.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "progress/keys.hpp"
#include "progress/wallet.hpp"

namespace {
constexpr int32_t kStartingBalance = 10000;
constexpr float kLoadingBarStep = 0.006f; // per frame: full after 167 frames
} // namespace

void MainMenu_Manager::on_start()
{
    hm::take_instance(mmsh, *this, hm::InstanceRule::First);
    // The callback is told which ledger changed and passes over the others, as this screen shows
    // the kit's coins alone. The subscription is kept in a member so that it lasts beyond
    // on_start.
    shownCoins_ = Wallet::on_change([this](Ledger ledger, int32_t) {
        if (ledger == Ledger::Kit) {
            updateCoins();
        }
    });
    OnStart();
}

void MainMenu_Manager::OnStart()
{
    hm::time().set_time_scale(1.0f);
    if (SoundManager* sound = SoundManager::_SoundManager.get()) {
        sound->playMainMenuSounds(1.0f);
    } else {
        hm::log_line("kit menu: no sound manager (it is made by the kit splash); playing silent");
    }
    if (kComingFromGP.get() == 1) {
        kComingFromGP.set(0);
    }
    if (StoreScriptHandler* ledger = StoreScriptHandler::storeScript.get()) {
        // This runs at every start of the menu, so telling a first run from a later one is left to
        // the ledger.
        ledger->firstTimeComing(kStartingBalance);
    } else {
        hm::log_line("kit menu: no coin ledger (it is made by the kit splash)");
    }
    // Written here as well as from the callback: when no coins are granted, no change arrives to
    // fill the text.
    updateCoins();
}

void MainMenu_Manager::updateCoins()
{
    StoreScriptHandler* ledger = StoreScriptHandler::storeScript.get();
    if (UserCoinsText && ledger) {
        UserCoinsText->text = std::to_string(Wallet::balance(Ledger::Kit));
    }
}

void MainMenu_Manager::PlayButtonClickSound()
{
    SoundManager::playClickIfPresent();
}

void MainMenu_Manager::settingsDialougStatus(bool temp)
{
    if (settingsDialoug) {
        settingsDialoug->set_active(temp);
    }
}

void MainMenu_Manager::Play()
{
    start_sequence(LoadScene());
}

hm::Sequence MainMenu_Manager::LoadScene()
{
    co_await kit::percent_load(loadingPanel, loading_Text, LoadingBar, 2);
}

void MainMenu_Manager::SoundToggle()
{
    // The old state picks both the picture and the volume: a press while on shows SoundOff and
    // sets 0, the next one shows soundOn and sets 1. The volume is the listener's, so it covers
    // music and clicks alike.
    const bool was_on = soundState;
    soundState = !soundState;
    if (soundButton) {
        soundButton->sprite = was_on ? SoundOff : soundOn;
    }
    hm::AudioListener::set_volume(was_on ? 0.0f : 1.0f);
}

void MainMenu_Manager::Exitbtn()
{
    hm::platform().quit();
}

void MainMenu_Manager::GotoShop()
{
    if (Shop) {
        Shop->set_active(true);
    }
}

void MainMenu_Manager::OpenPrivacyLink()
{
    hm::platform().open_url(privacyLink);
}

void MainMenu_Manager::OpenMoreapps()
{
    hm::platform().open_url(moreAppsLink);
}

void MainMenu_Manager::rateUsApp()
{
    hm::platform().open_url(rateUsLink);
}

void MainMenu_Manager::BackToFarm()
{
    if (SoundManager* sound = SoundManager::_SoundManager.get(); sound && sound->musicSource) {
        sound->musicSource->stop();
    }
    hm::scenes().load(std::string(kFarmMenuScene));
}

void MainMenu_Manager::on_late_update()
{
    // The back key closes the open dialog first; with none open it leaves for the farm.
    const bool loading = loadingPanel && loadingPanel->active_in_hierarchy();
    // Loading is tested first, so during a load the back press is not even taken, and the menu
    // cannot start a second scene change on top of the first.
    if (!loading && hm::take_screen_back()) {
        PlayButtonClickSound();
        BackToFarm();
    }
    if (!isLoading || !LoadingBar) {
        return;
    }
    LoadingBar->fill_amount += kLoadingBarStep;
    if (LoadingBar->fill_amount == 1.0f) {
        isLoading = false;
    }
}
