#pragma once
// The sound of an implement at work: a loop that plays while the implement is lowered and the
// tractor moves, louder the faster it goes, and falls silent when it is raised or stands. The
// player hears that the job is being done, not only sees it.

#include <functional>

#include "platform/core/component.hpp"

namespace hm {
class AudioSource;
class VehicleController;
} // namespace hm

class WorkNote : public hm::Component {
  public:
    hm::AudioSource* source = nullptr;              ///< the loop, on the implement
    const hm::VehicleController* vehicle = nullptr; ///< the tractor pulling it
    /// Whether the implement is lowered into the work.
    std::function<bool()> lowered;
    float moving_kmh = 1.0f; ///< slower than this the tractor counts as standing
    float quiet = 0.15f;     ///< the loop's volume just moving
    float loud = 0.45f;      ///< and at the tractor's top speed

    /// The loop's volume at a speed (km/h, either way), 0 while it is silent.
    float volume_at(float kmh, bool is_lowered) const;

  protected:
    void on_update() override;
};
