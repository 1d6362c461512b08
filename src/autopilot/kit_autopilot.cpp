/*
 * Turns the state of the running level into button presses and a drive override, rebuilt from
 * nothing on each update. The checks run in a fixed order, result dialogs first, then the
 * extra-time offer, the objective dialog and the cut scene, and most of them return early so the
 * tractor is not steered behind a dialog. Only when none of these holds the frame does the level
 * task's target go to steer_to, which turns its bearing into throttle, steering and brake.
 */
#include "autopilot/kit_autopilot.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "autopilot/steering.hpp"
#include "kit/GameplayScript_Handler.hpp"
#include "kit/KitLevelTask.hpp"
#include "kit/LevelModel_Handler.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/vehicle.hpp"
#include "platform/ui/button.hpp"

namespace autopilot {

namespace {

/// Presses the first button at or below `panel`, as a click would.
bool press(hm::GameObject* panel)
{
    if (!panel || !panel->active_in_hierarchy()) {
        return false;
    }
    hm::Button* button = panel->get_in_children<hm::Button>();
    return button && button->click();
}

constexpr float kCruiseKmh = 16.0f;

} // namespace

bool KitAutopilot::update(hm::Engine& engine)
{
    GameplayScript_Handler* handler = GameplayScript_Handler::gsh.get();
    // Returning before the input is touched leaves a drive override set elsewhere as it was.
    if (!handler) {
        return false;
    }
    hm::Input& input = engine.input();
    // Some paths below set no override, such as the objective dialog or a task without a target;
    // without this the last frame's throttle would carry on.
    input.clear_drive_override();
    const bool complete = handler->completeScreen && handler->completeScreen->active_self();
    const bool failed = handler->failedScreen && handler->failedScreen->active_self();
    if (complete || failed) {
        over_ = true;
        completed_ = complete;
        input.set_drive_override({0.0f, 0.0f, true});
        return true;
    }
    over_ = false;
    if (handler->rewardedAd && handler->rewardedAd->active_self()) {
        // The count rises only when the click is accepted, so a refused press is tried again next
        // frame. Nothing here resets it, so one KitAutopilot takes one offer in its lifetime.
        if (take_offer && offers_taken_ == 0 && press(handler->rewardedAd)) {
            ++offers_taken_;
        }
        input.set_drive_override({0.0f, 0.0f, true});
        return true;
    }
    if (handler->objDialoug && handler->objDialoug->active_self()) {
        press(handler->objDialoug);
        return true;
    }
    LevelModel_Handler* model = handler->returnLevelModelHandler();
    // No return here: the drive decision below still runs in the same frame. The model's own flag
    // stops further presses once the skip is under way.
    if (handler->skipCutScene && handler->skipCutScene->active_self() && model &&
        !model->skipCutScene) {
        press(handler->skipCutScene);
    }
    KitLevelTask* task = model ? model->go().get<KitLevelTask>() : nullptr;
    if (!drive || !task || !task->player) {
        input.set_drive_override({0.0f, 0.0f, true});
        return true;
    }
    if (auto target = task->target()) {
        steer_to(engine, *task->player, *target, task->target_is_bay());
    }
    return true;
}

void KitAutopilot::steer_to(hm::Engine& engine, hm::GameObject& tractor, const glm::vec3& target,
                            bool stop)
{
    const auto [angle, distance] = bearing_to(tractor, target);
    // Full lock from 30 degrees off; 15 degrees gives half steering.
    const float steer = std::clamp(angle / glm::radians(30.0f), -1.0f, 1.0f);

    const auto* vehicle = tractor.get<hm::VehicleController>();
    const float speed = vehicle ? vehicle->speed_kmh() : 0.0f;
    float wanted = kCruiseKmh;
    if (std::abs(angle) > glm::radians(60.0f)) {
        wanted = 8.0f; // turn tight and slow
    }
    if (stop) {
        // The wanted speed falls with distance: 16 km/h from 7.2 units out, 8 at 4 units, 0 at
        // 0.8.
        wanted = std::min(wanted, std::max(0.0f, (distance - 0.8f) * 2.5f));
    }
    // Being 4 km/h short already gives full throttle, while overspeed eases it to -0.2 at the
    // lowest.
    float throttle = std::clamp((wanted - speed) * 0.25f, -0.2f, 1.0f);
    bool brake = false;
    // The 2 km/h margin keeps the brake from chattering around the wanted speed. Near a stopping
    // target the brake goes on at any speed.
    if (speed > wanted + 2.0f || (stop && distance < 1.2f)) {
        throttle = 0.0f;
        brake = true;
    }
    engine.input().set_drive_override({throttle, steer, brake});
}

} // namespace autopilot
