#pragma once
// The directional light (it shines along its object's forward, +Z) and the scene-wide render
// settings: ambient colour and distance fog. Settings go back to their defaults when a scene
// unloads, so each scene's builder sets its own.

#include <vector>

#include "platform/core/color.hpp"
#include "platform/core/component.hpp"

namespace hm {

class Light : public Component {
  public:
    Color color = Color::white();
    float intensity = 1.0f;
    /// Lights the shaded sides; used while this light is the main light.
    Color ambient = Color(0.42f, 0.45f, 0.5f);

    /// The first enabled light on an active object, or nullptr.
    static Light* main();

  protected:
    void on_create() override;
    void on_destroy() override;
};

enum class FogMode { Linear, Exponential };

struct Atmosphere {
    static inline bool fog = false;
    static inline FogMode fog_mode = FogMode::Linear;
    static inline Color fog_color = Color(0.7f, 0.78f, 0.86f);
    static inline float fog_start = 40.0f;
    static inline float fog_end = 250.0f;
    static inline float fog_density = 0.01f;
    /// The first camera's background is a sky: the haze (the fog colour, or the camera's
    /// background lightened) at the horizon, the background darkened towards the zenith, instead
    /// of one flat colour. Only with a light, in a camera that clears.
    static inline bool sky = false;
    /// Ambient colour when no light exists.
    static inline Color ambient_light = Color(0.5f, 0.5f, 0.5f);

    /// Back to the defaults above.
    static void reset();
};

} // namespace hm
