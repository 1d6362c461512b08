#pragma once
// The kit's selection store: browse the players one at a time, buy the ones not yet owned
// from the kit ledger, choose an owned one and go on to the kit level. Player 0 is always
// owned; ownership lives in the saved "UnlockedPlayer"+n.

#include <cstdint>
#include <vector>

#include "platform/core/component.hpp"

namespace hm {
class GameObject;
class Image;
class Text;
} // namespace hm

class SelectionStoreHandler : public hm::Component {
  public:
    /// The players, by number; only the shown one is active.
    std::vector<hm::GameObject*> objectSelected;
    /// The shown player; its scene value is the first one shown.
    int32_t currentSelected = 0;
    hm::GameObject* leftButton = nullptr;
    hm::GameObject* rightButton = nullptr;
    hm::GameObject* selectPlayer = nullptr;
    hm::GameObject* buyPlayer = nullptr;
    hm::GameObject* costOfPlayer = nullptr;
    hm::GameObject* notEnoughCoins = nullptr;
    hm::Text* costOfPlayerText = nullptr;
    hm::Text* UserCoinsText = nullptr;
    hm::Image* LoadingBar = nullptr;
    hm::Text* loading_Text = nullptr;
    hm::GameObject* loadingPanel = nullptr;

    /// Browse: true the next player, false the previous one.
    void leftRightState(bool temp);
    void buyProduct();
    void UnlockAllGuns();
    /// Saves the shown player as the choice and loads the kit level (build index 4).
    void selectedPlayer();
    void PlayButtonClickSound();
    /// Loads the level list (build index 2) in the background.
    void BackBtn();
    void updateCoins();

  protected:
    void on_start() override;
    /// The back key: closes an open dialog, otherwise the same move as BackBtn.
    void on_update() override;

  private:
    void delayedLeftRightState();
    void checkUnlockedState();
    hm::Sequence LoadScene();
};
