#include "scenes/kit_parts.hpp"

#include <chrono>
#include <cmath>
#include <exception>
#include <stdexcept>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "art/art.hpp"
#include "art/textures.hpp"
#include "platform/core/data_files.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/collider.hpp"
#include "platform/render/light.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/render/texture.hpp"
#include "scenes/scene_parts.hpp"

namespace scenes::kit {

namespace {

// Numbers are read checked: a value outside the type's range is a bad table, not a wrapped or
// undefined conversion.
float float_of(const nlohmann::json& v)
{
    if (!v.is_number() || !std::isfinite(v.get<float>())) {
        throw std::runtime_error("expected a number in the range of a float, found " + v.dump());
    }
    return v.get<float>();
}

int int_of(const nlohmann::json& v, double lo = 0.0, double hi = 1e9)
{
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo ||
        v.get<double>() > hi || v.get<double>() != std::floor(v.get<double>())) {
        throw std::runtime_error(
            fmt::format("expected a whole number in {}..{}, found {}", lo, hi, v.dump()));
    }
    return static_cast<int>(v.get<double>());
}

float float_or(const nlohmann::json& obj, const char* key, float fallback)
{
    auto it = obj.find(key);
    return it == obj.end() ? fallback : float_of(*it);
}

glm::vec3 vec3_of(const nlohmann::json& j)
{
    return {float_of(j.at(0)), float_of(j.at(1)), float_of(j.at(2))};
}

/// The tables the kit plays with when data/kit.json cannot be read.
KitData built_in()
{
    KitData d;
    const hm::Color colors[] = {hm::Color::rgb8(196, 48, 38), hm::Color::rgb8(44, 120, 196),
                                hm::Color::rgb8(226, 160, 30), hm::Color::rgb8(60, 150, 70)};
    for (int i = 0; i < 4; ++i) {
        d.players.push_back({fmt::format("Tractor {}", i + 1), i * 6000, colors[i],
                             1600.0f + 400.0f * i, 5200.0f + 1700.0f * i, 28.0f + 3.0f * i,
                             36.0f - 2.0f * i, 0.95f + 0.07f * i});
    }
    for (int i = 0; i < 8; ++i) {
        LevelDef level;
        level.name = fmt::format("Level {}", i + 1);
        level.objective = "Drive through every gate before the time runs out.";
        level.time = 90.0f + 10.0f * i;
        level.cut_scene = i % 3 == 1 ? 6.0f : 0.0f;
        level.reward = 500 + 100 * i;
        level.start = {0.0f, 0.0f, -40.0f};
        level.points = {{0.0f, 0.0f, -10.0f}, {15.0f, 0.0f, 15.0f}};
        d.levels.push_back(level);
    }
    for (int i = 0; i < 6; ++i) {
        d.box_rewards.push_back({i % 2 == 1, i % 2 == 1 ? 5 * (i + 1) : 100 * (i + 1)});
    }
    d.timed = {{{"Coins", 100}, std::chrono::minutes(30)}};
    d.daily = {{"Coins", 100}, {"Coins", 200}, {"Coins", 300}};
    return d;
}

KitData parse(const nlohmann::json& j)
{
    KitData d;
    for (const auto& p : j.at("players")) {
        PlayerDef player;
        player.name = p.at("name").get<std::string>();
        player.price = int_of(p.at("price"));
        const auto& c = p.at("color");
        player.color = hm::Color::rgb8(int_of(c.at(0), 0, 255), int_of(c.at(1), 0, 255),
                                       int_of(c.at(2), 0, 255));
        player.mass = float_or(p, "mass", player.mass);
        player.engine_force = float_or(p, "engine_force", player.engine_force);
        player.top_speed_kmh = float_or(p, "top_speed_kmh", player.top_speed_kmh);
        player.max_steer_deg = float_or(p, "max_steer_deg", player.max_steer_deg);
        player.scale = float_or(p, "scale", player.scale);
        d.players.push_back(player);
    }
    for (const auto& l : j.at("levels")) {
        LevelDef level;
        level.name = l.at("name").get<std::string>();
        level.kind = l.value("kind", level.kind);
        level.objective = l.at("objective").get<std::string>();
        level.time = float_or(l, "time", level.time);
        level.cut_scene = float_or(l, "cut_scene", level.cut_scene);
        level.reward = l.contains("reward") ? int_of(l.at("reward")) : level.reward;
        level.start = vec3_of(l.at("start"));
        level.heading = float_or(l, "heading", level.heading);
        for (const auto& p : l.at("points")) {
            level.points.push_back(vec3_of(p));
        }
        if (l.contains("bay")) {
            level.bay = vec3_of(l.at("bay"));
        }
        level.cargo = l.value("cargo", level.cargo);
        if (l.contains("trees")) {
            for (const auto& t : l.at("trees")) {
                level.trees.push_back(vec3_of(t));
            }
        }
        d.levels.push_back(level);
    }
    const auto& box = j.at("reward_box");
    d.box_wait_minutes = float_or(box, "wait_minutes", static_cast<float>(d.box_wait_minutes));
    for (const auto& r : box.at("rewards")) {
        d.box_rewards.push_back(
            {r.at("type").get<std::string>() == "gems", int_of(r.at("amount"))});
    }
    for (const auto& t : j.at("timed_rewards")) {
        d.timed.push_back({{t.at("unit").get<std::string>(), int_of(t.at("amount"))},
                           std::chrono::minutes(int_of(t.at("wait_minutes")))});
    }
    for (const auto& r : j.at("daily_rewards")) {
        d.daily.push_back({r.at("unit").get<std::string>(), int_of(r.at("amount"))});
    }
    d.extra_time = float_or(j, "extra_time_seconds", d.extra_time);
    d.loading_seconds = float_or(j, "loading_seconds", d.loading_seconds);
    if (d.players.empty() || d.levels.empty() || d.box_rewards.size() != 6) {
        throw std::runtime_error("needs players, levels and exactly six reward-box rewards");
    }
    return d;
}

KitData load()
{
    if (auto j = hm::read_json_data("kit.json")) {
        try {
            return parse(*j);
        } catch (const std::exception& e) {
            hm::log_line(
                fmt::format("data: kit.json: {}; using the built-in kit tables", e.what()));
        }
    } else {
        hm::log_line("data: kit.json could not be read; using the built-in kit tables");
    }
    return built_in();
}

hm::GameObject& part_painted(hm::Scene& scene, hm::GameObject& parent, std::string name,
                             std::shared_ptr<hm::Mesh> mesh, glm::vec3 at)
{
    hm::GameObject& obj = scene.create(std::move(name), &parent);
    obj.set_local_position(at);
    obj.add<hm::MeshRenderer>(std::move(mesh), art::painted());
    return obj;
}

} // namespace

