#pragma once
// A canvas: the root of a UI tree, sized to the window and scaled from its reference
// resolution. Canvases draw in order of sorting_order (ties: the order they were created),
// each on top of the 3D scene; in screen-space camera mode the canvas is drawn after its
// camera, which looks the same on one screen but keeps the mode and camera observable.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/component.hpp"
#include "platform/core/handle.hpp"

namespace hm {

class Camera;

/// WorldSpace canvases are drawn as overlays for now (the game uses the two screen modes).
enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

/// How the canvas scales with the window.
/// Expand: the whole reference resolution, turned to the window's orientation, always fits,
/// and the window's extra room on one axis is added there (a tall phone gets a taller canvas,
/// never a cropped one). A portrait window is at least the reference's short side across.
enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, Expand };

class Canvas : public Component {
  public:
    RenderMode render_mode = RenderMode::ScreenSpaceOverlay;
    /// Used in screen-space camera mode; kept while the canvas is in another mode.
    Camera* world_camera = nullptr;
    int sorting_order = 0;
    ScaleMode scale_mode = ScaleMode::ScaleWithScreenSize;
    glm::vec2 reference_resolution{1920.0f, 1080.0f};
    /// 0 matches the width, 1 the height, values between blend them (logarithmically).
    float match = 0.5f;
    float plane_distance = 100.0f;
    /// Used in constant-pixel-size mode.
    float scale_factor_constant = 1.0f;

    /// Window pixels per canvas unit for a window of this size.
    float scale_factor(const glm::vec2& window) const;
    /// The canvas's size in canvas units for a window of this size.
    glm::vec2 size(const glm::vec2& window) const;
    /// The current window's scale factor and size.
    float scale_factor() const;
    glm::vec2 size() const;

    /// A canvas below another canvas draws as part of it.
    bool is_root() const;
    /// Order among canvases with the same sorting order.
    uint64_t creation_order() const { return order_; }

    /// Camera mode with a camera that exists: the canvas follows that camera.
    bool uses_camera() const
    {
        return render_mode == RenderMode::ScreenSpaceCamera && world_camera != nullptr;
    }

    Canvas();
    ~Canvas() override;

    /// Every canvas alive (of any engine), in creation order.
    static const std::vector<Handle<Canvas>>& all();

  private:
    uint64_t order_ = 0;
};

} // namespace hm
