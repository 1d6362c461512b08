#pragma once
// The stars a kit win earned, decided when LEVEL COMPLETE opens: from the time left on the
// level's clock, and one star only once the clock has run out (the extra-time offer showed).
// The level's best count is saved then, for the level list.

#include <functional>

#include "platform/core/component.hpp"

class GameplayScript_Handler;

namespace hm {
class GameObject;
}

class KitResultStars : public hm::Component {
  public:
    GameplayScript_Handler* handler = nullptr;
    hm::GameObject* complete_dialog = nullptr;
    /// The extra-time offer: shown only when the clock runs out.
    hm::GameObject* offer = nullptr;
    /// Called once the dialog opens, with this run's stars and the level's best.
    std::function<void(int earned, int best)> on_result;

    int earned() const { return earned_; }

  protected:
    void on_update() override;

  private:
    bool ran_out_ = false;
    bool reported_ = false;
    int earned_ = 0;
};
