#pragma once
// The trigger volume of a crop field: entering the field of the level's crop mode shows the
// field's progress bar, leaving hides it (bale levels neither show nor hide it).
//
// Scene: on an object named after its crop ("WheatAREA", "SunflowerAREA", "CornAREA",
// "RiceAREA", "CottonAREA") with a trigger collider.

#include <cstdint>
#include <string_view>

#include "platform/core/component.hpp"

class FieldAreaProgress : public hm::Component {
  public:
    /// Whether entering the area named `area` shows the bar in `level`: the area of the
    /// level's crop mode, in the mode's four field levels.
    static bool ShowsBar(std::string_view area, int32_t level);
    /// Whether `level` is a bale level (4, 9, 14, 19, 24), where leaving hides nothing.
    static bool IsBaleLevel(int32_t level);

  protected:
    void on_trigger_enter(hm::Collider& other) override;
    void on_trigger_exit(hm::Collider& other) override;
};
