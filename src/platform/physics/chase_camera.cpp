/*
 * Keeps a camera on a target vehicle in chase, top-down or orbit mode. Each late update runs
 * place, which gets the goal from wanted_position, eases toward it, lifts the result clear of the
 * ground and turns toward the target. Creation and a change of target go through snap, the same
 * path without easing. The target can be null: place returns early then, and wanted_position,
 * which dereferences it, relies on that.
 */
#include "platform/physics/chase_camera.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine.hpp"
#include "platform/physics/physics_system.hpp"

namespace hm {

GameObject* ChaseCamera::target() const
{
    return target_.get();
}

int ChaseCamera::selected_index() const
{
    if (tractorArr.empty()) {
        return -1;
    }
    const int v = selected_vehicle ? selected_vehicle() : 0;
    // A number outside the list (an old or tampered save) follows tractor 0.
    return (v >= 0 && static_cast<size_t>(v) < tractorArr.size()) ? v : 0;
}

void ChaseCamera::follow_selected()
{
    // An empty list or a null entry leaves target_ as it was, which is how the vehicle handed to
    // set_vehicle stays when the list offers none.
    const int i = selected_index();
    if (i >= 0 && tractorArr[static_cast<size_t>(i)]) {
        target_ = tractorArr[static_cast<size_t>(i)];
    }
}

void ChaseCamera::on_create()
{
    follow_selected();
    snap();
}

void ChaseCamera::set_vehicle(GameObject* v)
{
    // The usual set-up for the handed vehicle first...
    target_ = v;
    snap();
    // ...then the saved vehicle of our own list wins.
    follow_selected();
    snap();
}

void ChaseCamera::set_target(GameObject* t)
{
    target_ = t;
    snap();
}

void ChaseCamera::zoom_by(float factor)
{
    // A NaN would pass through clamp unchanged and stay in zoom through every later
    // multiplication.
    if (std::isfinite(factor) && factor > 0.0f) {
        zoom = std::clamp(zoom * factor, min_zoom, max_zoom);
    }
}

CameraMode ChaseCamera::cycle_mode()
{
    switch (mode) {
    case CameraMode::Chase:
        mode = CameraMode::TopDown;
        break;
    case CameraMode::TopDown:
        mode = CameraMode::Orbit;
        break;
    case CameraMode::Orbit:
        mode = CameraMode::Chase;
        break;
    }
    return mode;
}

float ChaseCamera::upright_pull() const
{
    const Screen& screen = go().scene().engine().screen();
    // Landscape and square screens need no pull, and a zero width must not reach the division.
    if (screen.width <= 0 || screen.height <= screen.width) {
        return 1.0f;
    }
    const float tall = static_cast<float>(screen.height) / static_cast<float>(screen.width);
    // A 1080 by 1920 screen has tall = 1.78 and pulls back by 1.33, unless max_upright_pull is
    // lower. The inner max keeps that cap from bringing the camera closer than normal.
    return std::min(std::sqrt(tall), std::max(max_upright_pull, 1.0f));
}

glm::vec3 ChaseCamera::wanted_position(float dt) const
{
    const GameObject& t = *target_.get();
    float distance = default_distance;
    float height = default_height;
    if (const auto* cfg = t.get<CameraConfig>()) {
        distance = cfg->distance;
        height = cfg->height;
    }
    distance *= zoom * upright_pull();
    height *= zoom * upright_pull();
    const glm::vec3 p = t.position();
    switch (mode) {
    case CameraMode::TopDown: {
        glm::vec3 f = t.forward();
        f.y = 0.0f;
        // A target pointing straight up or down has no flat direction, and normalizing a zero
        // vector would give NaN, so +z stands in.
        f = glm::length(f) > 1e-4f ? glm::normalize(f) : glm::vec3(0, 0, 1);
        // Straight down over a point ahead of the target, a little south of it, so "up" on
        // the screen is north, as on the level's map: the two agree however the tractor turns.
        return p + f * top_down_lead + glm::vec3(0.0f, top_down_height * zoom, 0.0f) -
               glm::vec3(0.0f, 0.0f, 1.0f);
    }
    case CameraMode::Orbit: {
        // Angle 0 puts the camera on the +z side of the target, 90 on the +x side.
        const float a = glm::radians(orbit_angle_ + orbit_speed_deg * dt);
        return p + glm::vec3(std::sin(a) * distance, height, std::cos(a) * distance);
    }
    case CameraMode::Chase:
        break;
    }
    glm::vec3 back = -t.forward();
    back.y = 0.0f;
    back = glm::length(back) > 1e-4f ? glm::normalize(back) : glm::vec3(0, 0, -1);
    return p + back * distance + glm::vec3(0.0f, height, 0.0f);
}

float ChaseCamera::ground_below(const glm::vec3& p) const
{
    if (const auto* physics = go().scene().engine().system<PhysicsSystem>()) {
        if (auto h = physics->ground_height(p.x, p.z, p.y + 100.0f)) {
            return *h;
        }
    }
    // Without physics or a ground hit the floor is so low that place never lifts the camera.
    return -1e30f;
}

void ChaseCamera::place(float dt, bool jump)
{
    GameObject* t = target_.get();
    if (!t) {
        return;
    }
    if (mode == CameraMode::Orbit) {
        // The angle advances here, once per call, which is why wanted_position gets a dt of 0
        // below.
        orbit_angle_ = std::fmod(orbit_angle_ + orbit_speed_deg * dt, 360.0f);
    }
    const glm::vec3 wanted = wanted_position(0.0f);
    glm::vec3 pos = wanted;
    // A target that is suddenly far off, as after a teleport, is cut to instead of chased; the
    // rotation jumps as well.
    if (glm::distance(go().position(), wanted) > snap_distance) {
        jump = true;
    }
    if (!jump) {
        // The exponential makes easing independent of frame rate: at speed 5, one step of 0.1 s
        // leaves 61% of the gap, and so do two of 0.05 s. With dt 0, as in a paused game, k is 0
        // and the camera holds still.
        const float k = 1.0f - std::exp(-follow_speed * dt);
        pos = go().position() + (wanted - go().position()) * k;
    }
    // The floor is applied after easing, since a point on the way can lie inside a hill even when
    // the goal does not.
    const float floor = ground_below(pos) + ground_clearance;
    if (pos.y < floor) {
        pos.y = floor;
    }
    go().set_position(pos);
    glm::vec3 look = t->position() + glm::vec3(0.0f, look_height, 0.0f);
    if (mode == CameraMode::TopDown) {
        // Down at the point ahead the view stands over.
        glm::vec3 f = t->forward();
        f.y = 0.0f;
        f = glm::length(f) > 1e-4f ? glm::normalize(f) : glm::vec3(0, 0, 1);
        look = t->position() + f * top_down_lead;
    }
    // Too close to give a direction, so the old rotation stays.
    if (glm::length(look - pos) < 1e-4f) {
        return;
    }
    // look_at turns the object fully at once, so the old rotation is kept to blend from.
    const glm::quat before = go().rotation();
    go().look_at(look);
    if (!jump) {
        const float k = 1.0f - std::exp(-rotation_speed * dt);
        go().set_rotation(glm::slerp(before, go().rotation(), k));
    }
}

void ChaseCamera::snap()
{
    place(0.0f, true);
}

void ChaseCamera::on_late_update()
{
    GameObject* t = target_.get();
    const bool ready = t && t->active_in_hierarchy();
    // The first update with an active target jumps, so the view does not glide in from where the
    // object was created; placed_ then stays true and later updates ease.
    place(go().scene().engine().time().delta_time(), ready && !placed_);
    placed_ = placed_ || ready;
}

} // namespace hm
