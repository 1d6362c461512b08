#pragma once
// One patch of a field. The first implement that enters its trigger volume works it: the
// trigger switches off (so the patch counts once) and the worked look shows, by implement.
//
// Scene: a child of the field's Manager, with a trigger BoxCollider (enabled), a MeshRenderer
// (the worked look; enabled when worked) and, for sprayer and harvester fields, at least four
// children with a TweenScale each (disabled until worked).

#include "platform/core/component.hpp"

class PatchTrigger : public hm::Component {
  protected:
    void on_trigger_enter(hm::Collider& other) override;
};
