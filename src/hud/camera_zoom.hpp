#pragma once
// The player's zoom of the level camera: the mouse wheel, a pinch, or + and - move the view in
// and out from the job's own distance and height. The choice is kept per job ("hm.camera.zoom."
// and the implement slot, 0..4), so a trailer or a wide implement keeps its wider view.

#include <string>

#include "platform/core/component.hpp"

namespace hm {
class ChaseCamera;
}

namespace hud {

class CameraZoom : public hm::Component {
  public:
    hm::ChaseCamera* camera = nullptr;
    int job = 0; ///< the implement slot of the level: 0..3 field jobs, 4 bales
    /// Zoom change per wheel notch or pinch step, and per second while + or - is held.
    float step_factor = 0.88f;
    float hold_factor_per_second = 0.45f;

    static std::string key_of(int job);

  protected:
    void on_start() override;
    void on_update() override;
};

} // namespace hud
