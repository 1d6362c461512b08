#pragma once
// Alpha and interaction switches for a whole UI subtree; nested groups multiply their alpha
// and any switched-off group below a canvas switches its subtree off.

#include "platform/core/component.hpp"

namespace hm {

class CanvasGroup : public Component {
  public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocks_raycasts = true;
    /// Stops the groups above from counting.
    bool ignore_parent_groups = false;
};

} // namespace hm
