/*
 * Swings a camera round a focus point while a level's cut scene runs, then disables that camera
 * for good once the duration is used up or the model's skip flag is set.
 */
#include "kit/KitCutScene.hpp"

#include <cmath>

#include "kit/LevelModel_Handler.hpp"
#include "platform/core/engine.hpp"
#include "platform/render/camera.hpp"

void KitCutScene::on_start()
{
    running_ = model && model->containsCutScene && camera;
    if (camera) {
        camera->set_enabled(running_);
    }
}

void KitCutScene::on_update()
{
    if (!running_) {
        return;
    }
    elapsed_ += hm::time().delta_time();
    if (elapsed_ >= model->cutSceneDuration || model->skipCutScene) {
        running_ = false;
        camera->set_enabled(false);
        return;
    }
    // Half a turn round the farm over the cut scene.
    const float angle = 3.14159265f * elapsed_ / std::max(model->cutSceneDuration, 0.1f);
    // At half the duration the angle is 90 degrees, so the camera stands at focus + (radius,
    // height, 0).
    hm::GameObject& cam = camera->go();
    cam.set_position(focus +
                     glm::vec3(std::sin(angle) * radius, height, -std::cos(angle) * radius));
    cam.look_at(focus);
}
