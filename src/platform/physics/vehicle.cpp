/*
 * Turns throttle, steering and brake values into wheel commands for a Bullet raycast vehicle, and
 * into the pitch and volume of an engine sound. on_create makes sure there is a body and a solid
 * collider, on_enable registers with the physics system, and make_drive then builds the Bullet
 * vehicle on that body. From then on on_physics_step writes engine force, brake and steering to
 * the wheels, and Bullet applies them when it steps the world. drive_ is null whenever no Bullet
 * vehicle exists, so methods that use it test it first. destroy_drive must run before the body or
 * world goes away, as the vehicle points into both.
 */
#include "platform/physics/vehicle.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/audio/audio_source.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/internal/physics_internal.hpp"

namespace hm {

using namespace physics_detail;

namespace {

// Used only for the spring settling and the suspension force limit. The world's gravity is set
// separately, and the wheel heights match the rest pose only while the two agree.
constexpr float kGravity = 9.81f;
/// How far the springs settle under the tractor's weight: g / (4 wheels x stiffness).
float settle_of(const VehicleSpec& s)
{
    // Mass drops out because Bullet scales spring force by the chassis mass. With stiffness 30 the
    // result is 9.81 / 120, about 0.082 m.
    return kGravity / (4.0f * std::max(1.0f, s.suspension_stiffness));
}

/// Wheel rays that never hit the tractor's own chassis.
struct ChassisRaycaster : btVehicleRaycaster {
    ChassisRaycaster(btDynamicsWorld* w, const btCollisionObject* self) : world(w), chassis(self) {}
    btDynamicsWorld* world;
    const btCollisionObject* chassis;

    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override
    {
        struct Callback : btCollisionWorld::ClosestRayResultCallback {
            Callback(const btVector3& f, const btVector3& t, const btCollisionObject* s)
                : ClosestRayResultCallback(f, t), self(s)
            {
            }
            const btCollisionObject* self;
            // Filtering happens during the ray test because only the closest hit is kept: a
            // chassis or trigger accepted here would hide the ground behind it.
            bool needsCollision(btBroadphaseProxy* proxy) const override
            {
                const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                if (obj == self || (obj && !obj->hasContactResponse())) {
                    return false;
                }
                return ClosestRayResultCallback::needsCollision(proxy);
            }
        } cb(from, to, chassis);
        world->rayTest(from, to, cb);
        if (!cb.hasHit()) {
            return nullptr;
        }
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
        result.m_distFraction = cb.m_closestHitFraction;
        // Bullet reads a non-null return as a wheel in contact and null as a wheel in the air.
        return const_cast<btCollisionObject*>(cb.m_collisionObject);
    }
};

} // namespace

// The vehicle keeps a raw pointer to the raycaster. Members are destroyed in reverse order, so the
// vehicle goes first; keep raycaster declared above it.
struct VehicleController::Drive {
    btRaycastVehicle::btVehicleTuning tuning;
    std::unique_ptr<ChassisRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    BodyRec* body = nullptr;
};

VehicleController::VehicleController() = default;
VehicleController::VehicleController(VehicleSpec vehicle_spec) : spec(std::move(vehicle_spec)) {}

VehicleController::~VehicleController()
{
    // body_ keeps its value after disabling, so this can call remove_vehicle again for a vehicle
    // already removed. The lookup does not create a physics system during teardown.
    if (drive_ || body_) {
        if (PhysicsSystem* s = go().scene().engine().system<PhysicsSystem>()) {
            s->remove_vehicle(*this);
        }
    }
}

void VehicleController::on_create()
{
    // A Rigidbody already on the object keeps its own mass; spec.mass is written only to one added
    // here.
    body_ = get<Rigidbody>();
    if (!body_) {
        Rigidbody& rb = go().add<Rigidbody>();
        rb.mass = spec.mass;
        body_ = &rb;
    }
    bool has_chassis = false;
    for (Collider* c : go().get_all_in_children<Collider>(true)) {
        has_chassis = has_chassis || !c->is_trigger;
    }
    if (!has_chassis) {
        go().add<BoxCollider>(spec.body_size);
    }
}

void VehicleController::on_enable()
{
    PhysicsSystem::of(go().scene().engine()).add_vehicle(*this);
}

void VehicleController::on_disable()
{
    if (PhysicsSystem* s = go().scene().engine().system<PhysicsSystem>()) {
        s->remove_vehicle(*this);
    }
}

void VehicleController::on_destroy()
{
    on_disable();
}

// The values hold until the next call, but while player_control is set each physics step
// overwrites them.
void VehicleController::set_input(float throttle, float steer, float brake)
{
    throttle_ = std::clamp(throttle, -1.0f, 1.0f);
    steer_ = std::clamp(steer, -1.0f, 1.0f);
    brake_ = std::clamp(brake, 0.0f, 1.0f);
}

float VehicleController::speed_kmh() const
{
    if (drive_) {
        const btRigidBody& chassis = *drive_->vehicle->getRigidBody();
        // Column 2 of the basis is the body's local +Z axis in world space. Moving backwards at 5
        // m/s gives -18 km/h.
        const btVector3 forward = chassis.getWorldTransform().getBasis().getColumn(2);
        return forward.dot(chassis.getLinearVelocity()) * 3.6f;
    }
    if (body_) {
        return glm::dot(body_->velocity(), go().forward()) * 3.6f;
    }
    return 0.0f;
}

float VehicleController::steer_deg() const
{
    return steer_deg_;
}

int VehicleController::wheels_on_ground() const
{
    if (!drive_) {
        return 0;
    }
    int n = 0;
    for (int i = 0; i < drive_->vehicle->getNumWheels(); ++i) {
        n += drive_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact ? 1 : 0;
    }
    return n;
}

void VehicleController::reset_to(const glm::vec3& pos, const glm::quat& rot)
{
    go().set_position(pos);
    go().set_rotation(rot);
    throttle_ = steer_ = brake_ = 0.0f;
    steer_deg_ = 0.0f;
    if (body_ && body_->registered()) {
        auto* b = static_cast<BodyRec*>(Access::body_(*body_));
        const btTransform xf(to_bt(glm::normalize(rot)), to_bt(pos));
        b->body->setWorldTransform(xf);
        // Bullet derives the pose it reports to motion states from this transform, so leaving it
        // would bring back the old place.
        b->body->setInterpolationWorldTransform(xf);
        b->body->setLinearVelocity(btVector3(0, 0, 0));
        b->body->setAngularVelocity(btVector3(0, 0, 0));
        b->body->clearForces();
        // Taken after the object's position and rotation are set, so the record matches the pose
        // just given to the body.
        b->version = go().transform_version();
        // Drops a pending move_position or move_rotation target, which would otherwise pull the
        // body away again.
        b->has_target_pos = b->has_target_rot = false;
    }
    if (drive_) {
        for (int i = 0; i < drive_->vehicle->getNumWheels(); ++i) {
            drive_->vehicle->applyEngineForce(0, i);
            drive_->vehicle->setSteeringValue(0, i);
            // Holds the vehicle with full brakes until the next physics step writes its own
            // values.
            drive_->vehicle->setBrake(spec.brake_force, i);
        }
        drive_->vehicle->resetSuspension();
    }
}

void VehicleController::on_physics_step()
{
    if (player_control) {
        const DriveInput d = input().drive();
        throttle_ = std::clamp(d.throttle, -1.0f, 1.0f);
        steer_ = std::clamp(d.steer, -1.0f, 1.0f);
        brake_ = d.brake ? 1.0f : 0.0f;
    }
    if (!drive_) {
        return;
    }
    const float dt = Time::kFixedStep;
    btRaycastVehicle& v = *drive_->vehicle;
    const float speed = speed_kmh();

    const float wanted = steer_ * spec.max_steer_deg;
    const float step = spec.steer_speed_deg * dt;
    // Moves toward the wanted angle by at most one step, without overshooting. At 90 degrees a
    // second, full lock of 34 degrees takes about 0.38 s.
    steer_deg_ += std::clamp(wanted - steer_deg_, -step, step);

    float force = 0.0f;
    float brake = 0.0f;
    // The brake wins over the throttle: while it is pressed the engine force stays zero.
    if (brake_ > 0.0f) {
        brake = spec.brake_force * brake_;
    } else if (throttle_ > 0.01f) {
        if (speed < -1.0f) {
            brake = spec.brake_force * throttle_; // rolling back: stop first
        } else if (speed < spec.top_speed_kmh) {
            // Full pull up to 85 % of top speed, then easing off to nothing at the top.
            const float ease =
                std::clamp((spec.top_speed_kmh - speed) / (0.15f * spec.top_speed_kmh), 0.0f, 1.0f);
            // With a top speed of 28 km/h the easing starts at 23.8; at 26 it is 2 / 4.2, about
            // 0.48 of the pull. At or above the top speed there is neither force nor brake.
            force = spec.engine_force * throttle_ * ease;
        }
    } else if (throttle_ < -0.01f) {
        if (speed > 1.0f) {
            brake = spec.brake_force * -throttle_;
        } else if (-speed < spec.reverse_speed_kmh) {
            const float ease = std::clamp(
                (spec.reverse_speed_kmh + speed) / (0.15f * spec.reverse_speed_kmh), 0.0f, 1.0f);
            // Reverse has 60 % of the engine force, and the negative throttle gives the sign. At
            // -9 km/h with a limit of 10, ease is 1 / 1.5, so full reverse gives about -2080 N.
            force = 0.6f * spec.engine_force * throttle_ * ease;
        }
    } else {
        brake = spec.rolling_brake;
    }
    const float steer_rad = glm::radians(steer_deg_);
    for (int i = 0; i < v.getNumWheels(); ++i) {
        const bool front = v.getWheelInfo(i).m_bIsFrontWheel;
        // Each of the two rear wheels takes half, so together they deliver the whole force.
        v.applyEngineForce(front ? 0.0f : force * 0.5f, i);
        v.setBrake(brake, i);
        v.setSteeringValue(front ? steer_rad : 0.0f, i);
    }
}

void VehicleController::on_update()
{
    if (!engine_sound) {
        return;
    }
    // The floor of 1 keeps the division below valid for a zero top speed.
    const float top = std::max(1.0f, spec.top_speed_kmh);
    const float t = std::clamp(std::abs(speed_kmh()) / top, 0.0f, 1.0f);
    const float load = std::clamp(std::abs(throttle_), 0.0f, 1.0f);
    engine_sound->pitch = engine_pitch(t, load);
    engine_sound->volume = engine_volume(t, load);
}

float VehicleController::engine_pitch(float speed, float throttle) const
{
    // Mostly the speed (the revs follow the wheels), a quarter the pedal (the engine picks up
    // before the tractor does).
    const float k = std::min(1.0f, 0.8f * speed + 0.25f * throttle);
    // The weights add up to 1.05, hence the cap on k. Half speed at full throttle gives k = 0.65
    // and, with the default pitches, 1.285.
    return idle_pitch + (full_pitch - idle_pitch) * k;
}

float VehicleController::engine_volume(float speed, float throttle) const
{
    // Mostly the pedal: an engine pulling is loud, one rolling with the pedal up is quiet.
    const float k = std::min(1.0f, 0.6f * throttle + 0.4f * speed);
    // At top speed with the pedal up k is 0.4, which gives a volume of 0.32 with the defaults.
    return idle_volume + (full_volume - idle_volume) * k;
}

// --- the Bullet side, built by the physics system once the body is in a world -------------

void PhysicsSystem::make_drive(World& w, VehicleController& v)
{
    Rigidbody* rb = Access::body_(v);
    if (!rb) {
        return;
    }
    auto* b = static_cast<BodyRec*>(Access::body_(*rb));
    // Only a dynamic body registered in this world can carry a drive; otherwise drive_ is left as
    // it was.
    if (!b || b->kinematic || b->world != &w) {
        return;
    }
    const VehicleSpec& s = v.spec;
    auto d = std::make_unique<VehicleController::Drive>();
    d->body = b;
    d->tuning.m_suspensionStiffness = s.suspension_stiffness;
    d->tuning.m_suspensionDamping = s.suspension_damping;
    d->tuning.m_suspensionCompression = s.suspension_compression;
    d->tuning.m_frictionSlip = s.friction_slip;
    // Bullet takes this in centimetres: a rest length of 0.3 m allows 30 cm of travel.
    d->tuning.m_maxSuspensionTravelCm = 100.0f * std::max(0.1f, s.suspension_rest);
    d->tuning.m_maxSuspensionForce = std::max(6000.0f, s.mass * kGravity * 3.0f);
    d->raycaster = std::make_unique<ChassisRaycaster>(&w.dynamics, b->body.get());
    d->vehicle = std::make_unique<btRaycastVehicle>(d->tuning, b->body.get(), d->raycaster.get());
    d->vehicle->setCoordinateSystem(0, 1, 2); // +X right, +Y up, +Z forward
    // Setting engine force does not wake a sleeping body, so a parked vehicle that fell asleep
    // would ignore the throttle.
    b->body->setActivationState(DISABLE_DEACTIVATION);

    const btVector3 down(0, -1, 0);
    const btVector3 axle(-1, 0, 0);
    const float settle = settle_of(s);
    const float half_track = 0.5f * s.track_width;
    const float half_base = 0.5f * s.wheel_base;
    struct WheelPlace {
        float x, z, radius;
        bool front;
    };
    const WheelPlace wheels[4] = {
        {-half_track, half_base, s.front_wheel_radius, true},
        {half_track, half_base, s.front_wheel_radius, true},
        {-half_track, -half_base, s.wheel_radius, false},
        {half_track, -half_base, s.wheel_radius, false},
    };
    for (const WheelPlace& wp : wheels) {
        // The wheel's bottom sits at the ground when the origin is ride_height above it.
        const float y = -s.ride_height + wp.radius + s.suspension_rest - settle;
        // The point is where the suspension attaches, in chassis space. A default rear wheel gets
        // y = -1.278 + 0.55 + 0.3 - 0.082 = -0.51; the settled spring (0.218) and the radius below
        // it reach -1.278, the ground.
        btWheelInfo& info = d->vehicle->addWheel(btVector3(wp.x, y, wp.z), down, axle,
                                                 s.suspension_rest, wp.radius, d->tuning, wp.front);
        info.m_rollInfluence = s.roll_influence;
        info.m_wheelsDampingRelaxation = s.suspension_damping;
        info.m_wheelsDampingCompression = s.suspension_compression;
    }
    w.dynamics.addAction(d->vehicle.get());
    // Ownership passes to the raw drive_ pointer, so any earlier drive must already have gone
    // through destroy_drive.
    Access::drive_(v) = d.release();
}

void PhysicsSystem::destroy_drive(World& w, VehicleController& v)
{
    VehicleController::Drive* d = Access::drive_(v);
    if (!d) {
        return;
    }
    // The world holds a plain pointer to the vehicle and would call a deleted object at its next
    // step if this came after the delete.
    w.dynamics.removeAction(d->vehicle.get());
    delete d;
    Access::drive_(v) = nullptr;
}

} // namespace hm
