#pragma once
// Small pieces every front-end screen shares: the "Canvas" mode switch, null-safe switches of
// the components the scene wired in, the advert requests and the coin text.

#include <string>

#include "platform/core/game_object.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/text.hpp"
#include "progress/wallet.hpp"

namespace frontend {

/// Switches the canvas of the scene object named "Canvas" (main menu and mission selection use
/// the overlay, the garage the camera mode, so its tractor models can stand in front of it).
void SetCanvasMode(hm::RenderMode mode);

/// Whether `obj` is supplied and active in the hierarchy.
inline bool IsActive(const hm::GameObject* obj)
{
    return obj && obj->active_in_hierarchy();
}

/// Enables or disables the first component T on `obj`.
template <class T> void SetComponentEnabled(hm::GameObject* obj, bool enabled)
{
    if (obj) {
        if (T* c = obj->get<T>()) {
            c->set_enabled(enabled);
        }
    }
}

/// Child `i` of `obj`, or nullptr when either is missing.
inline hm::GameObject* ChildOf(const hm::GameObject* obj, size_t i)
{
    return obj ? obj->child(i) : nullptr;
}

/// Gives `button` the keyboard focus (the default answer of a dialog); nothing when missing.
void Focus(hm::GameObject* button);

/// Asks the advertising facade for an interstitial (nothing when no facade lives).
void ShowInterstitial();
/// Asks the advertising facade for a video advert (nothing when no facade lives).
void ShowVideoAd();

/// The coin total as the screens show it: a plain decimal number.
std::string CoinText(int value);
/// Shows the campaign total in `text` now and again whenever it changes, for as long as the
/// returned subscription is kept (nothing when `text` is null).
[[nodiscard]] Wallet::Subscription ShowCampaignTotal(hm::Text* text);

} // namespace frontend
