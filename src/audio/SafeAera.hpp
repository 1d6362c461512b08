#pragma once
// Keeps a full-screen UI rectangle inside the screen's safe area (clear of notches, rounded
// corners and system bars) by setting its anchors every frame.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/core/component.hpp"

namespace hm {
class RectTransform;
}

class SafeAera : public hm::Component {
  public:
    /// Computes and applies the anchors once.
    void _SafeAera();

  protected:
    void on_update() override { _SafeAera(); }

  private:
    hm::RectTransform* rectTransform = nullptr;
    glm::vec4 safeArea{0.0f};
    glm::vec2 minAnchor{0.0f};
    glm::vec2 maxAnchor{0.0f};
};
