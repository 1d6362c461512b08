/*
 * Turns campaign.json into checked, typed campaign data and hands it to the scenes. Small readers
 * fetch one value each and throw a BadEntry that names its place in the document; parse_campaign
 * builds everything from them and turns the first fault into an error text. load_campaign adds the
 * file name and stores a good result in a cache shared by the whole program, which campaign()
 * fills on first use. Patch size and fields are read before the levels, because each field level
 * is measured against them. The remaining functions derive display texts and wheel measurements
 * from the loaded data.
 */
#include "scenes/campaign_data.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/data_files.hpp"
#include "progress/campaign.hpp"

namespace scenes {

namespace {

using nlohmann::json;

// What the game can draw and play: every position within 2 km of the farm's centre (the
// renderer's cells and the physics stay exact there), every size positive and at most 1 km.
constexpr float kMaxCoordinate = 2000.0f;
constexpr float kMaxSize = 1000.0f;
constexpr size_t kMaxWater = 64;

/// A bad entry: the place and what is wrong.
struct BadEntry : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every reader goes through here, so a missing key or a non-object is reported in one form, such
// as "levels[3].start.yaw: missing". An empty place stands for the top level. The reference points
// into the document and lasts no longer than it does.
const json& member(const json& obj, const std::string& place, const char* key)
{
    if (!obj.is_object()) {
        throw BadEntry((place.empty() ? std::string("the top level") : place) +
                       ": expected an object");
    }
    auto it = obj.find(key);
    if (it == obj.end()) {
        throw BadEntry(place + (place.empty() ? "" : ".") + key + ": missing");
    }
    return *it;
}

std::string child(const std::string& place, const char* key)
{
    return place.empty() ? key : place + "." + key;
}

float number(const json& obj, const std::string& place, const char* key)
{
    const json& v = member(obj, place, key);
    // The finite test is for numbers that JSON can write but a float cannot hold, such as 1e39.
    if (!v.is_number() || !std::isfinite(v.get<float>())) {
        throw BadEntry(child(place, key) + ": expected a number in the range of a float");
    }
    return v.get<float>();
}

int integer(const json& obj, const std::string& place, const char* key, int lo, int hi)
{
    const json& v = member(obj, place, key);
    // A number written with a decimal point, such as 5.0, is not an integer to the JSON library
    // and is refused.
    if (!v.is_number_integer()) {
        throw BadEntry(child(place, key) + ": expected an integer");
    }
    // Read as 64 bits so the range is checked before narrowing: 3000000000 is reported as outside
    // the range instead of wrapping into an int. Both ends are allowed.
    const auto i = v.get<int64_t>();
    if (i < lo || i > hi) {
        throw BadEntry(child(place, key) + ": " + std::to_string(i) + " is outside " +
                       std::to_string(lo) + ".." + std::to_string(hi));
    }
    return static_cast<int>(i);
}

std::string text(const json& obj, const std::string& place, const char* key)
{
    const json& v = member(obj, place, key);
    if (!v.is_string()) {
        throw BadEntry(child(place, key) + ": expected a string");
    }
    return v.get<std::string>();
}

/// Two finite numbers [x, z].
bool is_point(const json& v)
{
    return v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number() &&
           std::isfinite(v[0].get<float>()) && std::isfinite(v[1].get<float>());
}

// Checks the shape only. The same two numbers may be a place or a size, so the caller passes the
// result on to position or extent for the range.
glm::vec2 pair(const json& obj, const std::string& place, const char* key)
{
    const json& v = member(obj, place, key);
    if (!is_point(v)) {
        throw BadEntry(child(place, key) + ": expected two numbers [x, z]");
    }
    return {v[0].get<float>(), v[1].get<float>()};
}

/// A point the game can reach: both numbers within kMaxCoordinate of the centre.
glm::vec2 position(glm::vec2 p, const std::string& place)
{
    // The limit holds for each axis, not for the distance: [2000, 2000] passes although it lies
    // about 2828 m from the centre.
    if (std::abs(p.x) > kMaxCoordinate || std::abs(p.y) > kMaxCoordinate) {
        throw BadEntry(place + ": " + fmt::format("[{:g}, {:g}]", p.x, p.y) + " is more than " +
                       fmt::format("{:g}", kMaxCoordinate) + " m from the farm's centre");
    }
    return p;
}

/// A size: both numbers above 0 and at most kMaxSize.
glm::vec2 extent(glm::vec2 s, const std::string& place)
{
    // Written as the negation of what is allowed, so a NaN, which fails every comparison, would be
    // refused too.
    if (!(s.x > 0.0f && s.y > 0.0f && s.x <= kMaxSize && s.y <= kMaxSize)) {
        throw BadEntry(place + ": " + fmt::format("[{:g}, {:g}]", s.x, s.y) +
                       " is not a size above 0 and at most " + fmt::format("{:g}", kMaxSize) +
                       " m");
    }
    return s;
}

// A count of 0 means any length, the empty list included; callers that pass it set their own
// limits.
const json& list(const json& obj, const std::string& place, const char* key, size_t count)
{
    const json& v = member(obj, place, key);
    if (!v.is_array()) {
        throw BadEntry(child(place, key) + ": expected a list");
    }
    if (count && v.size() != count) {
        throw BadEntry(child(place, key) + ": expected " + std::to_string(count) +
                       " entries, found " + std::to_string(v.size()));
    }
    return v;
}

/// A number that must lie in lo..hi (a tractor's mass or wheel size).
float bounded(const json& obj, const std::string& place, const char* key, float lo, float hi)
{
    const float v = number(obj, place, key);
    // number has already refused anything not finite, so these two comparisons settle the range,
    // both ends included.
    if (v < lo || v > hi) {
        throw BadEntry(child(place, key) + ": " + fmt::format("{:g}", v) + " is outside " +
                       fmt::format("{:g}..{:g}", lo, hi));
    }
    return v;
}

// The name comes from the tractor entry, as the physics object has none of its own. The ranges
// keep mass, engine force, speeds and wheel sizes above zero, while the two brake values may be 0.
hm::VehicleSpec vehicle_physics(const json& obj, const std::string& place, const std::string& name)
{
    hm::VehicleSpec s;
    s.name = name;
    s.mass = bounded(obj, place, "mass_kg", 100.0f, 100000.0f);
    s.engine_force = bounded(obj, place, "engine_force_n", 100.0f, 1.0e6f);
    s.top_speed_kmh = bounded(obj, place, "top_speed_kmh", 1.0f, 200.0f);
    s.reverse_speed_kmh = bounded(obj, place, "reverse_speed_kmh", 1.0f, 100.0f);
    s.max_steer_deg = bounded(obj, place, "max_steer_deg", 5.0f, 60.0f);
    s.steer_speed_deg = bounded(obj, place, "steer_speed_deg", 1.0f, 1000.0f);
    s.brake_force = bounded(obj, place, "brake_force", 0.0f, 10000.0f);
    s.rolling_brake = bounded(obj, place, "rolling_brake", 0.0f, 10000.0f);
    s.wheel_radius = bounded(obj, place, "wheel_radius", 0.1f, 3.0f);
    s.front_wheel_radius = bounded(obj, place, "front_wheel_radius", 0.1f, 3.0f);
    const json& body = member(obj, place, "body_size");
    // The order matters: the array, its length and the number types are tested before any value is
    // read, as reading a string as a float would throw the library's own error, without the place.
    // Each side is at least 0.5 m; width and height go up to 10 m, length up to 20 m.
    if (!body.is_array() || body.size() != 3 || !body[0].is_number() || !body[1].is_number() ||
        !body[2].is_number() || body[0].get<float>() < 0.5f || body[1].get<float>() < 0.5f ||
        body[2].get<float>() < 0.5f || body[0].get<float>() > 10.0f ||
        body[1].get<float>() > 10.0f || body[2].get<float>() > 20.0f) {
        throw BadEntry(child(place, "body_size") +
                       ": expected three numbers [width, height, length] in metres");
    }
    s.body_size = {body[0].get<float>(), body[1].get<float>(), body[2].get<float>()};
    s.wheel_base = bounded(obj, place, "wheel_base", 0.5f, 10.0f);
    s.track_width = bounded(obj, place, "track_width", 0.5f, 5.0f);
    s.ride_height = bounded(obj, place, "ride_height", 0.2f, 5.0f);
    return s;
}

// Indexes count from 0 in messages: "levels[3]" is the fourth level.
std::string at(const char* key, size_t i)
{
    return std::string(key) + "[" + std::to_string(i) + "]";
}

// Empty until a load has succeeded. Being local to the function, it is built at first use and does
// not depend on the order in which other statics start.
std::optional<CampaignData>& cache()
{
    static std::optional<CampaignData> data;
    return data;
}

} // namespace

int TractorSpec::shown_top_speed_kmh() const
{
    // The drive eases off to no pull at its top speed, so a straight run settles there.
    return static_cast<int>(std::lround(physics.top_speed_kmh));
}

// Power is force times speed, with km/h divided by 3.6 for m/s: 20000 N at 36 km/h is 10 m/s and
// 200000 W, shown as 268 hp. It is a nominal figure, full engine force taken at top speed.
int TractorSpec::shown_power_hp() const
{
    constexpr float kWattsPerHp = 745.7f;
    return static_cast<int>(
        std::lround(physics.engine_force * (physics.top_speed_kmh / 3.6f) / kWattsPerHp));
}

float TractorSpec::shown_mass_t() const
{
    return physics.mass / 1000.0f;
}

// Names and values are two separate texts matched line by line, so a line added or moved here
// needs the same change in stats_values.
std::string TractorSpec::stats_names() const
{
    return "Power\nTop speed\nWeight\nClass";
}

std::string TractorSpec::stats_values() const
{
    return fmt::format("{} hp\n{} km/h\n{:.1f} t\n{}", shown_power_hp(), shown_top_speed_kmh(),
                       shown_mass_t(), kind);
}

// Stops at the first fault: error then holds its text, and the partly filled data is dropped. On
// success error is left untouched.
std::optional<CampaignData> parse_campaign(const json& doc, std::string& error)
{
    try {
        CampaignData d;
        d.patch_size = number(doc, "", "patch_size");
        d.letter_pause = bounded(doc, "", "letter_pause", 0.0f, 1.0f);
        if (d.patch_size < 1.0f || d.patch_size > 20.0f) {
            throw BadEntry("patch_size: must be between 1 and 20");
        }
        // The exact count matters: the levels below pick their field by mode number without a
        // further bounds check.
        const json& fields = list(doc, "", "fields", campaign::kModes);
        for (size_t i = 0; i < fields.size(); ++i) {
            const std::string p = at("fields", i);
            FieldLayout f;
            f.mode = text(fields[i], p, "mode");
            f.area = text(fields[i], p, "area");
            f.center = position(pair(fields[i], p, "center"), child(p, "center"));
            f.size = extent(pair(fields[i], p, "size"), child(p, "size"));
            f.storage = position(pair(fields[i], p, "storage"), child(p, "storage"));
            d.fields.push_back(f);
        }
        // Any number of entries up to kMaxWater will do, none included.
        const json& water = list(doc, "", "water", 0);
        if (water.size() > kMaxWater) {
            throw BadEntry("water: at most " + std::to_string(kMaxWater) + " entries, found " +
                           std::to_string(water.size()));
        }
        for (size_t i = 0; i < water.size(); ++i) {
            const std::string p = at("water", i);
            const std::string name = text(water[i], p, "name");
            // The axes are separate keys here, so each is bounded alone and a message names the
            // one at fault, such as "water[2].x".
            const glm::vec2 centre = {bounded(water[i], p, "x", -kMaxCoordinate, kMaxCoordinate),
                                      bounded(water[i], p, "z", -kMaxCoordinate, kMaxCoordinate)};
            const glm::vec2 size =
                extent({number(water[i], p, "w"), number(water[i], p, "d")}, p + " [w, d]");
            d.water.push_back({name, centre, size});
        }
        // Exactly kTractors entries are required, which lets tractor_physics fall back on the
        // first one.
        const json& tractors = list(doc, "", "tractors", campaign::kTractors);
        for (size_t i = 0; i < tractors.size(); ++i) {
            const std::string p = at("tractors", i);
            TractorSpec t;
            t.name = text(tractors[i], p, "name");
            t.kind = text(tractors[i], p, "class");
            t.price = integer(tractors[i], p, "price", 0, 100000000);
            t.physics =
                vehicle_physics(member(tractors[i], p, "physics"), child(p, "physics"), t.name);
            d.tractors.push_back(std::move(t));
        }
        // Comes after patch_size and fields, which the fit test of each field level uses.
        const json& levels = list(doc, "", "levels", campaign::kLevels);
        for (size_t i = 0; i < levels.size(); ++i) {
            const std::string p = at("levels", i);
            const json& l = levels[i];
            LevelSpec s;
            s.objective = text(l, p, "objective");
            s.score = integer(l, p, "score", 0, 10000000);
            s.par_seconds = integer(l, p, "par_seconds", 10, 7200);
            const json& start = member(l, p, "start");
            const std::string at_start = child(p, "start");
            s.start = {bounded(start, at_start, "x", -kMaxCoordinate, kMaxCoordinate),
                       bounded(start, at_start, "z", -kMaxCoordinate, kMaxCoordinate)};
            s.start_yaw = bounded(start, at_start, "yaw", -360.0f, 360.0f);
            const json& area = member(l, p, "implement_area");
            const std::string at_area = child(p, "implement_area");
            s.implement_area = {bounded(area, at_area, "x", -kMaxCoordinate, kMaxCoordinate),
                                bounded(area, at_area, "z", -kMaxCoordinate, kMaxCoordinate)};
            // The level's number, not its content, decides which part is read. A bale level gets
            // bales and keeps the default cols and rows; any other level gets a grid and no bales.
            // A key belonging to the other kind is ignored.
            if (campaign::is_bale_level(static_cast<int>(i))) {
                const json& bales = list(l, p, "bales", 0);
                if (bales.empty() || bales.size() > 40) {
                    throw BadEntry(child(p, "bales") + ": a bale level needs 1 to 40 bales");
                }
                for (size_t b = 0; b < bales.size(); ++b) {
                    const json& xz = bales[b];
                    // pair looks a value up by key and list elements have none, so the shape is
                    // tested here and the index is put into the message by hand.
                    if (!is_point(xz)) {
                        throw BadEntry(child(p, "bales") + "[" + std::to_string(b) +
                                       "]: expected two numbers [x, z]");
                    }
                    s.bales.push_back(position({xz[0].get<float>(), xz[1].get<float>()},
                                               child(p, "bales") + "[" + std::to_string(b) + "]"));
                }
            } else {
                const json& field = member(l, p, "field");
                s.cols = integer(field, child(p, "field"), "cols", 1, 64);
                s.rows = integer(field, child(p, "field"), "rows", 1, 64);
                // The patches must fit the mode's field, or the level cannot be finished.
                const FieldLayout& f =
                    d.fields[static_cast<size_t>(campaign::mode_of(static_cast<int>(i)))];
                // An exact fit passes: with 4 m patches, 10 columns need 40 m, so a field 40 m
                // wide will do and one 39 m wide is refused.
                if (static_cast<float>(s.cols) * d.patch_size > f.size.x ||
                    static_cast<float>(s.rows) * d.patch_size > f.size.y) {
                    throw BadEntry(child(p, "field") +
                                   fmt::format(": {} x {} patches of {:g} m do not fit the {} "
                                               "field ({:g} x {:g} m)",
                                               s.cols, s.rows, d.patch_size, f.mode, f.size.x,
                                               f.size.y));
                }
            }
            d.levels.push_back(std::move(s));
        }
        return d;
    } catch (const BadEntry& e) {
        error = e.what();
    } catch (const json::exception& e) {
        // Errors raised by the JSON library itself carry its own wording, without the place that a
        // BadEntry names.
        error = e.what();
    }
    return std::nullopt;
}

// The cache is replaced only once the whole file has passed, so a failed reload leaves the earlier
// data in use.
bool load_campaign(std::string& error)
{
    const std::string file = hm::data_file("campaign.json").string();
    auto doc = hm::read_data_file(file, error);
    if (!doc) {
        return false; // the error names the file and the place
    }
    std::string why;
    auto data = parse_campaign(*doc, why);
    if (!data) {
        error = file + ": " + why;
        return false;
    }
    // A reload frees the old lists: references to tractors or levels taken from campaign() before
    // it must not be used afterwards.
    cache() = std::move(data);
    return true;
}

// Loads on first use and throws if that fails. Nothing is cached then, so the next call reads the
// file again. Calling load_campaign first gives the error as text instead of an exception.
const CampaignData& campaign()
{
    if (!cache()) {
        std::string error;
        if (!load_campaign(error)) {
            throw std::runtime_error(error);
        }
    }
    return *cache();
}

std::string result_title(int slot)
{
    switch (slot) {
    case 0:
        return "FIELD PLOUGHED!";
    case 1:
        return "FIELD SEEDED!";
    case 2:
        return "FIELD SPRAYED!";
    case 3:
        return "FIELD HARVESTED!";
    // Any number outside 0 to 3, negative ones included, gets the bale title.
    default:
        return "BALES DELIVERED!";
    }
}

// A negative or too large number gives the first tractor's physics instead of failing. The
// reference points into the cached data.
const hm::VehicleSpec& tractor_physics(int vehicle)
{
    const auto& list = campaign().tractors;
    const bool known = vehicle >= 0 && static_cast<size_t>(vehicle) < list.size();
    return list[known ? static_cast<size_t>(vehicle) : 0].physics;
}

art::TractorWheels tractor_wheels(int vehicle)
{
    const hm::VehicleSpec& spec = tractor_physics(vehicle);
    // Widens the rear tyres by 12% per step in the list: vehicle 0 gets 0.5 m and vehicle 3 gets
    // 0.5 x 1.36 = 0.68 m. A negative number counts as 0.
    const float s = 1.0f + 0.12f * static_cast<float>(std::max(vehicle, 0));
    art::TractorWheels w;
    w.rear_radius = spec.wheel_radius;
    w.front_radius = spec.front_wheel_radius;
    // Both axles are shifted 0.4 m forward of the middle, which keeps their distance: a wheel base
    // of 2.4 m puts the rear at -0.8 and the front at 1.6.
    w.rear_z = -spec.wheel_base * 0.5f + 0.4f;
    w.front_z = spec.wheel_base * 0.5f + 0.4f;
    // Half the track plus 0.15 m on each side: a track of 1.6 m gives 0.95 m.
    w.half_track = spec.track_width * 0.5f + 0.15f;
    w.rear_width = 0.5f * s;
    return w;
}

} // namespace scenes
