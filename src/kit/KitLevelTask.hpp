#pragma once
// The content of one kit level on the farm: drive through gates in order, pick up a load and
// deliver it, and/or come to a stop inside a marked bay. It reports complete to the in-level
// handler once everything is done, and failed when the tractor leaves the farm. Only the
// current marker is shown, so the player always sees where to go next.

#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/component.hpp"

namespace hm {
class GameObject;
}

class KitLevelTask : public hm::Component {
  public:
    enum class Kind { Checkpoints, Deliver, Park };

    Kind kind = Kind::Checkpoints;
    /// The chosen kit tractor.
    hm::GameObject* player = nullptr;
    /// Gates in order; for a delivery the pick-up and then the drop-off.
    std::vector<hm::GameObject*> points;
    /// Optional bay to stop in after the points.
    hm::GameObject* bay = nullptr;
    /// Shown on the tractor while it carries the load (deliveries).
    hm::GameObject* load = nullptr;
    glm::vec3 start_position{0.0f};
    float start_heading_deg = 0.0f;
    /// How close (ground distance) counts as through a gate.
    float reach_radius = 4.5f;
    /// How close to the bay's centre counts as inside it.
    float bay_radius = 2.5f;
    /// Below this speed the tractor counts as stopped.
    float stop_speed_kmh = 1.5f;
    /// Seconds of scaled time it must stay stopped in the bay.
    float park_hold = 1.0f;
    /// Half the size of the farm: driving past it fails the level.
    glm::vec2 farm_half_size{70.0f, 70.0f};

    /// Where the tractor should go now; nullopt once done.
    std::optional<glm::vec3> target() const;
    /// The current target is the bay, where the tractor must stop.
    bool target_is_bay() const { return next_ >= points.size() && bay && !done_; }
    size_t points_reached() const { return next_; }
    bool carrying() const { return carrying_; }
    bool done() const { return done_; }

  protected:
    void on_start() override;
    void on_update() override;

  private:
    void show_current();
    void finish(bool complete);

    size_t next_ = 0;
    bool carrying_ = false;
    bool done_ = false;
    float stopped_for_ = 0.0f;
};
