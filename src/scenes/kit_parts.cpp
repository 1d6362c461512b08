/*
 * Reads the kit's tables from kit.json, checking the values as it goes, and builds the tractor
 * model and the farm for the kit's scenes. data() loads the tables on its first call and hands out
 * the same object from then on. Loading goes through parse_kit(), which turns an exception from
 * the readers into an error text; a bad file is then logged and replaced whole by built_in(),
 * never half used. tractor_model() and farm() do not read the tables: the caller passes the player
 * and the size. farm() also sets the shared fog and sky of hm::Atmosphere.
 */
#include "scenes/kit_parts.hpp"

#include <chrono>
#include <cmath>
#include <exception>
#include <stdexcept>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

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

// What the kit can draw and play. Its tasks happen on the farm (inside the fences at
// kFarmHalfSize), its scenery within a kilometre; every count and wait has a ceiling, so a
// table cannot ask for more gates than a level can lay out or a wait the clock cannot hold.
constexpr float kMaxScenery = 1000.0f;
// The limit for a point's y, both up and down: -100 to 100.
constexpr float kMaxHeight = 100.0f;
constexpr size_t kMaxPlayers = 32;
constexpr size_t kMaxLevels = 64;
constexpr size_t kMaxPoints = 64;
constexpr size_t kMaxTrees = 200;
constexpr size_t kMaxTimed = 16;
constexpr size_t kMaxDaily = 31;
constexpr int kMaxAmount = 1000000;
constexpr int kMaxPrice = 100000000;
// 44640 minutes. It caps the reward box's wait as well as that of each timed reward.
constexpr int kMaxWaitMinutes = 31 * 24 * 60; // a month

using nlohmann::json;

/// A bad entry, as "levels[2].points: ..." (the file's name is added by load()).
struct BadEntry : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string child(const std::string& place, const char* key)
{
    return place.empty() ? key : place + "." + key;
}

// Counts from 0, as the list itself does: the third level is "levels[2]".
std::string item(const std::string& place, size_t i)
{
    return place + "[" + std::to_string(i) + "]";
}

// Gives a null pointer for an absent key, but throws if `obj` is not an object at all, so a number
// standing where a level belongs is reported with its place. A key holding JSON null counts as
// present, and the readers then reject it. The pointer leads into the document and lasts only as
// long as that does.
const json* find(const json& obj, const std::string& place, const char* key)
{
    if (!obj.is_object()) {
        throw BadEntry((place.empty() ? std::string("the top level") : place) +
                       ": expected an object");
    }
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// The required form of find(): an absent key is an error here and not a null result.
const json& member(const json& obj, const std::string& place, const char* key)
{
    const json* v = find(obj, place, key);
    if (!v) {
        throw BadEntry(child(place, key) + ": missing");
    }
    return *v;
}

// Numbers are read checked: a value outside its range is a bad table, not a wrapped or
// undefined conversion.
float number_of(const json& v, const std::string& place, double lo, double hi)
{
    // is_number() has to come first: get<double>() throws on a text or a list, and the message
    // would then lack the place and the range.
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo ||
        v.get<double>() > hi) {
        throw BadEntry(
            fmt::format("{}: expected a number in {:g}..{:g}, found {}", place, lo, hi, v.dump()));
    }
    // Narrowed to float only after the range check, so the value cannot overflow on the way.
    return v.get<float>();
}

// Whole is judged by value and not by spelling: 5.0 passes as 5 and 2.5 is refused. The number is
// compared as a double before the cast, so lo and hi must themselves fit an int for the cast to be
// defined; the limits used in this file do.
int int_of(const json& v, const std::string& place, double lo, double hi)
{
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo ||
        v.get<double>() > hi || v.get<double>() != std::floor(v.get<double>())) {
        throw BadEntry(fmt::format("{}: expected a whole number in {:g}..{:g}, found {}", place, lo,
                                   hi, v.dump()));
    }
    return static_cast<int>(v.get<double>());
}

int int_at(const json& obj, const std::string& place, const char* key, double lo, double hi)
{
    return int_of(member(obj, place, key), child(place, key), lo, hi);
}

// The fallback stands in only for an absent key and is not checked against lo and hi. A value that
// is present but wrong throws, so a mistake in the table is not hidden behind a default.
float float_or(const json& obj, const std::string& place, const char* key, float fallback,
               double lo, double hi)
{
    const json* v = find(obj, place, key);
    return v ? number_of(*v, child(place, key), lo, hi) : fallback;
}

