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
//
// Layout and drawing follow what changed: every object keeps the rect it was laid out at and
// the items its graphic drew. An object is laid out again only when its own rect inputs, its
// switches (active, enabled, groups, masks) or what its parent handed down changed, which
// carries the change down its subtree and nowhere else; a graphic draws again only when it is
// laid out again or its look (text, colour, fill, sprite...) changed. A still screen costs one
// comparison per object and no layout or drawing.

#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/core/engine.hpp"
#include "platform/core/handle.hpp"
#include "platform/render/ui_draw_list.hpp"
#include "platform/ui/ui_layout.hpp"

namespace hm {

class Button;
class Canvas;
class CanvasGroup;
class Graphic;
class Modal;
class RectClip;
class RectTransform;
class ScrollRect;
class Selectable;

/// One line of `--list-ui`.
struct UiEntry {
    std::string path;  ///< "Canvas/Panel/Button"
    std::string label; ///< text of the first Text in it, "" when none
    std::string kind;  ///< "Button", "Toggle", "Slider", "Scrollbar", "Text", "Image"
    /// The name of the picture its own Image shows ("" for none, or no Image).
    std::string picture;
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
    /// Makes room for every UI object the scene holds, shown or not (its dialogs included),
    /// in the layout's lists and the draw lists, so a frame of play takes nothing from the heap.
    void scene_built(Scene& scene) override;

    /// Brings every element's rectangle, colour and switches up to date (only what changed is
    /// laid out again).
    void layout();
    /// Adds the current layout's items to a draw list (the render system's list in render());
    /// graphics whose look changed since they last drew are drawn again first.
    void emit(UiDrawList& list);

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
    /// Its rect at the last layout, without laying out again (cheap enough for every frame).
    std::optional<glm::vec4> last_rect_of(const GameObject& obj) const;
    /// Every active widget and text, in draw order; with `images`, every image that is no
    /// widget's own too (labelled with its picture's name).
    std::vector<UiEntry> list_active(bool images = false);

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
    /// Objects laid out again, and graphics drawn again, in the last render(): both 0 in a
    /// frame where nothing on the screen changed.
    int laid_out_last_frame() const { return laid_out_last_; }
    int drawn_last_frame() const { return drawn_last_; }
    /// The same since the UI system began (for tests that lay out by hand).
    uint64_t laid_out_total() const { return laid_out_total_; }
    uint64_t drawn_total() const { return drawn_total_; }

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
        uint32_t node = 0;                        ///< its entry in nodes_
    };
    /// What an object's place depends on from above.
    struct Context {
        ui_layout::Placed parent_units;
        float scale = 1.0f;
        float screen_h = 0.0f;
        float alpha = 1.0f;
        bool interactable = true;
        bool blocks = true;
        glm::vec4 clip{0.0f, 0.0f, -1.0f, -1.0f};
        uint8_t layer = 0;
        bool operator==(const Context&) const = default;
    };
    /// An object's own inputs to its place and switches.
    struct Own {
        glm::vec2 anchor_min{0.0f};
        glm::vec2 anchor_max{0.0f};
        glm::vec2 pivot{0.0f};
        glm::vec2 anchored_position{0.0f};
        glm::vec2 size_delta{0.0f};
        glm::vec2 local_scale{1.0f};
        float group_alpha = 1.0f;
        bool group_on = false;
        bool group_interactable = true;
        bool group_blocks = true;
        bool group_ignores_parents = false;
        bool graphic_on = false;
        bool mask_on = false;
        bool inner_canvas_off = false;
        uint8_t modal_layer = 0;
        bool has_modal = false;
        bool operator==(const Own&) const = default;
    };
    /// One laid-out object, kept between frames in hierarchy order (canvas by canvas).
    struct Node {
        GameObject* obj = nullptr;
        uint64_t serial = 0;
        uint32_t component_changes = 0; ///< the object's count when the pointers were taken
        RectTransform* rect = nullptr;
        Canvas* canvas = nullptr;
        ScrollRect* scroll = nullptr;
        CanvasGroup* group = nullptr;
        Modal* modal = nullptr;
        Graphic* graphic = nullptr; ///< enabled or not
        Selectable* selectable = nullptr;
        RectClip* mask = nullptr;
        Context in;
        Own own;
        ui_layout::Placed units; ///< its rect in canvas units, handed to its children
        Context out;             ///< what its children get, but their parent rect
        Item item;
        bool hidden = false;     ///< a switched-off canvas inside another: no item, no children
        bool redraw = true;      ///< laid out since it last drew
        uint32_t item_index = 0; ///< in items_
        uint32_t draw_first = 0; ///< its items in drawn_
        uint32_t draw_count = 0;
    };
    void layout_tree(GameObject& obj, const Context& in, bool canvas_root);
    /// The node for obj at the cursor: last frame's when it is still there, else a new one.
    Node& node_at_cursor(GameObject& obj, bool& fresh);
    void resolve(Node& n);
    Own own_inputs(const Node& n) const;
    /// Draws every item again (after a change of structure or of an item's length).
    void redraw_all();
    /// Stable reorder of items_[begin, end) by modal layer.
    void order_by_layer(size_t begin, size_t end);
    const Item* top_item(glm::vec2 px) const;
    Selectable* widget_for(const Item& item) const;
    void handle_pointer();
    void handle_keys();
    /// Interactable and not covered (at its centre or around it).
    bool reachable(const Item& item) const;
    std::vector<Selectable*> navigable() const;

    std::vector<Item> items_;                 ///< draw order
    std::vector<Item> reorder_;               ///< reused by order_by_layer
    std::vector<Node> nodes_;                 ///< hierarchy order; see layout_tree
    size_t cursor_ = 0;                       ///< the walk's place in nodes_
    bool structure_changed_ = true;           ///< since items_ was last put together
    bool redraw_all_ = true;                  ///< since drawn_ was last filled
    std::vector<uint32_t> moved_;             ///< nodes laid out again since items_ was patched
    std::vector<uint32_t> group_starts_;      ///< first node of each canvas sorting order
    std::vector<uint32_t> last_group_starts_; ///< the same when items_ was put together
    UiDrawList drawn_;                        ///< what the graphics drew, in draw order
    UiDrawList scratch_;                      ///< one image's items, drawn again
    UiDrawList text_scratch_;                 ///< one text's items, drawn again
    int laid_out_ = 0;                        ///< this frame's counts
    int drawn_count_ = 0;
    int laid_out_last_ = 0;
    int drawn_last_ = 0;
    uint64_t laid_out_total_ = 0;
    uint64_t drawn_total_ = 0;
    std::vector<Canvas*> canvases_; ///< reused each layout
    /// A widget a pointer went down on, held until that pointer goes up: each finger presses
    /// its own widget.
    struct Press {
        PointerId pointer = 0;
        Handle<Selectable> widget;
        glm::vec4 rect{0.0f}; ///< the widget's rect when it was pressed
    };
    std::vector<Press> presses_;
    Handle<Selectable> hovered_;
    Handle<Selectable> selected_;
    int quads_ = 0; ///< counts of the last emit
    int texts_ = 0;
};

} // namespace hm
