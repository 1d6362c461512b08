/*
 * Runs a level's driving task: it places the player at the start, then checks the player's
 * position each frame against the current point and, after the last one, the optional bay. next_
 * is the shared progress index; it picks the marker shown, the target reported and the stage
 * on_update is in. Both outcomes go through finish, which sets done_ and reports to the in-level
 * handler; done_ then stops further checks, so the result is sent once.
 */
#include "kit/KitLevelTask.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "kit/GameplayScript_Handler.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/vehicle.hpp"

namespace {
// Height is left out, so a marker placed above or below the tractor can still be reached.
float ground_distance(const glm::vec3& a, const glm::vec3& b)
{
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}
} // namespace

void KitLevelTask::on_start()
{
    if (player) {
        const glm::quat rot = glm::angleAxis(glm::radians(start_heading_deg), glm::vec3(0, 1, 0));
        if (auto* vehicle = player->get<hm::VehicleController>()) {
            vehicle->reset_to(start_position, rot);
        } else {
            player->set_position(start_position);
            player->set_rotation(rot);
        }
    }
    if (load) {
        load->set_active(false);
    }
    show_current();
}

void KitLevelTask::show_current()
{
    for (size_t i = 0; i < points.size(); ++i) {
        if (points[i]) {
            points[i]->set_active(i == next_ && !done_);
        }
    }
    if (bay) {
        bay->set_active(!done_);
    }
}

std::optional<glm::vec3> KitLevelTask::target() const
{
    if (done_) {
        return std::nullopt;
    }
    if (next_ < points.size() && points[next_]) {
        return points[next_]->position();
    }
    if (bay) {
        return bay->position();
    }
    return std::nullopt;
}

void KitLevelTask::finish(bool complete)
{
    done_ = true;
    show_current();
    if (GameplayScript_Handler* handler = GameplayScript_Handler::gsh.get()) {
        handler->levelFail_CompleteStatusEvent(complete);
    }
}

void KitLevelTask::on_update()
{
    if (done_ || !player) {
        return;
    }
    const glm::vec3 at = player->position();
    // farm_half_size.y bounds z: with the default 70, x = 71 or z = -71 fails the level.
    if (std::abs(at.x) > farm_half_size.x || std::abs(at.z) > farm_half_size.y || at.y < -5.0f) {
        finish(false); // off the farm (or through the ground)
        return;
    }
    if (next_ < points.size()) {
        if (points[next_] && ground_distance(at, points[next_]->position()) <= reach_radius) {
            if (kind == Kind::Deliver && load) {
                carrying_ = next_ == 0; // picked up at the first point, dropped at the second
                load->set_active(carrying_);
            }
            ++next_;
            show_current();
        }
        // Without a bay the last point completes the level in this same frame; with one, the
        // parking check starts on the next update.
        if (next_ < points.size() || bay) {
            return;
        }
        finish(true);
        return;
    }
    if (!bay) {
        finish(true);
        return;
    }
    const auto* vehicle = player->get<hm::VehicleController>();
    const float speed = vehicle ? std::abs(vehicle->speed_kmh()) : 0.0f;
    if (ground_distance(at, bay->position()) <= bay_radius && speed <= stop_speed_kmh) {
        stopped_for_ += hm::time().delta_time();
        if (stopped_for_ >= park_hold) {
            finish(true);
        }
    } else {
        // Leaving the bay or rolling above the stop speed drops the held time: after 0.8 s stopped
        // and a nudge, the full park_hold is needed again.
        stopped_for_ = 0.0f;
    }
}
