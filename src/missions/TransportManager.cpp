/*
 * Counts the object's children once at creation, then compares the collected count with that total
 * every frame until it is reached and the arrow can be retargeted.
 */
#include "missions/TransportManager.hpp"

#include "missions/DirectionArrow.hpp"
#include "platform/core/game_object.hpp"
#include "progress/General.hpp"
#include "progress/campaign.hpp"

void TransportManager::on_create()
{
    hm::take_instance(instance, *this, hm::InstanceRule::Latest);
    totalBundles = 0;
    bundlesCollected = 0;
    arr = go().children();
    totalBundles = static_cast<int32_t>(arr.size());
}

void TransportManager::on_update()
{
    // flag makes this happen once. With no children, 0 < 0 is false and it happens on the first
    // update.
    if (flag || bundlesCollected < totalBundles) {
        return;
    }
    flag = true;
    if (hm::GameObject* arrow = hm::GameObject::find("Arrow")) {
        if (auto* direction = arrow->get<DirectionArrow>()) {
            direction->target = direction->StoragePoint(campaign::mode_of(General::CurrentLevel));
        }
    }
}
