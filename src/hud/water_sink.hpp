#pragma once
// What a tractor does in the water before the failure dialog opens: a splash where it went in,
// the brakes on and the controls off, and the tractor sinking below the surface (its model
// goes down; its body stays where it stopped). The failure itself is the tractor's contact
// rule; this is only what the player sees meanwhile.

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"

namespace hm {
class Collider;
}

namespace hud {

class WaterSink : public hm::Component {
  public:
    /// The splash effect (a child, inactive until the tractor goes in).
    hm::GameObject* splash = nullptr;
    float sink_speed = 1.2f; ///< metres per second of scaled time
    float depth = 2.2f;      ///< how far the model goes down

    bool sinking() const { return sinking_; }
    float sunk() const { return sunk_; }

  protected:
    void on_trigger_enter(hm::Collider& other) override;
    void on_update() override;

  private:
    bool sinking_ = false;
    float sunk_ = 0.0f;
};

} // namespace hud
