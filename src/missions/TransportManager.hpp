#pragma once
// The bale counter of a bale transport level (levels 4, 9, 14, 19, 24). It sits on the level
// object, with the level's bales as its children; the tractor loads a bale by touching it,
// and once every bale is loaded the guidance arrow turns to the crop mode's storage point.

#include <cstdint>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"
#include "platform/core/handle.hpp"

class TransportManager : public hm::Component {
  public:
    /// The live counter; taken by every TransportManager when created.
    static inline hm::Handle<TransportManager> instance;

    /// Number of bales: the children of this object when it is created.
    int32_t totalBundles = 0;
    /// Bales loaded so far.
    int32_t bundlesCollected = 0;
    /// The bales, this object's children in child order.
    std::vector<hm::GameObject*> arr;
    /// Scene: the trailer of each tractor, by vehicle number. A trailer has one child per crop
    /// mode, and that child one child per bale slot in loading order (slot k - 1 shows the
    /// k-th loaded bale); the slots start inactive.
    std::vector<hm::GameObject*> trailers;
    /// True once every bale is loaded, for the rest of the level.
    bool flag = false;

  protected:
    void on_create() override;
    /// Once every bale is loaded: sets flag and turns the arrow to the storage point.
    void on_update() override;
};
