/*
 * Turns a patch into its worked state when a tagged implement touches it, then reports to the
 * field's Manager. The tag decides the change: every accepted tool shows the mesh, a seeder also
 * turns and recolours it, and a sprayer or harvester starts the plants' scale tweens.
 */
#include "missions/PatchTrigger.hpp"

#include <glm/vec3.hpp>

#include "missions/Manager.hpp"
#include "platform/anim/tween.hpp"
#include "platform/physics/collider.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/ui/image.hpp"

void PatchTrigger::on_trigger_enter(hm::Collider& other)
{
    // The count lives in the field's manager; without a live one the patch stays unworked.
    Manager* manager = Manager::instance.get();
    if (!manager) {
        return;
    }
    const hm::GameObject& implement = other.go();
    const bool plough = implement.compare_tag("Plougher");
    const bool seed = !plough && implement.compare_tag("Seeder");
    const bool grow = !plough && !seed &&
                      (implement.compare_tag("Sprayer") || implement.compare_tag("Harvester"));
    if (!plough && !seed && !grow) {
        return;
    }

    // Turning the collider off keeps the patch from being worked, and counted, a second time.
    if (auto* box = get<hm::BoxCollider>()) {
        box->set_enabled(false);
    }
    auto* look = get<hm::MeshRenderer>();
    if (look) {
        look->set_enabled(true);
    }
    if (seed) {
        go().set_euler_angles({0.0f, 90.0f, 0.0f}); // seed rows run across the ploughed ones
        if (look) {
            look->set_material(manager->SeederMat);
        }
    }
    if (grow) {
        for (size_t i = 0; i < 4; ++i) {
            if (hm::GameObject* plant = go().child(i)) {
                if (auto* tween = plant->get<hm::TweenScale>()) {
                    tween->set_enabled(true);
                }
            }
        }
    }

    // The count goes up before the listeners run, so they see this patch included. With 150
    // patches, the 30th fills the bar to 0.2.
    manager->patchesDone += 1.0f;
    if (manager->pBar) {
        manager->pBar->fill_amount = manager->patchesDone / manager->totalPatches;
    }
    manager->patch_worked(go());
}
