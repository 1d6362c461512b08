#pragma once
// Particle effects in world space: dust behind wheels, spray from a sprayer, bursts of coins
// and gems, smoke. Simulated in scaled time; drawn as small meshes through the render system
// when there is one. The particle store is reserved once, so a running effect does not
// allocate per frame.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/color.hpp"
#include "platform/core/component.hpp"

namespace hm {

class Mesh;
class Material;

enum class ParticlePreset { Dust, Spray, Coins, Gems, Smoke };

class ParticleSystem : public Component {
  public:
    explicit ParticleSystem(ParticlePreset p = ParticlePreset::Dust);

    /// Setting it gives the effect that preset's look when it next plays; numbers changed by
    /// hand from the old preset's values are kept.
    ParticlePreset preset;
    /// Starts when enabled.
    bool play_on_enable = true;
    /// Emits until stopped; otherwise one cycle of `duration` seconds (plus the burst).
    bool loop = true;
    /// Particles per second while playing.
    float rate = 20.0f;
    /// Particles emitted at once when play starts.
    int burst = 0;
    float duration = 1.0f;
    Color color = Color::white();
    float start_speed = 2.0f;
    /// Spread of the start direction around local up, 0 (straight) .. 1 (any direction up).
    float spread = 0.4f;
    float lifetime = 1.0f;
    float start_size = 0.2f;
    /// Metres per second squared, down.
    float gravity = 0.0f;
    int max_particles = 200;

    /// Sets all the numbers of a preset now (the constructor does this).
    void apply_preset(ParticlePreset p);
    /// Starts (or restarts) emitting; the burst is emitted now.
    void play();
    /// Stops emitting; live particles finish unless `clear` is set.
    void stop(bool clear = false);
    /// Emitting, or particles still alive.
    bool is_playing() const;
    bool is_emitting() const { return emitting_; }
    void emit(int count);
    size_t particle_count() const { return particles_.size(); }
    /// How many times play() started it.
    int play_count() const { return plays_; }
    /// Advances by dt scaled seconds (the per-frame update calls it).
    void simulate(float dt);

    struct Particle {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        float age = 0.0f;
        float life = 1.0f;
        float size = 0.2f;
    };
    const std::vector<Particle>& particles() const { return particles_; }

  protected:
    void on_enable() override;
    void on_disable() override;
    void on_update() override;
    void on_late_update() override;

  private:
    struct Numbers {
        Color color;
        bool loop;
        float rate;
        int burst;
        float duration, start_speed, spread, lifetime, start_size, gravity;
        int max_particles;
    };
    static Numbers numbers_for(ParticlePreset p);
    void set_numbers(const Numbers& n);
    /// Follows a change of `preset` made by assignment.
    void sync_preset();
    void draw() const;
    /// Makes the mesh and its material, with room for max_particles: done when the system is
    /// switched on (as its scene loads), so the first particles of play take no heap.
    void prepare_mesh();

    ParticlePreset applied_;
    std::vector<Particle> particles_;
    float emit_accumulator_ = 0.0f;
    float elapsed_ = 0.0f;
    bool emitting_ = false;
    int plays_ = 0;
    std::shared_ptr<Mesh> mesh_;
    std::shared_ptr<Material> material_;
};

} // namespace hm
