/*
 * An on/off switch and an over flag: an update while enabled sets the flag, and the engine is not
 * touched.
 */
#include "app/autopilot.hpp"

#include "platform/core/engine.hpp"

namespace app {

// Switching on or off also restarts the state, so level_over() is false until an enabled update.
void Autopilot::set_enabled(bool on)
{
    enabled_ = on;
    over_ = false;
    phase_ = Phase::Idle;
}

void Autopilot::update(hm::Engine& engine)
{
    if (!enabled_) {
        return;
    }
    plan(engine);
}

void Autopilot::plan(hm::Engine& /*engine*/)
{
    over_ = true;
}

bool Autopilot::steer_to(hm::Engine&, const glm::vec3&, float, float)
{
    return false;
}

bool Autopilot::press_button(hm::Engine&, hm::GameObject*)
{
    return false;
}

} // namespace app
