#pragma once
// The autopilot: drives the chosen tractor through a campaign level to its result with the
// controls a player has (the drive input and the level's own on-screen buttons): OK on the
// objective, to the implement area, attach, lower, every patch on a serpentine path; or every
// bale, then the storage point.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "autopilot/kit_autopilot.hpp"

namespace hm {
class Engine;
class GameObject;
} // namespace hm

namespace autopilot {

class Autopilot {
  public:
    void set_enabled(bool on);
    bool enabled() const { return enabled_; }
    /// Before each frame: reads the level, sets the drive input, presses buttons.
    void update(hm::Engine& engine);
    /// Take the kit's extra-time offer when it shows (otherwise it lapses).
    void set_take_offer(bool take) { kit_.take_offer = take; }
    /// Only press the dialogs' buttons in kit levels, never drive (a level then runs out).
    void set_kit_driving(bool drive) { kit_.drive = drive; }
    /// A result dialog of the level is shown.
    bool level_over() const { return over_; }

  private:
    enum class Phase : uint8_t {
        Waiting,
        Objective,
        ToImplement,
        Attach,
        Lower,
        Work,
        Bales,
        ToStorage,
        Done
    };
    bool press(hm::Engine& engine, hm::GameObject* button);
    /// Steers along the route; true once its last point is reached.
    bool follow(hm::Engine& engine, hm::GameObject& tractor, float speed);
    /// The field guide's route, from where the tractor stands.
    void plan_field(hm::GameObject& tractor);
    /// Over each patch still to work, nearest first.
    void plan_leftovers(hm::GameObject& tractor);
    /// Gives the plans' buffers room for the level's field or bales, so planning a pass
    /// during play takes nothing from the heap.
    void reserve_for_level();
    void plan_bales(hm::GameObject& tractor);
    void drive(hm::Engine& engine, float throttle, float steer, bool brake = false);

    bool enabled_ = false;
    bool over_ = false;
    Phase phase_ = Phase::Waiting;
    std::vector<glm::vec3> route_;
    std::vector<glm::vec3> bales_; ///< bales (or leftover patches) still to visit, kept
    size_t next_ = 0;
    /// The tightest circle the tractor drives (its route's turns are no tighter).
    float turn_radius_ = 3.5f;
    int wait_frames_ = 0;
    int stuck_frames_ = 0;
    int reverse_frames_ = 0;
    float reverse_steer_ = 0.0f;
    glm::vec3 last_position_{0.0f};
    const void* level_ = nullptr; ///< the level controller the plan was made for
    KitAutopilot kit_;            ///< plays the level kit's timed levels
};

} // namespace autopilot