std::string text_at(const json& obj, const std::string& place, const char* key)
{
    const json& v = member(obj, place, key);
    if (!v.is_string()) {
        throw BadEntry(child(place, key) + ": expected a text");
    }
    return v.get<std::string>();
}

/// A list of min..max entries.
const json& list_at(const json& obj, const std::string& place, const char* key, size_t min,
                    size_t max)
{
    const json& v = member(obj, place, key);
    if (!v.is_array()) {
        throw BadEntry(child(place, key) + ": expected a list");
    }
    // Both ends are included: with min and max both 6, only a list of exactly six passes.
    if (v.size() < min || v.size() > max) {
        throw BadEntry(fmt::format("{}: expected {} to {} entries, found {}", child(place, key),
                                   min, max, v.size()));
    }
    return v;
}

/// [x, y, z] with x and z within `reach` of the farm's centre.
glm::vec3 point_of(const json& v, const std::string& place, float reach)
{
    // The reach bounds x and z separately, so the allowed area is a square and not a circle: with
    // a reach of 50, the corner [50, 0, 50] is accepted.
    if (!v.is_array() || v.size() != 3) {
        throw BadEntry(place + ": expected three numbers [x, y, z]");
    }
    return {number_of(v[0], place + "[0]", -reach, reach),
            number_of(v[1], place + "[1]", -kMaxHeight, kMaxHeight),
            number_of(v[2], place + "[2]", -reach, reach)};
}

/// The tables the kit plays with when data/kit.json cannot be read.
KitData built_in()
{
    KitData d;
    const hm::Color colors[] = {hm::Color::rgb8(196, 48, 38), hm::Color::rgb8(44, 120, 196),
                                hm::Color::rgb8(226, 160, 30), hm::Color::rgb8(60, 150, 70)};
    for (int i = 0; i < 4; ++i) {
        // The values are given by position, so they depend on the order of PlayerDef's fields. The
        // first tractor costs 0, and the price grows by 6000 to 18000 for the fourth, whose last
        // value, the scale, is 0.95 + 0.21 = 1.16.
        d.players.push_back({fmt::format("Tractor {}", i + 1), i * 6000, colors[i],
                             1600.0f + 400.0f * i, 5200.0f + 1700.0f * i, 28.0f + 3.0f * i,
                             36.0f - 2.0f * i, 0.95f + 0.07f * i});
    }
    for (int i = 0; i < 8; ++i) {
        LevelDef level;
        level.name = fmt::format("Level {}", i + 1);
        level.objective = "Drive through every gate before the time runs out.";
        level.time = 90.0f + 10.0f * i;
        // True for i = 1, 4 and 7, so levels 2, 5 and 8 open with a cut scene of six seconds and
        // the others with none.
        level.cut_scene = i % 3 == 1 ? 6.0f : 0.0f;
        level.reward = 500 + 100 * i;
        level.start = {0.0f, 0.0f, -40.0f};
        level.points = {{0.0f, 0.0f, -10.0f}, {15.0f, 0.0f, 15.0f}};
        d.levels.push_back(level);
    }
    // Coins and gems take turns: 100 coins, 10 gems, 300 coins, 20 gems, 500 coins, 30 gems. That
    // is six entries, the number parse() also demands of a file.
    for (int i = 0; i < 6; ++i) {
        d.box_rewards.push_back({i % 2 == 1, i % 2 == 1 ? 5 * (i + 1) : 100 * (i + 1)});
    }
    d.timed = {{{"Coins", 100}, std::chrono::minutes(30)}};
    d.daily = {{"Coins", 100}, {"Coins", 200}, {"Coins", 300}};
    return d;
}

