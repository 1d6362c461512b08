/*
 * Simulates particles on the CPU and draws them all as one mesh. simulate() ages and moves the
 * live ones and then emits new ones; draw() rebuilds the vertices from the same list. The public
 * numbers may be changed by hand: a preset only fills them in, and applied_ remembers which preset
 * did, so that play() can notice a changed preset. Storage for particles and mesh is reserved from
 * max_particles ahead of use.
 */
#include "platform/anim/particle_system.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"
#include "platform/render/render_system.hpp"

namespace hm {

namespace {
// Each particle is drawn as a small octahedron: 6 corners, 8 faces.
constexpr int kCorners = 6;
constexpr int kFaceIndices = 24;
const glm::vec3 kOcta[kCorners] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                   {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
// Three corners to a face: the first four faces meet at the top corner 2, the last four at the
// bottom corner 3. All are wound counter-clockwise seen from outside.
const uint32_t kOctaFaces[kFaceIndices] = {0, 2, 4, 4, 2, 1, 1, 2, 5, 5, 2, 0,
                                           4, 3, 0, 1, 3, 4, 5, 3, 1, 0, 3, 5};
} // namespace

ParticleSystem::ParticleSystem(ParticlePreset p) : preset(p), applied_(p)
{
    apply_preset(p);
}

// The values stand in the order of the Numbers members, so reordering those shifts the meaning
// here. The limits leave room for a steady stream: Dust emits 30 a second that live at most 1.2 s,
// about 36 at once against a limit of 80.
ParticleSystem::Numbers ParticleSystem::numbers_for(ParticlePreset p)
{
    switch (p) {
    case ParticlePreset::Dust:
        return {{0.58f, 0.47f, 0.33f, 0.8f}, true, 30, 0, 1, 1.5f, 0.8f, 1.2f, 0.25f, 0.4f, 80};
    case ParticlePreset::Spray:
        return {{0.75f, 0.87f, 1.0f, 0.7f}, true, 60, 0, 1, 4, 0.25f, 0.8f, 0.08f, 9.81f, 120};
    case ParticlePreset::Coins:
        return {{1.0f, 0.82f, 0.2f, 1.0f}, false, 0, 20, 1.5f, 5, 0.6f, 1.5f, 0.15f, 9.81f, 40};
    case ParticlePreset::Gems:
        return {{0.3f, 0.8f, 1.0f, 1.0f}, false, 0, 16, 1.5f, 5, 0.6f, 1.5f, 0.15f, 9.81f, 40};
    case ParticlePreset::Smoke:
        return {{0.4f, 0.4f, 0.42f, 0.6f}, true, 10, 0, 1, 1, 0.2f, 2.5f, 0.4f, -0.3f, 40};
    }
    return numbers_for(ParticlePreset::Dust);
}

void ParticleSystem::set_numbers(const Numbers& n)
{
    color = n.color;
    loop = n.loop;
    rate = n.rate;
    burst = n.burst;
    duration = n.duration;
    start_speed = n.start_speed;
    spread = n.spread;
    lifetime = n.lifetime;
    start_size = n.start_size;
    gravity = n.gravity;
    max_particles = n.max_particles;
}

void ParticleSystem::apply_preset(ParticlePreset p)
{
    preset = p;
    applied_ = p;
    set_numbers(numbers_for(p));
    particles_.reserve(static_cast<size_t>(std::max(max_particles, 0)));
    prepare_mesh();
}

void ParticleSystem::sync_preset()
{
    if (preset == applied_) {
        return;
    }
    // Only the numbers still at the old preset's values follow; hand-set ones stay.
    const Numbers old = numbers_for(applied_);
    const Numbers now = numbers_for(preset);
    // Exact comparison works because numbers_for() gives the same constants each time. From Dust
    // to Smoke, a lifetime still at 1.2 becomes 2.5, while a rate set by hand to 50 stays 50.
    auto follow = [](auto& field, const auto& was, const auto& next) {
        if (field == was) {
            field = next;
        }
    };
    follow(color, old.color, now.color);
    follow(loop, old.loop, now.loop);
    follow(rate, old.rate, now.rate);
    follow(burst, old.burst, now.burst);
    follow(duration, old.duration, now.duration);
    follow(start_speed, old.start_speed, now.start_speed);
    follow(spread, old.spread, now.spread);
    follow(lifetime, old.lifetime, now.lifetime);
    follow(start_size, old.start_size, now.start_size);
    follow(gravity, old.gravity, now.gravity);
    follow(max_particles, old.max_particles, now.max_particles);
    applied_ = preset;
}

void ParticleSystem::play()
{
    // Comes before the reserve and the burst, as both use numbers that a new preset may change.
    sync_preset();
    particles_.reserve(static_cast<size_t>(std::max(max_particles, 0)));
    emitting_ = true;
    elapsed_ = 0.0f;
    emit_accumulator_ = 0.0f;
    ++plays_;
    // Particles of an earlier play stay and count against max_particles: with Coins, 30 still
    // alive leave room for 10 of the burst of 20.
    emit(burst);
}

void ParticleSystem::stop(bool clear)
{
    emitting_ = false;
    if (clear) {
        particles_.clear();
    }
}

bool ParticleSystem::is_playing() const
{
    return emitting_ || !particles_.empty();
}

// Works whether or not the system is emitting. Particles beyond max_particles are dropped, not
// queued, and each keeps to the world position it started from when the object moves on.
void ParticleSystem::emit(int count)
{
    if (count <= 0) {
        return;
    }
    const GameObject& o = go();
    const glm::vec3 origin = o.position();
    const glm::vec3 up = o.up();
    const glm::vec3 right = o.right();
    const glm::vec3 fwd = o.forward();
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < max_particles; ++i) {
        // With unit axes, a spread of 0.8 tilts the direction by up to about 39 degrees along one
        // axis, and about 49 with both at their ends.
        const float rx = random_range(-1.0f, 1.0f) * spread;
        const float rz = random_range(-1.0f, 1.0f) * spread;
        glm::vec3 dir = up + right * rx + fwd * rz;
        const float len = glm::length(dir);
        dir = len > 0.0f ? dir / len : up;
        Particle p;
        p.position = origin;
        p.velocity = dir * start_speed * random_range(0.7f, 1.0f);
        p.life = lifetime * random_range(0.8f, 1.0f);
        p.size = start_size * random_range(0.8f, 1.2f);
        particles_.push_back(p);
    }
}

void ParticleSystem::simulate(float dt)
{
    if (dt <= 0.0f) {
        return;
    }
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.life) {
            p = particles_.back(); // order does not matter; no shifting
            particles_.pop_back();
            // i stays put, so a particle moved into this slot is still aged and moved in this
            // step.
            continue;
        }
        // Velocity changes first, so this step's movement already feels gravity; a negative
        // gravity, as Smoke has, makes particles rise.
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!emitting_) {
        return;
    }
    elapsed_ += dt;
    // The fraction left over is carried on, so low rates still emit: 30 a second at a dt of 0.02
    // gives 0.6 and no particle, then 1.2, which emits one and keeps 0.2.
    emit_accumulator_ += rate * dt;
    const int n = static_cast<int>(emit_accumulator_);
    emit_accumulator_ -= static_cast<float>(n);
    emit(n);
    if (!loop && elapsed_ >= duration) {
        emitting_ = false;
    }
}

