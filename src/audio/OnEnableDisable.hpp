#pragma once
// Couples a group of objects and a canvas to this object's enabled state: enabled shows the
// group and hands the canvas the selection camera; disabled hides the group. The canvas stays
// in overlay mode either way; the camera takes effect once something puts it in camera mode.

#include "platform/core/component.hpp"

namespace hm {
class Camera;
class Canvas;
class GameObject;
} // namespace hm

class OnEnableDisable : public hm::Component {
  public:
    hm::GameObject* Guns = nullptr;
    hm::Canvas* canvas = nullptr;
    hm::Camera* SelectionCamera = nullptr;

  protected:
    void on_enable() override;
    void on_disable() override;
};
