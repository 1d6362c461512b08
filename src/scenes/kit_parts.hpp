#pragma once
// What the kit's scene builders share: the tables of data/kit.json, the kit tractors' look and
// its farm. Its screens are built with scenes/themed_ui.hpp.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include "platform/core/color.hpp"
#include "platform/core/scene.hpp"
#include "rewards/timed_rewards.hpp"

namespace scenes::kit {

/// A kit player: a tractor with its own look and handling.
struct PlayerDef {
    std::string name;
    int price = 0;
    hm::Color color = hm::Color::rgb8(196, 48, 38);
    float mass = 1800.0f;
    float engine_force = 5200.0f;
    float top_speed_kmh = 28.0f;
    float max_steer_deg = 34.0f;
    float scale = 1.0f;
};

/// A timed level on the farm.
struct LevelDef {
    std::string name;
    std::string kind = "checkpoints"; ///< "checkpoints", "deliver" or "park"
    std::string objective;
    float time = 120.0f;
    float cut_scene = 0.0f; ///< seconds; 0: none
    int reward = 500;
    glm::vec3 start{0.0f};
    float heading = 0.0f;
    std::vector<glm::vec3> points;
    std::optional<glm::vec3> bay;
    /// What a delivery carries: "hay", "grain" or "crates".
    std::string cargo = "crates";
    /// Trees of the level's own (an orchard to drive round); scenery only.
    std::vector<glm::vec3> trees;
};

struct BoxReward {
    bool gems = false;
    int amount = 0;
};

struct KitData {
    std::vector<PlayerDef> players;
    std::vector<LevelDef> levels;
    double box_wait_minutes = 30.0;
    std::vector<BoxReward> box_rewards;
    std::vector<hm::TimedRewardDef> timed;
    std::vector<hm::RewardValue> daily;
    float extra_time = 30.0f;
    float loading_seconds = 3.0f;
};

/// Half the side of the kit's farm, inside its fences: every task's start, gate and bay lies
/// within it, or the level could not be played.
inline constexpr float kFarmHalfSize = 55.0f;

/// The tables in `doc`; nullopt with `error` naming the place and what is wrong
/// ("levels[2].points: expected 1 to 64 entries, found 0").
std::optional<KitData> parse_kit(const nlohmann::json& doc, std::string& error);
/// data/kit.json, read once; a file that cannot be read gives the built-in tables, and one log
/// line names the file, the place and what is wrong.
const KitData& data();

/// A kit tractor model (body, cab, wheels, exhaust) under `parent`, scaled by the player's size.
hm::GameObject& tractor_model(hm::Scene& scene, std::string name, const PlayerDef& player,
                              hm::GameObject* parent = nullptr);

/// A lit farm ground with a solid floor, fences round it, a barn and a silo.
void farm(hm::Scene& scene, float half_size);

/// The sky of the kit's farm (its screens take their colours from art::kKitTheme).
inline constexpr hm::Color kSky = hm::Color(0.55f, 0.75f, 0.92f, 1.0f);

} // namespace scenes::kit
