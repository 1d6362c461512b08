#pragma once
// The minimap: the field's patches, the tractor and the guidance arrow's destination, drawn
// with UI images in a corner.

#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/color.hpp"
#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"
#include "platform/input/input.hpp"

namespace hm {
class Button;
class Image;
class Text;
class RectTransform;
class ChaseCamera;
} // namespace hm

namespace hud {

/// The minimap: the field's patches (hollow squares still to do, filled ones done), the
/// tractor and the arrow's destination, drawn with UI images in a corner.
class Minimap : public hm::Behaviour {
  public:
    std::vector<hm::GameObject*> tractors;
    std::vector<hm::GameObject*> patches; ///< the level's patches (empty in bale levels)
    std::vector<hm::GameObject*> bales;
    hm::GameObject* destination_of = nullptr; ///< the "Arrow" (its DirectionArrow's target)
    glm::vec2 world_center{0.0f};
    float world_size = 360.0f;
    float map_size = 300.0f;
    float dot_size = 6.0f;
    hm::RectTransform* tractor_dot = nullptr;
    hm::RectTransform* target_dot = nullptr;
    std::vector<hm::Image*> patch_dots; ///< patches first, then bales
    hm::Color todo_color = hm::Color(1.0f, 1.0f, 1.0f);
    hm::Color done_color = hm::Color(0.45f, 0.3f, 0.2f);

    glm::vec2 to_map(const glm::vec3& world) const;

  protected:
    void on_update() override;
};

} // namespace hud
