/*
 * Looks up the canvas, the UI system and the advertising facade on every call and skips the work
 * when one is absent; only the coin total keeps a pointer, inside its subscription's callback.
 */
#include "frontend/screen_helpers.hpp"

#include "platform/ui/selectable.hpp"
#include "platform/ui/ui_system.hpp"
#include "rewards/AdsScript.hpp"

namespace frontend {

void SetCanvasMode(hm::RenderMode mode)
{
    if (hm::GameObject* obj = hm::GameObject::find("Canvas")) {
        if (auto* canvas = obj->get<hm::Canvas>()) {
            canvas->render_mode = mode;
        }
    }
}

void ShowInterstitial()
{
    if (AdsScript* ads = AdsScript::instance.get()) {
        ads->ShowInterstitial();
    }
}

void ShowVideoAd()
{
    if (AdsScript* ads = AdsScript::instance.get()) {
        ads->ShowVideoAd();
    }
}

void Focus(hm::GameObject* button)
{
    hm::UiSystem* ui = hm::UiSystem::current();
    if (ui && button) {
        ui->select(button->get<hm::Selectable>());
    }
}

std::string CoinText(int value)
{
    return std::to_string(value);
}

// The callback holds the raw text pointer, so the caller must drop the subscription before the
// text is destroyed; balance changes of other ledgers leave the text alone.
Wallet::Subscription ShowCampaignTotal(hm::Text* text)
{
    if (!text) {
        return {};
    }
    text->text = CoinText(Wallet::balance(Ledger::Campaign));
    return Wallet::on_change([text](Ledger ledger, int32_t balance) {
        if (ledger == Ledger::Campaign) {
            text->text = CoinText(balance);
        }
    });
}

} // namespace frontend
