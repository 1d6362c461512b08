#pragma once
// The patch manager of a field: counts the field's patches (its children) and the worked ones,
// and reports success once 99 % of them are worked.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"
#include "platform/core/handle.hpp"

namespace hm {
class Image;
class Material;
} // namespace hm

class Manager : public hm::Component {
  public:
    /// The manager of the current field: the last one to start. Empty once its scene is gone,
    /// so a level scene without a field has none.
    static inline hm::Handle<Manager> instance;

    /// Scene: the material a seeded patch gets.
    std::shared_ptr<hm::Material> SeederMat;
    /// Number of patches (set at start).
    float totalPatches = 0.0f;
    /// Worked patches; grows by 1 per patch.
    float patchesDone = 0.0f;
    /// The patches: this object's children at start, in child order.
    std::vector<hm::GameObject*> patches;
    /// True once 99 % of the patches are worked; read when an implement is detached.
    bool areaCompleted = false;
    /// Scene: the progress bar (a filled image); its parent object is the bar's container,
    /// shown and hidden by the field areas.
    hm::Image* pBar = nullptr;
    /// Told when a patch is worked, with its index in `patches`: the field's to-do marks and
    /// the minimap change then instead of looking at every patch each frame.
    std::vector<std::function<void(size_t index)>> patch_listeners;

    /// Called by a patch once it is counted.
    void patch_worked(const hm::GameObject& patch);

  protected:
    void on_start() override;
    /// The completion test, once a frame.
    void on_update() override;

  private:
    bool flag = false; ///< keeps the success report to one
};
