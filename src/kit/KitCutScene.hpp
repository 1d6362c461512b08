#pragma once
// A level's opening fly-by: its camera takes over while the cut scene runs and hands back to
// the chase camera when the cut scene ends or is skipped.

#include <glm/vec3.hpp>

#include "platform/core/component.hpp"

namespace hm {
class Camera;
}
class LevelModel_Handler;

class KitCutScene : public hm::Component {
  public:
    hm::Camera* camera = nullptr;
    LevelModel_Handler* model = nullptr;
    /// The camera circles this point at `radius`, `height` above it.
    glm::vec3 focus{0.0f};
    float radius = 40.0f;
    float height = 18.0f;

    bool running() const { return running_; }

  protected:
    void on_start() override;
    void on_update() override;

  private:
    float elapsed_ = 0.0f;
    bool running_ = false;
};
