#pragma once
// Keeps its object above the active tractor of a list (the guidance arrow rides above the
// tractor), and out from behind the HUD's panels on screen.

#include <optional>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"

namespace hud {

/// Keeps its object above the active tractor of a list (the arrow rides above the tractor).
/// With `hud` set, the object is one the player must be able to follow: when the camera would
/// show it behind one of the HUD's panels, it moves aside, sinks a little or shrinks, the
/// least of these that shows it whole, and glides back once the way is clear. Where no such
/// place shows it (a camera close by, a small window), the panels still over it turn
/// see-through until it is clear of them.
class HoverAbove : public hm::Component {
  public:
    std::vector<hm::GameObject*> tractors;
    float height = 5.0f;
    /// The panel whose children (the HUD's panels and buttons) must not cover the object.
    hm::GameObject* hud = nullptr;
    /// It may sink no lower than this over the top of the tractor, move to either side this
    /// far (metres across the view) and shrink to this fraction of its own scale.
    float clearance = 0.35f;
    float max_aside = 2.4f;
    float min_scale = 0.55f;
    /// Window pixels kept free around each panel, so a glide never brushes one.
    float margin = 16.0f;
    /// The alpha of a panel left over it.
    float see_through = 0.3f;
    /// How many objects other than `tractors` it will hover over in turn (a marker moving
    /// from bale to bale), so their heights are kept without growing a list in play.
    size_t targets_to_come = 0;

    /// The window-pixel box (x, y, w, h from the top left) the scene's drawing camera
    /// (Camera::main) shows the object's mesh in, or nullopt when there is no camera or mesh or
    /// part of it is behind the camera.
    std::optional<glm::vec4> screen_box() const;
    /// Brings back the panels it made see-through (call before hiding it: a marker whose
    /// target is gone).
    void restore_panels();

  protected:
    void on_start() override;
    void on_late_update() override;

  private:
    /// Where it stands against its place over the tractor: down, across the view, scale.
    struct Offset {
        float sink = 0.0f;
        float aside = 0.0f;
        float scale = 1.0f;
    };
    /// The offset to show it with this frame (the smallest that leaves it clear), sinking at
    /// most `max_sink`.
    Offset wanted(const glm::vec3& over, float max_sink) const;
    /// How high the top of a tractor's meshes stands over its origin (measured once each).
    float top_of(const hm::GameObject& tractor);
    void place(const glm::vec3& over, const Offset& o);

    glm::vec3 scale_{1.0f};
    Offset now_;
    /// Fades the panels over it this frame, and brings back those no longer over it.
    void see_through_covering();

    struct Panel {
        hm::GameObject* obj;
        glm::vec4 rect; ///< with the margin
    };
    std::vector<Panel> panels_; ///< this frame's HUD panels, kept to reuse the buffer
    std::vector<std::pair<const hm::GameObject*, float>> tops_;
};

} // namespace hud
