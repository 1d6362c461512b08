#pragma once
// The autopilot: drives the chosen tractor through a campaign level to its result with the
// controls a player has (the drive input and the level's own buttons): to the implement area,
// attach, lower, every patch on a serpentine path, detach; or every bale, then the storage point.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

namespace hm {
class Engine;
class GameObject;
} // namespace hm

namespace app {

class Autopilot {
  public:
    void set_enabled(bool on);
    bool enabled() const { return enabled_; }
    /// Before each frame: reads the level, sets the drive input, presses buttons.
    void update(hm::Engine& engine);
    /// A result dialog of the level is shown (or no level is running).
    bool level_over() const { return over_; }

  private:
    enum class Phase : uint8_t {
        Idle,
        Objective,
        ToImplement,
        Attach,
        Lower,
        Work,
        Detach,
        Bales,
        ToStorage,
        Done
    };
    void plan(hm::Engine& engine);
    bool steer_to(hm::Engine& engine, const glm::vec3& target, float arrive, float speed);
    bool press_button(hm::Engine& engine, hm::GameObject* button);

    bool enabled_ = false;
    bool over_ = false;
    Phase phase_ = Phase::Idle;
    std::vector<glm::vec3> route_;
    size_t route_index_ = 0;
    int wait_frames_ = 0;
    int stuck_frames_ = 0;
    glm::vec3 last_position_{0.0f};
};

} // namespace app