void ParticleSystem::on_enable()
{
    prepare_mesh();
    if (play_on_enable) {
        play();
    }
}

void ParticleSystem::on_disable()
{
    stop(true);
}

void ParticleSystem::on_update()
{
    simulate(time().delta_time());
}

void ParticleSystem::on_late_update()
{
    draw();
}

void ParticleSystem::prepare_mesh()
{
    if (!mesh_) {
        mesh_ = std::make_shared<Mesh>();
        material_ = Material::from_shader("Unlit/Transparent");
    }
    const size_t cap = static_cast<size_t>(std::max(max_particles, 0));
    // Testing the vertices is enough, as both stores are reserved together: 80 particles need 480
    // vertices and 1920 indices.
    if (mesh_->vertices.capacity() < cap * kCorners) {
        mesh_->vertices.reserve(cap * kCorners);
        mesh_->indices.reserve(cap * kFaceIndices);
    }
}

void ParticleSystem::draw() const
{
    RenderSystem* rs = engine().system<RenderSystem>();
    if (!rs || particles_.empty()) {
        return;
    }
    auto* self = const_cast<ParticleSystem*>(this);
    // The mesh is written in place: a vertex slot per corner, the index pattern extended or cut
    // only when the number of particles changes, the storage reserved once.
    self->prepare_mesh();
    Mesh& m = *self->mesh_;
    const size_t n = particles_.size();
    // A block of indices depends only on its place, so those below `had` are right already: going
    // from 3 to 5 particles writes only blocks 3 and 4, with bases 18 and 24.
    const size_t had = m.indices.size() / kFaceIndices;
    m.indices.resize(n * kFaceIndices);
    for (size_t i = had; i < n; ++i) {
        const auto base = static_cast<uint32_t>(i * kCorners);
        for (size_t k = 0; k < kFaceIndices; ++k) {
            m.indices[i * kFaceIndices + k] = base + kOctaFaces[k];
        }
    }
    m.vertices.resize(n * kCorners);
    Bounds bounds;
    for (size_t i = 0; i < n; ++i) {
        const Particle& p = particles_[i];
        // Falls from 1 towards 0 with age: 0.3 s into a life of 1.2 s gives 0.75.
        const float fade = 1.0f - p.age / p.life;
        const glm::vec4 c{color.r, color.g, color.b, color.a * fade};
        const float half = p.size * 0.5f;
        for (size_t k = 0; k < kCorners; ++k) {
            Vertex& v = m.vertices[i * kCorners + k];
            v.position = p.position + kOcta[k] * half;
            v.normal = kOcta[k];
            v.color = c;
            v.uv = glm::vec2(0.0f);
        }
        bounds.encapsulate(p.position - glm::vec3(half));
        bounds.encapsulate(p.position + glm::vec3(half));
    }
    m.bounds = bounds;
    m.mark_modified();
    rs->draw_mesh(m, *material_);
}

} // namespace hm