const KitData& data()
{
    static const KitData tables = load();
    return tables;
}

hm::GameObject& tractor_model(hm::Scene& scene, std::string name, const PlayerDef& player,
                              hm::GameObject* parent)
{
    hm::GameObject& root = scene.create(std::move(name), parent);
    hm::GameObject& body = scene.create("Model", &root);
    body.set_local_scale(glm::vec3(player.scale));
    // The campaign's tractor in the player's paint, on the campaign's wheels; the body's
    // ground is 0.83 below the root, where the wheels of the driving body touch it.
    const float ground = -0.83f;
    part_painted(scene, body, "Body", art::tractor_body(player.color, 1.0f, player.scale > 1.05f),
                 {0, ground, -0.2f});
    for (int w = 0; w < 4; ++w) {
        const bool front = w < 2;
        const float r = front ? 0.4f : 0.58f;
        part_painted(scene, body, std::string(front ? "WheelF" : "WheelR") + (w % 2 ? "R" : "L"),
                     art::wheel(r, front ? 0.3f : 0.5f),
                     {(w % 2 ? 1.0f : -1.0f) * 0.9f, ground + r - 0.05f, front ? 1.25f : -0.85f});
    }
    return root;
}

namespace {
constexpr float kWallHeight = 6.0f;
constexpr float kWallThickness = 2.0f;
} // namespace

