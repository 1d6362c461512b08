#pragma once
// Puts the level list's scroll bar back to its start when the list is shown, and holds it
// there while the list settles after the first showing (0.1 s).
//
// Scene: sb is the level list's Scrollbar.

#include "platform/core/component.hpp"
#include "platform/ui/scrollbar.hpp"

class LevelsScrollbar : public hm::Component {
  public:
    /// The level list's scroll bar.
    hm::Scrollbar* sb = nullptr;
    /// Set once the settling time after the first enabling has passed; never cleared.
    bool flag = false;

  protected:
    void on_enable() override;
    void on_update() override;

  private:
    void abc();
};
