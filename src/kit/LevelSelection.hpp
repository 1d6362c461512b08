#pragma once
// The kit's level list: shows which kit levels are open, stores the chosen one and moves on
// to the selection store. A level button's child 0 is its lock mark, active while locked.

#include <cstdint>
#include <vector>

#include "platform/core/component.hpp"

namespace hm {
class GameObject;
class Image;
class Text;
} // namespace hm

class LevelSelection : public hm::Component {
  public:
    /// Its children, in order, are the buttons of kit levels 0, 1, 2, ...
    hm::GameObject* levelsParent = nullptr;
    /// Built before the first frame from the children of levelsParent.
    std::vector<hm::GameObject*> Levels;
    hm::Text* UserCoinsText = nullptr;
    hm::Image* LoadingBar = nullptr;
    hm::Text* loading_Text = nullptr;
    hm::GameObject* loadingPanel = nullptr;

    /// Starts kit level `temp` when it is open.
    void selectLevel(int32_t temp);
    void PlayButtonClickSound();
    void updateCoins();
    /// Loads the kit menu (build index 1) in the background.
    void BackBtn();
    void UnlockAllLevels();

  protected:
    void on_start() override;
    /// The back key: closes an open dialog, otherwise the same move as BackBtn.
    void on_update() override;

  private:
    void initLevelSelection();
    hm::Sequence LoadScene();

    int32_t totalLevelsUnlocked = 0;
};
