#pragma once
// Perspective cameras. Screen points are window pixels with the origin at the top left (as
// pointer positions and UI rects are); z of world_to_screen is the distance along the view.

#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/color.hpp"
#include "platform/core/component.hpp"

namespace hm {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
    glm::vec3 point(float t) const { return origin + direction * t; }
};

class Camera : public Component {
  public:
    /// Vertical, degrees.
    float field_of_view = 60.0f;
    float near_clip = 0.3f;
    float far_clip = 1000.0f;
    Color background = Color::rgb8(140, 180, 220);
    /// Clears to `background` before drawing (false: draws over what is there).
    bool clear_color = true;
    /// Cameras draw in rising depth order; main() is the highest.
    int depth = 0;

    /// The enabled camera on an active object tagged "Camera", else the enabled camera
    /// with the highest depth; nullptr when there is none.
    static Camera* main();
    /// Every enabled camera on an active object, sorted by depth.
    static std::vector<Camera*> active_cameras();
    /// The same into a list the caller keeps (no allocation once it is big enough).
    static void active_cameras(std::vector<Camera*>& out);

    /// Width over height of the screen.
    float aspect() const;
    glm::mat4 view_matrix() const;
    glm::mat4 projection_matrix() const;
    glm::mat4 projection_matrix(float aspect) const;
    /// Pixels (top-left origin) and distance in front of the camera (negative: behind).
    glm::vec3 world_to_screen(const glm::vec3& p) const;
    /// The ray from the camera through a pixel (top-left origin).
    Ray screen_ray(glm::vec2 px) const;

  protected:
    void on_create() override;
    void on_destroy() override;
};

} // namespace hm
