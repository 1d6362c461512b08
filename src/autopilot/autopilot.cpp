#include "autopilot/autopilot.hpp"

#include <algorithm>
#include <cmath>

#include "autopilot/steering.hpp"
#include "hud/field_guide.hpp"
#include "hud/tractor_list.hpp"
#include "missions/BtnsController.hpp"
#include "missions/DirectionArrow.hpp"
#include "missions/EnableRespectiveMachine.hpp"
#include "missions/Manager.hpp"
#include "missions/TransportManager.hpp"
#include "missions/UIScript.hpp"
#include "missions/field_route.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/vehicle.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/ui_system.hpp"
#include "progress/General.hpp"
#include "progress/campaign.hpp"

namespace autopilot {

namespace {

/// Metres driven straight in along the first line before it starts.
constexpr float kLeadIn = 8.0f;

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
    hud::FieldGuide* guide = hud::FieldGuide::instance.get();
    if (!manager || manager->patches.empty() || !guide || guide->plan.empty()) {
        return;
    }
    // The guide's own route (the lines the player sees), each pass run on a little past its
    // last patch so the implement surely touches it.
    const route::Plan& plan = guide->driven;
    if (plan.empty()) {
        return;
    }
    turn_radius_ = plan.turn_radius;
    // Taken over in the middle of the job: on from the first pass with work left, from where
    // the tractor is when it already drives along it.
    size_t pass = 0;
    while (pass + 1 < plan.passes.size() && guide->pass_done(pass)) {
        ++pass;
    }
    const glm::vec3 from = tractor.position();
    const glm::vec2 at{from.x, from.z};
    const route::Pass& first = plan.passes[pass];
    const glm::vec2 way = glm::normalize(first.to - first.from + glm::vec2(1e-6f, 0.0f));
    size_t begin = plan.pass_starts[pass];
    const size_t end =
        pass + 1 < plan.passes.size() ? plan.pass_starts[pass + 1] : plan.path.size();
    const route::Offset on = route::offset_from(first, at);
    const glm::vec3 f = tractor.forward();
    const bool along_it = std::fabs(on.across) < 2.0f && on.along > -kLeadIn - 4.0f &&
                          on.along < glm::length(first.to - first.from) &&
                          glm::dot(glm::vec2(f.x, f.z), way) > 0.8f;
    route_.reserve(route_.size() + plan.path.size() + 64);
    if (along_it) {
        // The nearest point of the pass ahead of the tractor.
        while (begin + 1 < end && glm::dot(plan.path[begin] - at, way) < 3.0f) {
            ++begin;
        }
    } else {
        // In along the line from behind its start, so the implement is straight on it.
        const glm::vec2 start = plan.path[begin];
        const glm::vec2 lead = start - way * kLeadIn;
        const float approach = glm::length(lead - at);
        const int steps = std::max(1, static_cast<int>(approach / 2.0f));
        for (int s = 1; s <= steps; ++s) {
            const glm::vec2 q =
                at + (lead - at) * (static_cast<float>(s) / static_cast<float>(steps));
            route_.push_back({q.x, 0.0f, q.y});
        }
        for (int s = 1; s < static_cast<int>(kLeadIn); ++s) {
            const glm::vec2 q = lead + way * static_cast<float>(s);
            route_.push_back({q.x, 0.0f, q.y});
        }
    }
    for (size_t i = begin; i < plan.path.size(); ++i) {
        const glm::vec2 q = plan.path[i];
        route_.push_back({q.x, 0.0f, q.y});
    }
}

void Autopilot::plan_leftovers(hm::GameObject& tractor)
{
    // Patches a pass missed: each driven over, nearest first, and on past it by the
    // implement's length behind the tractor so the implement crosses it too.
    route_.clear();
    next_ = 0;
    Manager* manager = Manager::instance.get();
    if (!manager) {
        return;
    }
    const hud::FieldGuide* guide = hud::FieldGuide::instance.get();
    const float behind = guide ? guide->implement.behind : 3.6f;
    std::vector<glm::vec3>& left = bales_;
    left.clear();
    for (hm::GameObject* patch : manager->patches) {
        if (!hud::worked(*patch)) {
            left.push_back(patch->position());
        }
    }
    glm::vec3 at = tractor.position();
    while (!left.empty()) {
        auto it =
            std::min_element(left.begin(), left.end(), [&](const glm::vec3& a, const glm::vec3& b) {
                return flat_distance(a, at) < flat_distance(b, at);
            });
        const glm::vec3 target{it->x, 0.0f, it->z};
        const glm::vec3 d = target - glm::vec3(at.x, 0.0f, at.z);
        const float len = std::max(glm::length(d), 1e-3f);
        route_.push_back(target);
        at = target + d / len * (behind + 2.0f);
        route_.push_back(at);
        left.erase(it);
    }
}

void Autopilot::reserve_for_level()
{
    size_t route = 8; // the drives to the implement (6 points) and to the storage (8)
    if (Manager* manager = Manager::instance.get()) {
        bales_.reserve(manager->patches.size()); // the leftover patches share it
        route = std::max(route, 2 * manager->patches.size());
    }
    if (const hud::FieldGuide* guide = hud::FieldGuide::instance.get()) {
        // The guide's path, the approach and the lead-in.
        route = std::max(route, guide->driven.path.size() + 200);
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
    // Skip the points already passed, and those the tractor cannot turn tightly enough to
    // reach from where it is (it would circle one for ever), then steer at one a little ahead
    // (pure pursuit).
    while (next_ < route_.size()) {
        const Bearing b = bearing_to(tractor, route_[next_]);
        const float needed = b.distance / (2.0f * std::max(std::fabs(std::sin(b.angle)), 1e-3f));
        const bool unreachable = needed < 0.7f * turn_radius_ && next_ + 1 < route_.size();
        if (b.distance >= 3.0f && !unreachable) {
            break;
        }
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
            // Every pass driven; any patch still open is driven over on its own.
            if (Manager* m = Manager::instance.get(); m && !m->areaCompleted) {
                plan_leftovers(*tractor);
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
