#pragma once
// The campaign's tables from data/campaign.json: the field layout, water, the tractors (what
// they drive with and so what the garage shows) and, per level, the objective, the coins, the start
// point, the implement area and the field size or the bales.

#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <nlohmann/json_fwd.hpp>

#include "art/art.hpp"
#include "platform/physics/vehicle.hpp"

namespace scenes {

struct FieldLayout {
    std::string mode;
    std::string area; ///< the area object's name: "WheatAREA" .. "CottonAREA"
    glm::vec2 center{0.0f};
    glm::vec2 size{0.0f};
    glm::vec2 storage{0.0f};
};

struct WaterLayout {
    std::string name;
    glm::vec2 center{0.0f};
    glm::vec2 size{0.0f};
};

/// One tractor: its physics is what the level drives with, and the garage's figures are
/// worked out from it, so the two cannot disagree.
struct TractorSpec {
    std::string name;
    std::string kind; ///< "Compact", "Utility"...
    int price = 0;
    hm::VehicleSpec physics;

    /// The speed a straight run settles at, km/h.
    int shown_top_speed_kmh() const;
    /// The pull at the wheels times the top speed, in horsepower.
    int shown_power_hp() const;
    /// Mass in tonnes.
    float shown_mass_t() const;
    /// The garage's stats panel, one line each: its names ("Power\nTop speed\n...") and their
    /// values ("42 hp\n25 km/h\n..."), shown as two columns.
    std::string stats_names() const;
    std::string stats_values() const;
};

struct LevelSpec {
    std::string objective;
    int score = 0;
    /// The time a good run takes: within it the level earns three stars.
    int par_seconds = 0;
    glm::vec2 start{0.0f};
    float start_yaw = 0.0f;
    glm::vec2 implement_area{0.0f};
    int cols = 0; ///< field levels: patches across and along
    int rows = 0;
    std::vector<glm::vec2> bales; ///< bale levels: positions from the field's centre
};

struct CampaignData {
    float patch_size = 4.0f;
    float letter_pause = 0.03f;
    std::vector<FieldLayout> fields; ///< 5, by crop mode
    std::vector<WaterLayout> water;
    std::vector<TractorSpec> tractors; ///< 4, by vehicle number
    std::vector<LevelSpec> levels;     ///< 25, by level number
};

/// Reads the tables; on a missing or malformed entry returns nullopt and sets `error` to the
/// place and what is wrong ("levels[3].score: expected an integer").
std::optional<CampaignData> parse_campaign(const nlohmann::json& doc, std::string& error);

/// data/campaign.json, read once per run. A file that does not parse or lacks an entry stops
/// the game at start: the message names the file, the place and what is wrong.
const CampaignData& campaign();
/// The success dialog's title for an implement slot: "FIELD PLOUGHED!" .. "BALES DELIVERED!".
std::string result_title(int slot);
/// The physics of tractor `vehicle` of the campaign (tractor 0 for a number outside the list).
const hm::VehicleSpec& tractor_physics(int vehicle);
/// Where tractor `vehicle`'s wheels stand under its body, as its builders place them.
art::TractorWheels tractor_wheels(int vehicle);
/// Loads the campaign tables; false with `error` set when they cannot be used.
bool load_campaign(std::string& error);

} // namespace scenes