// Reads the tables from top to bottom and throws at the first bad entry, so one error is reported
// at a time. The optional numbers fall back to the defaults that the structures start with. Keys
// that are not asked for are ignored.
KitData parse(const json& j)
{
    KitData d;
    const json& players = list_at(j, "", "players", 1, kMaxPlayers);
    for (size_t i = 0; i < players.size(); ++i) {
        const json& p = players[i];
        const std::string at = item("players", i);
        PlayerDef player;
        player.name = text_at(p, at, "name");
        player.price = int_at(p, at, "price", 0, kMaxPrice);
        const json& c = member(p, at, "color");
        if (!c.is_array() || c.size() != 3) {
            throw BadEntry(child(at, "color") + ": expected three whole numbers [r, g, b]");
        }
        player.color = hm::Color::rgb8(int_of(c[0], child(at, "color") + "[0]", 0, 255),
                                       int_of(c[1], child(at, "color") + "[1]", 0, 255),
                                       int_of(c[2], child(at, "color") + "[2]", 0, 255));
        // The fallback is the value a new PlayerDef already holds, so the defaults live in the
        // structure and not here.
        player.mass = float_or(p, at, "mass", player.mass, 100, 100000);
        player.engine_force = float_or(p, at, "engine_force", player.engine_force, 100, 1e6);
        player.top_speed_kmh = float_or(p, at, "top_speed_kmh", player.top_speed_kmh, 1, 200);
        player.max_steer_deg = float_or(p, at, "max_steer_deg", player.max_steer_deg, 5, 60);
        player.scale = float_or(p, at, "scale", player.scale, 0.5, 2);
        d.players.push_back(player);
    }
    const json& levels = list_at(j, "", "levels", 1, kMaxLevels);
    for (size_t i = 0; i < levels.size(); ++i) {
        const json& l = levels[i];
        const std::string at = item("levels", i);
        LevelDef level;
        level.name = text_at(l, at, "name");
        // An absent kind leaves LevelDef's default. One that is present must match a known word,
        // so a misspelt kind stops the table instead of quietly playing as another sort of level.
        if (find(l, at, "kind")) {
            level.kind = text_at(l, at, "kind");
            if (level.kind != "checkpoints" && level.kind != "deliver" && level.kind != "park") {
                throw BadEntry(child(at, "kind") +
                               ": expected \"checkpoints\", \"deliver\" or "
                               "\"park\", found \"" +
                               level.kind + "\"");
            }
        }
        level.objective = text_at(l, at, "objective");
        // 0: no time limit; an hour at most, so the clock and its text stay whole.
        level.time = float_or(l, at, "time", level.time, 0, 3600);
        level.cut_scene = float_or(l, at, "cut_scene", level.cut_scene, 0, 60);
        // Optional like the floats above, but a whole number, so the presence test is written out
        // here.
        level.reward =
            find(l, at, "reward") ? int_at(l, at, "reward", 0, kMaxAmount) : level.reward;
        level.start = point_of(member(l, at, "start"), child(at, "start"), kFarmHalfSize);
        level.heading = float_or(l, at, "heading", level.heading, -360, 360);
        // An empty list would be a level won as it starts.
        const size_t least = level.kind == "deliver" ? 2 : 1;
        // The path in the error comes from child(at, "points"), so a bad second gate of the first
        // level reads "levels[0].points[1]".
        const json& points = list_at(l, at, "points", least, kMaxPoints);
        for (size_t p = 0; p < points.size(); ++p) {
            level.points.push_back(
                point_of(points[p], item(child(at, "points"), p), kFarmHalfSize));
        }
        // A bay is read and checked for any kind of level that has one, and required only for
        // "park". The direct l.at() cannot fail, since find() has just seen the key.
        if (find(l, at, "bay")) {
            level.bay = point_of(l.at("bay"), child(at, "bay"), kFarmHalfSize);
        } else if (level.kind == "park") {
            throw BadEntry(child(at, "bay") + ": missing (a park level needs its bay)");
        }
        if (find(l, at, "cargo")) {
            level.cargo = text_at(l, at, "cargo");
        }
        // Trees are scenery, so the list may be left out or empty, and its points may lie far
        // beyond the fences, unlike the start, the gates and the bay.
        if (find(l, at, "trees")) {
            const json& trees = list_at(l, at, "trees", 0, kMaxTrees);
            for (size_t t = 0; t < trees.size(); ++t) {
                level.trees.push_back(point_of(trees[t], item(child(at, "trees"), t), kMaxScenery));
            }
        }
        d.levels.push_back(level);
    }
    const json& box = member(j, "", "reward_box");
    d.box_wait_minutes = float_or(box, "reward_box", "wait_minutes",
                                  static_cast<float>(d.box_wait_minutes), 0, kMaxWaitMinutes);
    // Exactly six, one for each slot that the kit menu lays out.
    const json& rewards = list_at(box, "reward_box", "rewards", 6, 6);
    for (size_t i = 0; i < rewards.size(); ++i) {
        const std::string at = item("reward_box.rewards", i);
        // Only the exact text "gems" gives gems; any other type text gives coins. The key itself
        // is required.
        d.box_rewards.push_back({text_at(rewards[i], at, "type") == "gems",
                                 int_at(rewards[i], at, "amount", 0, kMaxAmount)});
    }
    const json& timed = list_at(j, "", "timed_rewards", 1, kMaxTimed);
    for (size_t i = 0; i < timed.size(); ++i) {
        const std::string at = item("timed_rewards", i);
        // The wait is at least one minute, unlike the reward box's, which may be 0.
        d.timed.push_back(
            {{text_at(timed[i], at, "unit"), int_at(timed[i], at, "amount", 0, kMaxAmount)},
             std::chrono::minutes(int_at(timed[i], at, "wait_minutes", 1, kMaxWaitMinutes))});
    }
    const json& daily = list_at(j, "", "daily_rewards", 1, kMaxDaily);
    for (size_t i = 0; i < daily.size(); ++i) {
        const std::string at = item("daily_rewards", i);
        d.daily.push_back(
            {text_at(daily[i], at, "unit"), int_at(daily[i], at, "amount", 0, kMaxAmount)});
    }
    d.extra_time = float_or(j, "", "extra_time_seconds", d.extra_time, 0, 600);
    d.loading_seconds = float_or(j, "", "loading_seconds", d.loading_seconds, 0, 30);
    return d;
}

} // namespace

