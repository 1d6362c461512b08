#pragma once
// The level's steps on the HUD, the current one marked ">" and drawn in gold, the finished
// ones ticked "[x]", the later ones "[ ]" and dim, so it reads without colour too. Each step
// names the key and the on-screen button that does it. The texts change only when the step
// (or the bales left) changes.

#include <string>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"

class BtnsController;
class Manager;
class TransportManager;

namespace hm {
class Text;
}

namespace hud {

/// Where a field job stands: 0 drive to the implement, 1 attach it, 2 lower it, 3 work the
/// field, 4 done.
int field_step(bool at_implement, bool attached, bool lowered, bool field_done);
/// Where a bale job stands: 0 drive to the field, 1 load the bales, 2 deliver them.
int bale_step(bool reached_field, int loaded, bool all_loaded);

class StepList : public hm::Component {
  public:
    bool bales = false;
    std::string implement_name = "plough"; ///< field jobs: "plough", "seeder"...
    std::vector<hm::GameObject*> tractors;
    /// The level's implement as mounted on each tractor (same order); field jobs.
    std::vector<hm::GameObject*> implements;
    hm::GameObject* attach_button = nullptr;
    BtnsController* updown = nullptr;
    const Manager* manager = nullptr;
    const TransportManager* counter = nullptr;
    hm::GameObject* field_marker = nullptr; ///< shown until the tractor reaches the field
    std::vector<hm::Text*> lines;           ///< one per step

    int step() const { return step_; }
    /// The text of step `i` as shown now.
    std::string line(int i) const;
    /// The same, written over `out` (its buffer kept).
    void write_line(int i, std::string& out) const;
    int step_count() const { return bales ? 3 : 4; }

  protected:
    void on_update() override;

  private:
    int compute() const;
    int step_ = -1;
    int bales_left_ = -1;
    bool by_touch_ = false; ///< the lines name the buttons alone: a phone has no keys
};

} // namespace hud