void farm(hm::Scene& scene, float half_size)
{
    hm::GameObject& sun = scene.create("Sun");
    sun.set_euler_angles({50.0f, -30.0f, 0.0f});
    auto& light = sun.add<hm::Light>();
    light.intensity = 1.1f;
    hm::Atmosphere::fog = true;
    hm::Atmosphere::fog_color = kSky;
    hm::Atmosphere::fog_start = 80.0f;
    hm::Atmosphere::fog_end = 260.0f;
    hm::Atmosphere::sky = true;

    const float size = half_size * 2.0f;
    hm::GameObject& ground = scene.create("Ground");
    auto grass = hm::Material::colored(hm::Color::white());
    grass->main_texture = art::textures::grass();
    ground.add<hm::MeshRenderer>(hm::Mesh::grid(size + 40.0f, size + 40.0f, 16, 16), grass, true);
    auto& floor = ground.add<hm::BoxCollider>(glm::vec3(size + 40.0f, 1.0f, size + 40.0f));
    floor.center = {0.0f, -0.5f, 0.0f};

    // Fences round the farm keep the tractor on it.
    const hm::Color wood = hm::Color::rgb8(122, 84, 48);
    for (int side = 0; side < 4; ++side) {
        hm::GameObject& fence = scene.create(fmt::format("Fence{}", side));
        const bool along_x = side < 2;
        const float offset = (side % 2 == 0 ? 1.0f : -1.0f) * (half_size + 2.0f);
        fence.set_position(along_x ? glm::vec3(0, 0.6f, offset) : glm::vec3(offset, 0.6f, 0));
        const glm::vec3 extent =
            along_x ? glm::vec3(size + 4.0f, 1.2f, 0.3f) : glm::vec3(0.3f, 1.2f, size + 4.0f);
        fence.add<hm::MeshRenderer>(hm::Mesh::box(extent), hm::Material::colored(wood), true);
        // The solid part stands far higher and thicker than the rail it looks like: a tractor
        // driven at a rail its own wheels' height rode up onto it and over, off the farm.
        const glm::vec3 wall = along_x ? glm::vec3(size + 4.0f, kWallHeight, kWallThickness)
                                       : glm::vec3(kWallThickness, kWallHeight, size + 4.0f);
        fence.add<hm::BoxCollider>(wall).center = {0.0f, kWallHeight * 0.5f - 0.6f, 0.0f};
    }
    // The campaign's own barn, silo and trees, so the kit's tasks happen on the same farm.
    hm::GameObject& barn = scene.create("Barn");
    barn.set_position({-half_size + 12.0f, 0.0f, half_size - 8.0f});
    barn.add<hm::MeshRenderer>(art::barn(), art::painted(), true);
    barn.add<hm::BoxCollider>(glm::vec3(14.0f, 8.0f, 10.0f)).center = {0.0f, 4.0f, 0.0f};
    hm::GameObject& silo = scene.create("Silo");
    silo.set_position({half_size - 10.0f, 0.0f, half_size - 10.0f});
    silo.add<hm::MeshRenderer>(art::silo(), art::painted(), true);
    silo.add<hm::BoxCollider>(glm::vec3(6.0f, 12.0f, 6.0f)).center = {0.0f, 6.0f, 0.0f};
    for (int i = 0; i < 10; ++i) {
        // Outside the fences, so they dress the view without standing in a task's way.
        hm::GameObject& tree = scene.create(fmt::format("Tree{}", i + 1));
        const float along = -half_size + static_cast<float>(i) * (2.0f * half_size / 9.0f);
        tree.set_position(i % 2 == 0 ? glm::vec3(along, 0.0f, half_size + 9.0f)
                                     : glm::vec3(-half_size - 9.0f, 0.0f, along));
        tree.add<hm::MeshRenderer>(art::tree(i % 4), art::painted(), true);
    }
}

} // namespace scenes::kit
