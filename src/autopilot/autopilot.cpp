#include "autopilot/autopilot.hpp"

#include <algorithm>
#include <cmath>

#include "autopilot/steering.hpp"
#include "missions/BtnsController.hpp"
#include "missions/DirectionArrow.hpp"
#include "missions/EnableRespectiveMachine.hpp"
#include "missions/Manager.hpp"
#include "missions/TransportManager.hpp"
#include "missions/UIScript.hpp"
#include "platform/core/checked_cast.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/vehicle.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/ui_system.hpp"
#include "progress/General.hpp"
#include "progress/campaign.hpp"

namespace autopilot {

namespace {

constexpr float kPi = 3.14159265f;
/// The autopilot's turns at the field ends (the tractors turn tighter than this).
constexpr float kTurnRadius = 7.0f;

hm::GameObject* active_tractor(const UIScript& level)
{
    for (hm::GameObject* t : level.tractorArr) {
        if (t && t->active_in_hierarchy()) {
            return t;
        }
    }
    return nullptr;
}

bool shown(const hm::GameObject* o)
{
    return o && o->active_in_hierarchy();
}

float flat_distance(const glm::vec3& a, const glm::vec3& b)
{
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

} // namespace

void Autopilot::set_enabled(bool on)
{
    enabled_ = on;
    over_ = false;
    phase_ = Phase::Waiting;
    level_ = nullptr;
    route_.clear();
    if (on) {
        reserve_for_level();
    } else {
        if (hm::Engine* e = hm::Engine::current_or_null()) {
            e->input().clear_drive_override();
        }
    }
}

void Autopilot::drive(hm::Engine& engine, float throttle, float steer, bool brake)
{
    engine.input().set_drive_override({throttle, steer, brake});
}

bool Autopilot::press(hm::Engine& engine, hm::GameObject* button)
{
    if (!shown(button)) {
        return false;
    }
    auto* ui = engine.system<hm::UiSystem>();
    if (!ui) {
        return false;
    }
    auto centre = ui->center_of(*button);
    return centre && ui->click_at(*centre);
}

void Autopilot::plan_field(hm::GameObject& tractor)
{
    route_.clear();
    next_ = 0;
    Manager* manager = Manager::instance.get();
    if (!manager || manager->patches.empty()) {
        return;
    }
    collect_columns();
    // Passes alternate between the two halves of the field, so each turn is wide enough for
    // the tractor: 0, h, 1, h + 1, ...
    const size_t n = columns_.size();
    const size_t h = (n + 1) / 2;
    order_.clear();
    for (size_t i = 0; i < h; ++i) {
        order_.push_back(i);
        if (i + h < n) {
            order_.push_back(i + h);
        }
    }
    const float lead = 7.0f;  // run-in before the first patch of a pass
    const float trail = 7.0f; // the implement hangs behind the tractor
    const glm::vec3 from = tractor.position();
    bool up = true;
    {
        // Start with the end of the first column nearest to the tractor.
        const Column& first = columns_[order_[0]];
        up = std::fabs(from.z - first.zmin) < std::fabs(from.z - first.zmax);
    }
    glm::vec3 last{};
    for (size_t i = 0; i < order_.size(); ++i) {
        const Column& column = columns_[order_[i]];
        const float x = column.x;
        const float zmin = column.zmin;
        const float zmax = column.zmax;
        const float z0 = up ? zmin - lead : zmax + lead;
        const float z1 = up ? zmax + trail : zmin - trail;
        const glm::vec3 a{x, 0.0f, z0}, b{x, 0.0f, z1};
        if (i > 0) {
            // A headland turn beyond the field's end: a quarter circle out of the last pass,
            // straight across, a quarter circle into this one. Its reach past the end of the
            // pass stays within the turning radius, so the fence can stand close.
            const float side = a.x > last.x ? 1.0f : -1.0f;
            const float ahead = up ? -1.0f : 1.0f; // the way the last pass was driving
            const float r = std::min(kTurnRadius, std::fabs(a.x - last.x) * 0.5f);
            const float zt = ahead > 0.0f ? std::max(last.z, a.z) : std::min(last.z, a.z);
            const glm::vec3 c1{last.x + side * r, 0.0f, zt};
            const glm::vec3 c2{a.x - side * r, 0.0f, zt};
            for (int s = 1; s <= 4; ++s) {
                const float ang = 0.5f * kPi * static_cast<float>(s) / 4.0f;
                route_.push_back(
                    {c1.x - side * r * std::cos(ang), 0.0f, c1.z + ahead * r * std::sin(ang)});
            }
            const float across = std::fabs(c2.x - c1.x);
            const int cross_steps = static_cast<int>(across / 4.0f);
            for (int s = 1; s <= cross_steps; ++s) {
                const float t = static_cast<float>(s) / static_cast<float>(cross_steps + 1);
                route_.push_back({c1.x + (c2.x - c1.x) * t, 0.0f, zt + ahead * r});
            }
            for (int s = 0; s < 4; ++s) {
                const float ang = 0.5f * kPi * static_cast<float>(s) / 4.0f;
                route_.push_back(
                    {c2.x + side * r * std::sin(ang), 0.0f, c2.z + ahead * r * std::cos(ang)});
            }
        }
        const int steps = std::max(2, static_cast<int>(std::fabs(z1 - z0) / 4.0f));
        for (int s = 0; s <= steps; ++s) {
            route_.push_back(a + (b - a) * (static_cast<float>(s) / static_cast<float>(steps)));
        }
        last = b;
        up = !up;
    }
}

void Autopilot::collect_columns()
{
    columns_.clear();
    Manager* manager = Manager::instance.get();
    if (!manager) {
        return;
    }
    for (hm::GameObject* patch : manager->patches) {
        const glm::vec3 p = patch->position();
        const int key = hm::round_to_int(p.x * 4.0f);
        auto it = std::find_if(columns_.begin(), columns_.end(),
                               [&](const Column& c) { return c.key == key; });
        if (it == columns_.end()) {
            columns_.push_back({key, p.x, p.z, p.z});
            continue;
        }
        it->x = p.x;
        it->zmin = std::min(it->zmin, p.z);
        it->zmax = std::max(it->zmax, p.z);
    }
    std::sort(columns_.begin(), columns_.end(),
              [](const Column& a, const Column& b) { return a.key < b.key; });
}

void Autopilot::reserve_for_level()
{
    size_t route = 8; // the drives to the implement (6 points) and to the storage (8)
    if (Manager* manager = Manager::instance.get()) {
        columns_.reserve(manager->patches.size());
        order_.reserve(manager->patches.size());
        collect_columns();
        if (!columns_.empty()) {
            // A pass's points, its turn's eight and a crossing no wider than the whole field.
            const float width = columns_.back().x - columns_.front().x;
            const size_t crossing = static_cast<size_t>(std::fabs(width) / 4.0f) + 1;
            for (const Column& c : columns_) {
                route += static_cast<size_t>((c.zmax - c.zmin + 14.0f) / 4.0f) + 3 + 8 + crossing;
            }
        }
        columns_.clear();
    }
    if (auto* level = UIScript::instance.get()) {
        const auto n = static_cast<size_t>(campaign::clamp_level(General::CurrentLevel));
        if (n < level->levels.size() && level->levels[n]) {
            if (auto* counter = level->levels[n]->get<TransportManager>()) {
                bales_.reserve(counter->arr.size());
                route = std::max(route, counter->arr.size());
            }
        }
    }
    route_.reserve(route);
}

void Autopilot::plan_bales(hm::GameObject& tractor)
{
    route_.clear();
    next_ = 0;
    auto* level = UIScript::instance.get();
    if (!level) {
        return;
    }
    const auto n = static_cast<size_t>(campaign::clamp_level(General::CurrentLevel));
    if (n >= level->levels.size()) {
        return;
    }
    auto* counter = level->levels[n]->get<TransportManager>();
    if (!counter) {
        return;
    }
    // Nearest bale first.
    std::vector<glm::vec3>& left = bales_;
    left.clear();
    for (hm::GameObject* bale : counter->arr) {
        if (bale->active_self()) {
            left.push_back(bale->position());
        }
    }
    glm::vec3 at = tractor.position();
    while (!left.empty()) {
        auto it =
            std::min_element(left.begin(), left.end(), [&](const glm::vec3& a, const glm::vec3& b) {
                return flat_distance(a, at) < flat_distance(b, at);
            });
        route_.push_back(*it);
        at = *it;
        left.erase(it);
    }
}

bool Autopilot::follow(hm::Engine& engine, hm::GameObject& tractor, float speed)
{
    auto* vehicle = tractor.get<hm::VehicleController>();
    const glm::vec3 p = tractor.position();
    // Skip the points already passed, then steer at one a little ahead (pure pursuit).
    while (next_ < route_.size() && flat_distance(route_[next_], p) < 3.0f) {
        ++next_;
    }
    if (next_ >= route_.size()) {
        drive(engine, 0.0f, 0.0f, true);
        return true;
    }
    glm::vec3 target = route_[next_];
    if (next_ + 1 < route_.size() && flat_distance(target, p) < 5.0f) {
        target = route_[next_ + 1];
    }
    // Positive steer turns right (+x when facing +z).
    const float angle = bearing_to(tractor, target).angle;
    float steer = std::clamp(angle * 2.2f, -1.0f, 1.0f);
    const float kmh = vehicle ? vehicle->speed_kmh() : 0.0f;
    float throttle = speed;
    if (std::fabs(angle) > 0.6f && kmh > 10.0f) {
        throttle = 0.15f;
    }

    // Unstick: when the tractor has barely moved for three seconds, back off a little.
    if (reverse_frames_ > 0) {
        --reverse_frames_;
        drive(engine, -0.7f, reverse_steer_);
        return false;
    }
    if (flat_distance(p, last_position_) < 0.02f) {
        if (++stuck_frames_ > 180) {
            stuck_frames_ = 0;
            reverse_frames_ = 90;
            reverse_steer_ = -steer;
        }
    } else {
        stuck_frames_ = 0;
    }
    last_position_ = p;
    drive(engine, throttle, steer);
    return false;
}

void Autopilot::update(hm::Engine& engine)
{
    if (!enabled_) {
        return;
    }
    if (kit_.update(engine)) {
        over_ = kit_.level_over();
        return;
    }
    UIScript* level = UIScript::instance.get();
    if (!level) {
        over_ = false;
        phase_ = Phase::Waiting;
        return;
    }
    if (level != level_) {
        level_ = level;
        phase_ = Phase::Objective;
        over_ = false;
        route_.clear();
    }
    if (shown(level->dia_success) || shown(level->dia_failed)) {
        if (!over_) {
            engine.input().clear_drive_override();
        }
        over_ = true;
        phase_ = Phase::Done;
        return;
    }
    if (shown(level->dia_pause)) {
        return;
    }
    hm::GameObject* tractor = active_tractor(*level);
    if (!tractor) {
        return;
    }
    auto* machine = tractor->get<EnableRespectiveMachine>();
    const int slot = campaign::slot_of(campaign::clamp_level(General::CurrentLevel));
    if (wait_frames_ > 0) {
        --wait_frames_;
        drive(engine, 0.0f, 0.0f, true);
        return;
    }
    switch (phase_) {
    case Phase::Waiting:
    case Phase::Objective: {
        drive(engine, 0.0f, 0.0f, true);
        auto* ok = level->btn_okay ? level->btn_okay->get<hm::Button>() : nullptr;
        if (shown(level->objective) && ok && ok->interactable && press(engine, level->btn_okay)) {
            wait_frames_ = 10;
        }
        // Play starts with OK, whoever pressed it; a level whose objective has not opened yet
        // (the first frames) is still waiting for it.
        if (level->briefed() && !shown(level->objective)) {
            if (slot == campaign::kBaleSlot) {
                plan_bales(*tractor);
                phase_ = Phase::Bales;
            } else if (machine && machine->attached()) {
                // Taken over in the middle of the job (stopped and started again): the
                // implement is on already, so go on from lowering it.
                phase_ = Phase::Lower;
            } else {
                const auto n = static_cast<size_t>(campaign::clamp_level(General::CurrentLevel));
                route_.clear();
                next_ = 0;
                if (n < level->machineArea.size()) {
                    const glm::vec3 area = level->machineArea[n]->position();
                    const glm::vec3 from = tractor->position();
                    for (int s = 1; s <= 6; ++s) {
                        route_.push_back(from + (area - from) * (static_cast<float>(s) / 6.0f));
                    }
                }
                phase_ = Phase::ToImplement;
            }
        }
        break;
    }
    case Phase::ToImplement:
        if (machine && shown(machine->btnAttach)) {
            drive(engine, 0.0f, 0.0f, true);
            phase_ = Phase::Attach;
            wait_frames_ = 20;
            break;
        }
        if (follow(engine, *tractor, 0.6f)) {
            // At the area's centre without the button: creep forward until the volume is met.
            drive(engine, 0.2f, 0.0f);
        }
        break;
    case Phase::Attach:
        if (machine && machine->attached()) {
            phase_ = Phase::Lower;
            wait_frames_ = 10;
        } else if (machine && !press(engine, machine->btnAttach)) {
            phase_ = Phase::ToImplement;
        }
        break;
    case Phase::Lower:
        if (machine && static_cast<size_t>(slot) < machine->BtnsPanel.size()) {
            hm::GameObject* panel = machine->BtnsPanel[static_cast<size_t>(slot)];
            auto* updown = panel ? panel->get<BtnsController>() : nullptr;
            if (updown && !updown->machineDownStatus) {
                press(engine, updown->btnDown);
            }
        }
        plan_field(*tractor);
        phase_ = Phase::Work;
        break;
    case Phase::Work:
        if (follow(engine, *tractor, 0.75f)) {
            // Every pass driven; any patch still open gets a pass of its own.
            if (Manager* m = Manager::instance.get(); m && !m->areaCompleted) {
                plan_field(*tractor);
            }
        }
        break;
    case Phase::Bales:
        if (TransportManager* counter =
                level->levels[static_cast<size_t>(campaign::clamp_level(General::CurrentLevel))]
                    ->get<TransportManager>();
            counter && counter->flag) {
            route_.clear();
            next_ = 0;
            if (auto* arrow_obj = hm::GameObject::find("Arrow")) {
                if (auto* arrow = arrow_obj->get<DirectionArrow>(); arrow && arrow->target) {
                    const glm::vec3 to = arrow->target->position();
                    const glm::vec3 from = tractor->position();
                    for (int s = 1; s <= 8; ++s) {
                        route_.push_back(from + (to - from) * (static_cast<float>(s) / 8.0f));
                    }
                }
            }
            phase_ = Phase::ToStorage;
            break;
        }
        if (follow(engine, *tractor, 0.6f)) {
            plan_bales(*tractor);
        }
        break;
    case Phase::ToStorage:
        if (follow(engine, *tractor, 0.6f)) {
            drive(engine, 0.25f, 0.0f);
        }
        break;
    case Phase::Done:
        break;
    }
}

} // namespace autopilot
