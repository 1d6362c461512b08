#pragma once
// A water surface: scrolls its texture diagonally in scaled time (still while paused).

#include "platform/core/component.hpp"

namespace hm {
class MeshRenderer;
}

class Water : public hm::Component {
  public:
    /// Scene: texture offset per second of scaled time, on both axes.
    float scrollSpeed = 0.2f;
    /// The renderer of this object (taken at start).
    hm::MeshRenderer* rend = nullptr;

  protected:
    void on_start() override;
    void on_update() override;
};
