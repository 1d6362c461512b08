#pragma once
// What the campaign level shows beyond its dialogs: the guidance arrow hovering over the
// tractor, the speedometer, the minimap, keys for the on-screen buttons, and the record of the
// run the success dialog reports (time, distance, overlapping passes).

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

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

namespace scenes {

/// Keeps its object above the active tractor of a list (the arrow rides above the tractor).
class HoverAbove : public hm::Behaviour {
  public:
    std::vector<hm::GameObject*> tractors;
    float height = 5.0f;

  protected:
    void on_late_update() override;
};

/// A key that presses an on-screen button while that button is shown and can be pressed.
struct KeyBinding {
    hm::Key key = hm::Key::None;
    std::vector<hm::GameObject*> buttons; ///< the first shown one is pressed
};

class HudKeys : public hm::Behaviour {
  public:
    std::vector<KeyBinding> bindings;
    hm::ChaseCamera* camera = nullptr;

  protected:
    void on_update() override;
};

/// Speed in km/h of the active tractor, and the time, distance and overlap record of the run.
class RunRecord : public hm::Behaviour {
  public:
    std::vector<hm::GameObject*> tractors;
    hm::Text* speed_text = nullptr;
    hm::Text* summary_text = nullptr; ///< filled when its dialog is shown
    hm::GameObject* success_dialog = nullptr;
    float seconds = 0.0f;
    float distance = 0.0f;
    int passes = 0;   ///< patch contacts of a working implement
    int overlaps = 0; ///< contacts with patches already worked

  protected:
    void on_update() override;

  private:
    glm::vec3 last_{0.0f};
    bool has_last_ = false;
    bool reported_ = false;
};

/// The minimap: the field's patches still to be worked (hatched dots), the tractor and the
/// arrow's destination, drawn with UI images in a corner.
class Minimap : public hm::Behaviour {
  public:
    std::vector<hm::GameObject*> tractors;
    std::vector<hm::GameObject*> patches; ///< the level's patches (empty in bale levels)
    std::vector<hm::GameObject*> bales;
    hm::GameObject* destination_of = nullptr; ///< the "Arrow" (its DirectionArrow's target)
    glm::vec2 world_center{0.0f};
    float world_size = 360.0f;
    float map_size = 300.0f;
    hm::RectTransform* tractor_dot = nullptr;
    hm::RectTransform* target_dot = nullptr;
    std::vector<hm::Image*> patch_dots;

  protected:
    void on_update() override;

  private:
    glm::vec2 to_map(const glm::vec3& world) const;
};

} // namespace scenes
