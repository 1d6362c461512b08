/*
 * Each late update reads the task of the spawned level and the player's position afresh and turns
 * them into text, an arrow heading and map places. No target is kept between frames, so a new gate
 * shows on the next pass. Without a task the arrow and target marker hide, while speed and the
 * player's marker go on.
 */
#include "kit/KitGuidance.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "kit/GameplayScript_Handler.hpp"
#include "kit/KitLevelTask.hpp"
#include "kit/LevelModel_Handler.hpp"
#include "platform/core/game_object.hpp"
#include "platform/physics/vehicle.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/text.hpp"

std::string KitGuidance::progress_of(const KitLevelTask& task)
{
    if (task.done()) {
        return "";
    }
    if (task.target_is_bay()) {
        return "STOP IN THE BAY";
    }
    if (task.kind == KitLevelTask::Kind::Deliver && task.points_reached() < 2) {
        return task.points_reached() == 0 ? "PICK UP THE LOAD" : "DELIVER THE LOAD";
    }
    return fmt::format("GATES {}/{}", task.points_reached(), task.points.size());
}

glm::vec2 KitGuidance::to_map(float x, float z) const
{
    // With the default sizes x = 30 gives 30 / 120 + 0.5 = 0.75, so 195 of 260; x = 90 gives 1.25,
    // held at 1, the map's edge.
    const glm::vec2 rel = glm::vec2(x, z) / (2.0f * farm_half_size) + 0.5f;
    return glm::clamp(rel, 0.0f, 1.0f) * map_size;
}

KitLevelTask* KitGuidance::task() const
{
    GameplayScript_Handler* handler = GameplayScript_Handler::gsh.get();
    LevelModel_Handler* model = handler ? handler->returnLevelModelHandler() : nullptr;
    return model ? model->go().get<KitLevelTask>() : nullptr;
}

void KitGuidance::on_late_update()
{
    if (!player) {
        return;
    }
    const KitLevelTask* current = task();
    const std::optional<glm::vec3> target =
        current ? current->target() : std::optional<glm::vec3>();
    if (progress_text && current) {
        std::string line = progress_of(*current);
        if (progress_text->text != line) {
            progress_text->text = std::move(line);
        }
    }
    if (speed_text) {
        const auto* vehicle = player->get<hm::VehicleController>();
        // The sign is dropped, so reversing at -7.6 shows 8.
        const int kmh = vehicle ? static_cast<int>(std::lround(std::abs(vehicle->speed_kmh()))) : 0;
        std::string line = fmt::format("{} km/h", kmh);
        if (speed_text->text != line) {
            speed_text->text = std::move(line);
        }
    }
    const glm::vec3 at = player->position();
    if (arrow) {
        arrow->set_active(target.has_value());
        if (target) {
            const glm::vec2 d{target->x - at.x, target->z - at.z};
            // Right on the target there is no direction to take, so the arrow keeps its last
            // heading.
            if (glm::length(d) > 0.01f) {
                // East comes first in atan2 because the heading counts from +Z: a target due east
                // gives 90 degrees.
                arrow->set_euler_angles({0.0f, glm::degrees(std::atan2(d.x, d.y)), 0.0f});
            }
        }
    }
    if (map_player) {
        map_player->anchored_position = to_map(at.x, at.z) - map_player->size_delta * 0.5f;
    }
    if (map_target) {
        map_target->go().set_active(target.has_value());
        if (target) {
            map_target->anchored_position =
                to_map(target->x, target->z) - map_target->size_delta * 0.5f;
        }
    }
}
