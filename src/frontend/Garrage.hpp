#pragma once
// The garage panel of the menu scene: one tractor of the line-up at a time with its spec
// panel, its price or "Owned", and the coin total; tractors are bought with "TotalScore" (through
// the wallet) and the one on show is taken to the mission selection with Next.
//
// Scene: tractors and specs have one entry per tractor (specs at least as many); prices has at
// least four entries and at least one per tractor (entries 0..3 are refreshed from the store
// every frame); MissionSelectionPanel carries MissionSelection, MainMenuPanel carries
// Main_Menu; cashDialog starts inactive; "Canvas" and "ClickSound" exist.

#include <cstdint>
#include <vector>

#include "frontend/ConfirmDialog.hpp"
#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"
#include "platform/core/sequence.hpp"
#include "platform/ui/text.hpp"
#include "progress/wallet.hpp"

class Garrage : public hm::Component {
  public:
    /// The mission selection panel, carrying MissionSelection.
    hm::GameObject* MissionSelectionPanel = nullptr;
    /// The main menu panel, carrying Main_Menu.
    hm::GameObject* MainMenuPanel = nullptr;
    /// Index of the tractor on show.
    int32_t count = 0;
    /// The tractor models, one per index; one is active while the garage shows a tractor.
    std::vector<hm::GameObject*> tractors;
    /// The stats panel of each tractor, same indexes as tractors.
    std::vector<hm::GameObject*> specs;
    /// Prices by tractor: entry 0 is always 0, entries 1..3 the stored "tractorPrice_0n".
    std::vector<int32_t> prices = {0, 0, 0, 0};
    /// Shown when the tractor on show may be taken.
    hm::GameObject* nextBtn = nullptr;
    /// Shown when the tractor on show must be bought.
    hm::GameObject* buyBtn = nullptr;
    /// Hidden when all three stored prices are 0.
    hm::GameObject* unlockallBtn = nullptr;
    /// Lock picture over a tractor that must be bought.
    hm::GameObject* lockPic = nullptr;
    /// Price of the tractor on show as refreshed in the last frame.
    int32_t currCarPrice = 0;
    /// The price in decimal, or "Owned".
    hm::Text* price = nullptr;
    /// The campaign coin total.
    hm::Text* TotalEarning = nullptr;
    /// The not-enough-coins dialog.
    hm::GameObject* cashDialog = nullptr;
    /// Asks before a purchase and before UNLOCK ALL; without one, both happen at once.
    ConfirmDialog* confirmDialog = nullptr;

    void LeftArrow();
    void RightArrow();
    /// Shows tractor c directly (a button per tractor).
    void Select_Sniper(int c);
    /// Not enough coins: the cash dialog. Enough: asks, then pays and owns the tractor.
    void Buy();
    /// Asks, then opens every level and tractor and hides the button.
    void UnlockAll();
    void Ok();
    void Next();
    void Back();
    /// Removes the first position tween found in the scene (the component only).
    void OnDisableTween();

    /// Whether tractor n may be taken: its price is 0, or "Unlocked"+n holds n.
    static bool IsOwned(int32_t n, int32_t price);

  protected:
    void on_create() override;
    void on_enable() override;
    void on_disable() override;
    void on_update() override;

  private:
    /// Keeps TotalEarning showing the campaign total while the screen is enabled.
    Wallet::Subscription shownTotal_;
    void ActiveVehicles(int j);
    void HideAllVehicles();
    void Purchase();
    int32_t PriceOf(int32_t n) const;
    hm::Sequence NextFade();
    hm::Sequence BackFade();
};