// On success `error` is left untouched; on failure it holds the reason and the result is empty.
// Test the result, not the text.
std::optional<KitData> parse_kit(const nlohmann::json& doc, std::string& error)
{
    try {
        return parse(doc);
    } catch (const BadEntry& e) {
        error = e.what();
    } catch (const std::exception& e) {
        error = e.what(); // a value of the wrong kind where the reader did not look first
    }
    return std::nullopt;
}

namespace {

KitData load()
{
    // Two failures are told apart in the log: a file that could not be read, and one that was read
    // but holds a bad entry. Both end at the built-in tables, so the kit can be played either way.
    if (auto j = hm::read_json_data("kit.json")) {
        std::string error;
        if (auto tables = parse_kit(*j, error)) {
            // Moved out of the local optional, so the lists are not copied.
            return std::move(*tables);
        }
        hm::log_line("data: " + hm::data_file("kit.json").string() + ": " + error +
                     "; using the built-in kit tables");
    } else {
        hm::log_line("data: kit.json could not be read; using the built-in kit tables");
    }
    return built_in();
}

// `at` is measured in the parent's space, so a part hung under a scaled parent has its offset
// scaled along with it.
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
    // Initialised once, on the first call, and the language makes that safe across threads. The
    // reference lasts until the program ends, and a later change to the file is not seen before a
    // restart.
    static const KitData tables = load();
    return tables;
}

