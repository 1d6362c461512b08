#pragma once
// The tractor's mark on a map as an arrow along its heading, north (+Z) up as the map is drawn:
// the player reads at a glance which way the tractor faces, not only where it is. The arrow
// is one of a few prepared pictures, so turning never paints anything in play.

#include <memory>
#include <vector>

#include "platform/core/component.hpp"

namespace hm {
class GameObject;
class Image;
class Texture;
} // namespace hm

namespace hud {

/// The heading in degrees, clockwise from north (+Z) seen from above: 0 north, 90 east (+X).
float heading_of(const hm::GameObject& obj);
/// The arrow picture for a heading (degrees clockwise from north): one of kHeadingSteps.
std::shared_ptr<hm::Texture> heading_picture(float degrees);
inline constexpr int kHeadingSteps = 24;

class HeadingMark : public hm::Component {
  public:
    /// The tractors of the scene; the first active one is shown (none: the image keeps its
    /// picture).
    std::vector<hm::GameObject*> tractors;
    hm::Image* image = nullptr;

  protected:
    void on_late_update() override;

  private:
    int shown_ = -1;
};

} // namespace hud
