#pragma once
// What a kit level shows the player on the way: how far the task has come ("GATES 1/3", the
// load to pick up or deliver, the bay to stop in), the speed, an arrow over the tractor toward
// the current gate, and a map of the farm with the tractor (its heading) and that gate. It
// follows the task of whichever level the in-level handler spawned.

#include <string>

#include <glm/vec2.hpp>

#include "platform/core/component.hpp"

class KitLevelTask;

namespace hm {
class GameObject;
class RectTransform;
class Text;
} // namespace hm

class KitGuidance : public hm::Component {
  public:
    hm::GameObject* player = nullptr;
    hm::Text* progress_text = nullptr;
    hm::Text* speed_text = nullptr;
    /// Hovers over the tractor, turned toward the current target; hidden once none is left.
    hm::GameObject* arrow = nullptr;
    /// The map: the farm's square, north (+Z) up and east (+X) right, `map_size` units a side.
    hm::RectTransform* map_player = nullptr;
    hm::RectTransform* map_target = nullptr;
    float farm_half_size = 60.0f;
    float map_size = 260.0f;

    /// The task line for where a task stands: "GATES 1/3", "PICK UP THE LOAD", "DELIVER THE
    /// LOAD", "STOP IN THE BAY", "" once done.
    static std::string progress_of(const KitLevelTask& task);
    /// Map units from the map's lower left for a place on the farm (held inside the map).
    glm::vec2 to_map(float x, float z) const;

  protected:
    void on_late_update() override;

  private:
    KitLevelTask* task() const;
};
