#pragma once
// The guidance arrow (on the scene object "Arrow"): points at the current destination, the
// crop mode's field area first and, in a bale level, its storage point once every bale is on
// the trailer.

#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"

class DirectionArrow : public hm::Component {
  public:
    /// The current destination; the scene may give a start value, kept when the level number
    /// is outside 0..24.
    hm::GameObject* target = nullptr;
    /// Scene: at least 10 entries. Entry m (0..4) is the field area of crop mode m, with its
    /// marker as child 0; entry m + 5 (5..9) is the storage point of crop mode m.
    std::vector<hm::GameObject*> targetsAreas;

    /// The field area of crop mode `mode` (0..4), nullptr when the scene has none.
    hm::GameObject* FieldArea(int mode) const;
    /// The marker (child 0) of crop mode `mode`'s field area, nullptr when absent.
    hm::GameObject* FieldAreaMarker(int mode) const;
    /// The storage point of crop mode `mode` (entry mode + 5), nullptr when absent.
    hm::GameObject* StoragePoint(int mode) const;

  protected:
    /// Aims at the field area of the level's crop mode (levels 0..24 only).
    void on_start() override;
    /// Turns the arrow's forward axis to the target, world up as up.
    void on_update() override;
};