// The player's scale goes on the child "Model" and not on the root, so whatever else is put on the
// returned object keeps its own size.
hm::GameObject& tractor_model(hm::Scene& scene, std::string name, const PlayerDef& player,
                              hm::GameObject* parent)
{
    hm::GameObject& root = scene.create(std::move(name), parent);
    hm::GameObject& body = scene.create("Model", &root);
    body.set_local_scale(glm::vec3(player.scale));
    // The campaign's tractor in the player's paint, on the campaign's wheels; the body's
    // ground is 0.83 below the root, where the wheels of the driving body touch it.
    const float ground = -0.83f;
    // The last argument is true only above a scale of 1.05. Of the built-in tractors, the third
    // (1.09) and the fourth (1.16) pass; the second (1.02) does not.
    part_painted(scene, body, "Body", art::tractor_body(player.color, 1.0f, player.scale > 1.05f),
                 {0, ground, -0.2f});
    for (int w = 0; w < 4; ++w) {
        // w counts front left, front right, rear left, rear right: the first two are the front
        // pair, and an odd w is the right side, at +x.
        const bool front = w < 2;
        const float r = front ? 0.4f : 0.58f;
        // The centre is raised by the wheel's own radius, less 0.05, so both sizes reach the same
        // depth: the front centre is at -0.48 and the rear one at -0.30, and both bottoms lie at
        // -0.88, slightly under the ground line.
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

// Lays out a square farm centred on the origin, reaching half_size each way in x and z. The
// fences, barn, silo and trees are placed relative to half_size, but their thickness and distance
// from the edge are fixed lengths and do not grow with it.
void farm(hm::Scene& scene, float half_size)
{
    hm::GameObject& sun = scene.create("Sun");
    sun.set_euler_angles({50.0f, -30.0f, 0.0f});
    auto& light = sun.add<hm::Light>();
    light.intensity = 1.1f;
    // These are static members, not part of the scene, so they hold until other code sets them
    // again.
    hm::Atmosphere::fog = true;
    hm::Atmosphere::fog_color = kSky;
    hm::Atmosphere::fog_start = 80.0f;
    hm::Atmosphere::fog_end = 260.0f;
    hm::Atmosphere::sky = true;

    const float size = half_size * 2.0f;
    hm::GameObject& ground = scene.create("Ground");
    auto grass = hm::Material::colored(hm::Color::white());
    grass->main_texture = art::textures::grass();
    // The ground runs 20 past half_size on each side, so the fences at +2 and the trees at +9
    // still stand on grass.
    ground.add<hm::MeshRenderer>(hm::Mesh::grid(size + 40.0f, size + 40.0f, 16, 16), grass, true);
    auto& floor = ground.add<hm::BoxCollider>(glm::vec3(size + 40.0f, 1.0f, size + 40.0f));
    // The slab is 1 thick and its centre lies half of that below zero, so its top is exactly at y
    // = 0.
    floor.center = {0.0f, -0.5f, 0.0f};

    // Fences round the farm keep the tractor on it.
    const hm::Color wood = hm::Color::rgb8(122, 84, 48);
    for (int side = 0; side < 4; ++side) {
        hm::GameObject& fence = scene.create(fmt::format("Fence{}", side));
        const bool along_x = side < 2;
        // Sides 0 and 1 are the fences at +z and -z, 2 and 3 those at +x and -x. The middle of
        // each is 2 outside half_size; with the solid part 2 thick, its inner face is at half_size
        // + 1, which leaves room for a task point right on the edge.
        const float offset = (side % 2 == 0 ? 1.0f : -1.0f) * (half_size + 2.0f);
        fence.set_position(along_x ? glm::vec3(0, 0.6f, offset) : glm::vec3(offset, 0.6f, 0));
        // The extra 4 of length makes each rail reach the middle line of its neighbours, so the
        // corners are closed.
        const glm::vec3 extent =
            along_x ? glm::vec3(size + 4.0f, 1.2f, 0.3f) : glm::vec3(0.3f, 1.2f, size + 4.0f);
        fence.add<hm::MeshRenderer>(hm::Mesh::box(extent), hm::Material::colored(wood), true);
        // The solid part stands far higher and thicker than the rail it looks like: a tractor
        // driven at a rail its own wheels' height rode up onto it and over, off the farm.
        const glm::vec3 wall = along_x ? glm::vec3(size + 4.0f, kWallHeight, kWallThickness)
                                       : glm::vec3(kWallThickness, kWallHeight, size + 4.0f);
        auto& solid = fence.add<hm::BoxCollider>(wall);
        // The centre is relative to the fence, which stands at y = 0.6. Taking that off half the
        // height gives 2.4, so the solid part runs from the ground at 0 up to 6.
        solid.center = {0.0f, kWallHeight * 0.5f - 0.6f, 0.0f};
        solid.layer = hm::kLayerBarrier; // it stops a hitched implement too
    }
    // The campaign's own barn, silo and trees, so the kit's tasks happen on the same farm.
    hm::GameObject& barn = scene.create("Barn");
    barn.set_position({-half_size + 12.0f, 0.0f, half_size - 8.0f});
    barn.add<hm::MeshRenderer>(art::barn(), art::painted(), true);
    // The centre is half the height, 4 of 8, so the box stands on the ground instead of sinking
    // halfway into it. The silo's, 6 of 12, follows the same rule.
    barn.add<hm::BoxCollider>(glm::vec3(14.0f, 8.0f, 10.0f)).center = {0.0f, 4.0f, 0.0f};
    hm::GameObject& silo = scene.create("Silo");
    silo.set_position({half_size - 10.0f, 0.0f, half_size - 10.0f});
    silo.add<hm::MeshRenderer>(art::silo(), art::painted(), true);
    silo.add<hm::BoxCollider>(glm::vec3(6.0f, 12.0f, 6.0f)).center = {0.0f, 6.0f, 0.0f};
    for (int i = 0; i < 10; ++i) {
        // Outside the fences, so they dress the view without standing in a task's way.
        hm::GameObject& tree = scene.create(fmt::format("Tree{}", i + 1));
        // Ten trees have nine gaps between them, so i = 0 falls at -half_size and i = 9 at
        // +half_size. Even ones go along the +z side and odd ones along the -x side, five to each.
        const float along = -half_size + static_cast<float>(i) * (2.0f * half_size / 9.0f);
        tree.set_position(i % 2 == 0 ? glm::vec3(along, 0.0f, half_size + 9.0f)
                                     : glm::vec3(-half_size - 9.0f, 0.0f, along));
        // The tree's number cycles through 0 to 3, so neighbours along the count differ.
        tree.add<hm::MeshRenderer>(art::tree(i % 4), art::painted(), true);
    }
}

} // namespace scenes::kit
