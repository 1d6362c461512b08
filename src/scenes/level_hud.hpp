#pragma once
// What the campaign level shows beyond its dialogs: the guidance arrow hovering over the
// tractor, the speedometer, the minimap, keys for the on-screen buttons, the on-screen driving
// controls the player can place, the HUD's size, and the record of the run the success dialog
// reports (a picture of the field, time, distance, overlapping passes).

#include <optional>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/color.hpp"
#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"
#include "platform/input/input.hpp"

class BtnsController;

namespace hm {
class Button;
class Image;
class Text;
class RectTransform;
class ChaseCamera;
} // namespace hm

namespace scenes {

/// Keeps its object above the active tractor of a list (the arrow rides above the tractor).
class HoverAbove : public hm::Behaviour {
  public:
    std::vector<hm::GameObject*> tractors;
    float height = 5.0f;

  protected:
    void on_late_update() override;
};

/// A key that presses an on-screen button while that button is shown and can be pressed.
struct KeyBinding {
    hm::Key key = hm::Key::None;
    std::vector<hm::GameObject*> buttons; ///< the first shown one is pressed
};

class HudKeys : public hm::Behaviour {
  public:
    std::vector<KeyBinding> bindings;
    hm::ChaseCamera* camera = nullptr;

  protected:
    void on_update() override;
};

/// Which patch of a field grid a point lies on: the patches' positions in world space, all of
/// one size. -1 when the point is on none.
int patch_at(const std::vector<glm::vec3>& centres, float patch_size, const glm::vec3& point);

/// Counts the patches an implement's centre enters while working, and how many of them had
/// been worked on an earlier pass. A patch the implement's front works on the way in is
/// worked only a few metres before the centre reaches it, so a patch counts as overlapped
/// when it was worked more than `fresh_distance` of driving before the visit began.
class OverlapCounter {
  public:
    void reset(std::vector<glm::vec3> centres, float patch_size);
    /// One frame: the worked state of every patch (same order), the distance driven so far,
    /// whether the implement works now, and where its centre is.
    void step(const std::vector<bool>& worked, float distance, bool working,
              const glm::vec3& implement);
    int passes() const { return passes_; }
    int overlaps() const { return overlaps_; }
    /// Share of passes over ground already worked, 0..100 (0 with no passes).
    int percent() const;

    float fresh_distance = 4.0f;

  private:
    std::vector<glm::vec3> centres_;
    std::vector<float> worked_at_; ///< distance when first seen worked; < 0 while to do
    float patch_size_ = 4.0f;
    int current_ = -1;
    int passes_ = 0;
    int overlaps_ = 0;
};

/// Speed in km/h of the active tractor, and the time, distance and overlap record of the run,
/// shown with a picture of the field when the success dialog opens.
class RunRecord : public hm::Behaviour {
  public:
    std::vector<hm::GameObject*> tractors;
    /// The level's implement as mounted on each tractor (same order); null in bale levels.
    std::vector<hm::GameObject*> implements;
    /// The implement's raise and lower control (lowered = working); may be null.
    BtnsController* updown = nullptr;
    std::vector<hm::GameObject*> patches;
    float patch_size = 4.0f;
    hm::Text* speed_text = nullptr;
    hm::Text* summary_text = nullptr; ///< filled when its dialog is shown
    hm::GameObject* success_dialog = nullptr;
    /// One picture cell per patch (same order), coloured when the dialog is shown.
    std::vector<hm::Image*> picture;
    hm::Color worked_color = hm::Color(0.9f, 0.8f, 0.3f);
    hm::Color todo_color = hm::Color(0.6f, 0.5f, 0.4f);
    float seconds = 0.0f;
    float distance = 0.0f;
    OverlapCounter overlap;

    /// "Time 1:05   Distance 420 m   Overlap 7%" (no overlap in bale levels).
    std::string summary() const;

  protected:
    void on_start() override;
    void on_update() override;

