#pragma once
// The UI system: each frame it takes pointer, touch, keyboard and controller input for the
// widgets, lays out every active canvas and fills the render system's UI draw list.
//
// Draw order is canvas order (sorting_order, then creation), then hierarchy order inside a
// canvas (a parent before its children, children in order). Hits go to the topmost element
// under the point that takes hits: a raycast-target graphic, or a widget's own rectangle.
// The hit bubbles up to the nearest widget in that element's parents; a covered, inactive,
// disabled or non-interactable widget is not pressed, and what lies behind stays untouched.
// A click is a press and a release on the same interactable widget.
// Modal layers (platform/ui/modal.hpp) come first among canvases of one sorting order: a
// subtree in a higher layer draws above and is hit before one in a lower layer.

#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/core/engine.hpp"
#include "platform/core/handle.hpp"
#include "platform/ui/ui_layout.hpp"

namespace hm {

class Button;
class Canvas;
class Graphic;
class Selectable;
class UiDrawList;

/// One line of `--list-ui`.
struct UiEntry {
    std::string path;  ///< "Canvas/Panel/Button"
    std::string label; ///< text of the first Text in it, "" when none
    std::string kind;  ///< "Button", "Toggle", "Slider", "Scrollbar", "Text"
    bool interactable = false;
    glm::vec4 rect{0.0f}; ///< window pixels, top-left origin
};

class UiSystem : public EngineSystem {
  public:
    /// The running engine's UI system, or nullptr.
    static UiSystem* current();

    /// Input first (on last frame's layout, what the player saw), then layout and drawing.
    void render() override;
    void scene_unloading(Scene& scene) override;

    /// Recomputes every element's rectangle, colour and switches.
    void layout();
    /// Fills a draw list with the current layout (the render system's list in render()).
    void emit(UiDrawList& list) const;

    /// A headless click at a window pixel, by the same rules as the pointer; true when a widget
    /// took it.
    bool click_at(glm::vec2 px);
    /// The button a click at this point would press, or nullptr.
    Button* hit_test(glm::vec2 px);
    /// The widget a press at this point would reach (interactable), or nullptr.
    Selectable* pick(glm::vec2 px);
    /// The topmost element taking hits at this point (its object), or nullptr.
    GameObject* raycast(glm::vec2 px);
    /// Window-pixel centre of a UI object on an active canvas; nullopt otherwise.
    std::optional<glm::vec2> center_of(const GameObject& obj);
    std::optional<glm::vec4> rect_of(const GameObject& obj);
    /// Every active widget and text, in draw order.
    std::vector<UiEntry> list_active();

    /// Runs the back action of the topmost open dialog that has one; false when none is open,
    /// so the screen below may use the key for its own move.
    bool back_to_dialog();

    // --- keyboard and controller ---
    Selectable* selected() const { return selected_.get(); }
    void select(Selectable* s);
    /// Tab: the next interactable widget in draw order (backwards: the previous one).
    void select_next(bool backwards = false);
    /// Arrows: the nearest interactable widget in that direction from the selected one.
    void navigate(int dx, int dy);
    /// Enter: presses the selected widget; true when it was pressed.
    bool submit();

    /// Counts of the last emit.
    int quads_last_frame() const { return quads_; }
    int texts_last_frame() const { return texts_; }

  private:
    struct Item {
        GameObject* obj = nullptr;
        Graphic* graphic = nullptr;       ///< drawn (and hit when raycast_target)
        Selectable* selectable = nullptr; ///< its own widget, if any
        glm::vec4 rect{0.0f};             ///< window pixels, top-left origin
        float alpha = 1.0f;
        float scale = 1.0f;
        bool interactable = true;                 ///< no group above it switched off
        bool blocks = true;                       ///< no group above it stops raycasts
        glm::vec4 clip{0.0f, 0.0f, -1.0f, -1.0f}; ///< from masks above it; w < 0: none
        uint8_t layer = 0;                        ///< modal layer of the nearest Modal above
    };
    void layout_tree(GameObject& obj, const ui_layout::Placed& parent_units, float scale,
                     float screen_h, float alpha, bool interactable, bool blocks, glm::vec4 clip,
                     uint8_t layer);
    /// Stable reorder of items_[begin, end) by modal layer.
    void order_by_layer(size_t begin, size_t end);
    const Item* top_item(glm::vec2 px) const;
    Selectable* widget_for(const Item& item) const;
    void handle_pointer();
    void handle_keys();
    /// Interactable and not covered (at its centre or around it).
    bool reachable(const Item& item) const;
    std::vector<Selectable*> navigable() const;

    std::vector<Item> items_;
    std::vector<Item> reorder_;     ///< reused by order_by_layer
    std::vector<Canvas*> canvases_; ///< reused each layout
    Handle<Selectable> pressed_;
    Handle<Selectable> hovered_;
    Handle<Selectable> selected_;
    glm::vec4 pressed_rect_{0.0f};
    mutable int quads_ = 0; ///< counts of the last emit
    mutable int texts_ = 0;
};

} // namespace hm
