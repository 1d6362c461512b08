#pragma once
// Plays a kit level the way a player would: closes the objective dialog, skips the cut scene,
// steers the tractor through the level's gates and into its bay with the drive input, and
// (when asked) takes the extra-time offer once. Call update() before each frame.

#include <cstdint>

#include <glm/vec3.hpp>

namespace hm {
class Engine;
class GameObject;
} // namespace hm

namespace autopilot {

class KitAutopilot {
  public:
    /// Take the extra-time offer the first time it shows (otherwise it lapses).
    bool take_offer = false;
    /// Drive at all (false: only press the dialogs' buttons, so a timed level runs out).
    bool drive = true;

    /// Reads the running kit level and acts; false when no kit level runs.
    bool update(hm::Engine& engine);
    /// The complete or failed dialog is shown.
    bool level_over() const { return over_; }
    bool completed() const { return completed_; }
    int offers_taken() const { return offers_taken_; }

  private:
    void steer_to(hm::Engine& engine, hm::GameObject& tractor, const glm::vec3& target, bool stop);

    bool over_ = false;
    bool completed_ = false;
    int offers_taken_ = 0;
};

} // namespace autopilot