  private:
    void show_picture();
    glm::vec3 last_{0.0f};
    bool has_last_ = false;
    bool reported_ = false;
    std::vector<bool> worked_;
};

/// The minimap: the field's patches (hollow squares still to do, filled ones done), the
/// tractor and the arrow's destination, drawn with UI images in a corner.
class Minimap : public hm::Behaviour {
  public:
    std::vector<hm::GameObject*> tractors;
    std::vector<hm::GameObject*> patches; ///< the level's patches (empty in bale levels)
    std::vector<hm::GameObject*> bales;
    hm::GameObject* destination_of = nullptr; ///< the "Arrow" (its DirectionArrow's target)
    glm::vec2 world_center{0.0f};
    float world_size = 360.0f;
    float map_size = 300.0f;
    float dot_size = 6.0f;
    hm::RectTransform* tractor_dot = nullptr;
    hm::RectTransform* target_dot = nullptr;
    std::vector<hm::Image*> patch_dots; ///< patches first, then bales
    hm::Color todo_color = hm::Color(1.0f, 1.0f, 1.0f);
    hm::Color done_color = hm::Color(0.45f, 0.3f, 0.2f);

    glm::vec2 to_map(const glm::vec3& world) const;

  protected:
    void on_update() override;
};

/// On-screen driving for mouse and touch: a pad (right and left steer, up is gas, down
/// reverses) and a brake button, feeding the drive input while the pointer is held on them.
/// In the placing mode a control follows the pointer that grabbed it and is saved where it
/// is dropped ("hm.hud.<name>.x" and ".y").
class TouchDrive : public hm::Behaviour {
  public:
    hm::GameObject* pad = nullptr;
    hm::GameObject* brake = nullptr;
    bool placing = false;
    /// Inside the pad, this share of its half size around the centre does nothing.
    float dead_zone = 0.12f;

    /// The pointer's drive input from the pad and brake rects (window pixels), or nullopt when
    /// the pointer is on neither. Exposed for tests.
    static std::optional<hm::DriveInput> drive_from(glm::vec2 pointer, const glm::vec4* pad_rect,
                                                    const glm::vec4* brake_rect, float dead_zone);

    /// Loads the saved places (call once the controls exist).
    void load_places();

  protected:
    void on_update() override;
    void on_disable() override;

  private:
    glm::ivec2 checked_window_{0, 0}; ///< the window size the controls were last kept inside
    void drag();
    void keep_on_screen(hm::GameObject& control);
    bool overriding_ = false;
    hm::GameObject* dragged_ = nullptr;
    glm::vec2 grab_pointer_{0.0f};
    glm::vec2 grab_anchor_{0.0f};
};

/// The HUD's size (small, normal, large, saved as "hm.hud.scale" 0..2): the HUD panel is
/// scaled as a whole, gaps included, and refitted so it still covers its canvas; and the
/// "move controls" mode of the pause dialog.
class HudLayout : public hm::Behaviour {
  public:
    static constexpr float kScales[3] = {0.8f, 1.0f, 1.25f};
    hm::GameObject* hud = nullptr; ///< the panel scaled (its parent is the canvas)
    TouchDrive* touch = nullptr;
    hm::GameObject* pause_dialog = nullptr;
    hm::GameObject* move_banner = nullptr;
    std::vector<hm::Button*> scale_buttons; ///< small, normal, large (the chosen one is gold)

    /// Applies and saves a size (0 small, 1 normal, 2 large; others clamped).
    void set_scale(int index);
    /// Applies a size without saving it.
    void apply_scale(int index);
    int scale_index() const { return scale_; }
    /// Hides the pause dialog (the game stays paused) and lets the controls be dragged.
    void begin_move();
    /// Back to the pause dialog.
    void end_move();

  protected:
    void on_start() override;
    void on_update() override;

  private:
    /// Sizes the HUD to canvas / scale, so at its scale it covers the canvas again.
    void fit();
    int scale_ = 1;
};

} // namespace scenes
