/*
 * Keeps a retained picture of the UI and feeds pointer and key input to it. A layout pass walks
 * the root canvases depth first and matches each live object to a cached node, recomputing a node
 * only when its own values or the context inherited from its parent differ from last time. The
 * visible nodes yield a flat item list ordered back to front; hit tests, key navigation, dialog
 * lookup and drawing work from that list. Drawing replaces single slots in a kept draw list where
 * it can and starts again when the order or a slot count changes. The const lookups read the list
 * as the last layout left it, so a layout has to come before them.
 */
#include "platform/ui/ui_system.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/render/render_system.hpp"
#include "platform/render/ui_draw_list.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/canvas_group.hpp"
#include "platform/ui/graphic.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/modal.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/scroll_rect.hpp"
#include "platform/ui/scrollbar.hpp"
#include "platform/ui/slider.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/toggle.hpp"
#include "platform/ui/ui_layout.hpp"

namespace hm {

namespace {
// Takes a rectangle as x, y, width, height. The right and bottom edges are outside: a rectangle at
// x = 0 with width 100 holds 99.9 but not 100, so two neighbours sharing an edge are not both hit.
// An empty rectangle holds no point.
bool inside(const glm::vec4& r, glm::vec2 p)
{
    return r.z > 0.0f && r.w > 0.0f && p.x >= r.x && p.y >= r.y && p.x < r.x + r.z &&
           p.y < r.y + r.w;
}

glm::vec2 centre(const glm::vec4& r)
{
    return {r.x + r.z * 0.5f, r.y + r.w * 0.5f};
}

// Rectangles that do not meet give a width or height of 0 and not a negative one. That matters to
// clipping, where a negative width stands for "no clip": a result of 0 has to mean that nothing
// shows.
glm::vec4 intersect(const glm::vec4& a, const glm::vec4& b)
{
    const float x0 = std::max(a.x, b.x);
    const float y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.z, b.x + b.z);
    const float y1 = std::min(a.y + a.w, b.y + b.w);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Builds the path from the object upwards by putting each parent's name in front, so the root
// comes first, as in "Canvas/Panel/BtnNext".
std::string path_of(const GameObject& obj)
{
    std::string path = obj.name();
    for (const GameObject* o = obj.parent(); o; o = o->parent()) {
        path = o->name() + "/" + path;
    }
    return path;
}

const char* kind_of(const Selectable& s)
{
    switch (s.kind) {
    case WidgetKind::Button:
        return "Button";
    case WidgetKind::Toggle:
        return "Toggle";
    case WidgetKind::Slider:
        return "Slider";
    case WidgetKind::Scrollbar:
        return "Scrollbar";
    case WidgetKind::Plain:
        break;
    }
    return "Selectable";
}
} // namespace

// Null when there is no engine or when the engine has no UI system, so callers have to check.
UiSystem* UiSystem::current()
{
    Engine* e = Engine::current_or_null();
    return e ? e->system<UiSystem>() : nullptr;
}

// Runs one UI frame. Input is handled against a fresh layout, so hits match where things are now.
// The back press comes after pointers and keys, and drawing comes last, so that it shows what the
// handlers changed.
void UiSystem::render()
{
    layout();
    // Taken before input is handled, to be compared afterwards. The dragging test also has to come
    // first, because handle_pointer() drops a press on release.
    const Selectable* hovered_before = hovered_.get();
    const Selectable* selected_before = selected_.get();
    const bool dragging = std::any_of(presses_.begin(), presses_.end(),
                                      [](const Press& p) { return p.widget.get() != nullptr; });
    handle_pointer();
    handle_keys();
    // A back press no screen took (the screen under a dialog may be switched off) still
    // closes the topmost dialog that has a back action.
    const bool back = input().take_back() && back_to_dialog();
    const Input& in = input();
    // The second layout is paid for only on frames where a handler could have run or a widget's
    // state changed. An input that can run handlers has to be listed here, or its effect on the
    // layout is drawn a frame late.
    const bool acted = back || in.pointer_down() || in.pointer_up() || dragging ||
                       hovered_.get() != hovered_before || selected_.get() != selected_before ||
                       in.key_down(Key::Enter) || in.key_down(Key::Tab) || in.key_down(Key::Left) ||
                       in.key_down(Key::Right) || in.key_down(Key::Up) || in.key_down(Key::Down);
    if (acted) {
        // Handlers may have opened or closed panels or changed looks: draw what they left.
        layout();
    }
    // Without a render system nothing is emitted, while layout and input still work.
    if (RenderSystem* rs = engine().system<RenderSystem>()) {
        emit(rs->ui());
    }
    // Publishes the counts of this frame and starts new ones. Layouts asked for between frames,
    // such as by rect_of(), count towards the next frame.
    laid_out_last_ = laid_out_;
    drawn_last_ = drawn_count_;
    laid_out_ = 0;
    drawn_count_ = 0;
}

void UiSystem::scene_unloading(Scene&)
{
    // Objects of the scene go now; keep no raw pointer into it.
    items_.clear();
    nodes_.clear();
    moved_.clear();
    drawn_.clear();
    structure_changed_ = true;
    redraw_all_ = true;
}

// Sizes the buffers once from what the new scene and the persistent scene hold, so later frames
// need not grow them. Objects that are switched off are counted too, since they may be shown
// later.
void UiSystem::scene_built(Scene& scene)
{
    size_t objects = 0;
    size_t graphics = 0;
    size_t texts = 0;
    auto count = [&](const Scene& s) {
        for (const auto& o : s.objects()) {
            objects += o->get<RectTransform>() ? 1 : 0;
            graphics += o->get<Graphic>() ? 1 : 0;
            if (Text* t = o->get<Text>()) {
                t->make_room();
                ++texts;
            }
        }
    };
    count(scene);
    // The persistent scene's UI is laid out beside this one.
    if (Scene* persistent = &engine().scenes().persistent(); persistent != &scene) {
        count(*persistent);
    }
    // Most graphics draw one item; some two or three (a shadow, a fill): a quarter more is room.
    const size_t drawn = graphics + graphics / 4 + 16;
    // For the draw list, 100 graphics give room for 100 + 25 + 16 = 141 items. Nodes and items
    // need one entry per laid out object, so they use the count of rect transforms.
    nodes_.reserve(objects);
    items_.reserve(objects);
    reorder_.reserve(objects);
    moved_.reserve(objects);
    drawn_.reserve(drawn, texts);
    text_scratch_.reserve(4, 4);
    scratch_.reserve(4, 0);
    if (RenderSystem* rs = engine().system<RenderSystem>()) {
        rs->reserve_ui(drawn, texts);
    }
}

// Brings nodes_ and items_ up to date. nodes_ holds the visited objects in walk order; items_
// holds the ones that are not hidden, in draw order. If the structure is unchanged, only the items
// of moved nodes are copied over; otherwise the item list is rebuilt. Calling it again with
// nothing changed is cheap, which is why the queries call it freely.
void UiSystem::layout()
{
    std::vector<Canvas*>& canvases = canvases_;
    canvases.clear();
    Engine* eng = &engine();
    for (const Handle<Canvas>& h : Canvas::all()) {
        Canvas* c = h.get();
        // Canvases of other engines are skipped, as the list is shared. A canvas inside another is
        // skipped too, since the walk from its root reaches it.
        if (!c || !c->is_live() || &c->go().scene().engine() != eng || !c->is_root()) {
            continue;
        }
        canvases.push_back(c);
    }
    // creation_order breaks every tie, so std::sort is stable enough and does not allocate.
    std::sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sorting_order != b->sorting_order) {
            return a->sorting_order < b->sorting_order;
        }
        return a->creation_order() < b->creation_order();
    });
    const Screen& screen = eng->screen();
    const glm::vec2 window{static_cast<float>(screen.width), static_cast<float>(screen.height)};
    // cursor_ is the place in nodes_ where the walk expects its next object. It runs on across the
    // canvases, so they share one node list.
    cursor_ = 0;
    group_starts_.clear();
    for (size_t i = 0; i < canvases.size(); ++i) {
        Canvas* c = canvases[i];
        // Canvases with the same sorting order form one group, and modal layers are ordered within
        // a group only. Canvases of orders 0, 0 and 5 with 10, 4 and 7 nodes give group starts 0
        // and 14, so a dialog in order 0 stays below the canvas of order 5.
        if (i == 0 || c->sorting_order != canvases[i - 1]->sorting_order) {
            group_starts_.push_back(static_cast<uint32_t>(cursor_));
        }
        const glm::vec2 size = c->size(window);
        Context root;
        root.parent_units = {{0.0f, 0.0f, size.x, size.y}, {1.0f, 1.0f}};
        root.scale = c->scale_factor(window);
        root.screen_h = window.y;
        layout_tree(c->go(), root, true);
    }
    if (cursor_ < nodes_.size()) {
        // What followed the last object visited is gone.
        nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(cursor_), nodes_.end());
        structure_changed_ = true;
    }
    // A canvas can change its sorting order without any node changing place, which the node
    // comparison does not notice. Comparing the group starts catches the case where that splits or
    // joins groups.
    if (group_starts_ != last_group_starts_) {
        last_group_starts_ = group_starts_;
        structure_changed_ = true;
    }
    // The indices stay right during the walk because nodes are inserted and erased at the cursor
    // only, which is already past every node recorded here.
    for (uint32_t index : moved_) {
        // A new modal layer moves the item in the draw order: put the list together again.
        const Node& n = nodes_[index];
        if (!n.hidden && items_[n.item_index].layer != n.item.layer) {
            structure_changed_ = true;
        }
    }
    if (structure_changed_) {
        items_.clear();
        size_t group = 0;
        size_t group_begin = 0;
        for (size_t i = 0; i < nodes_.size(); ++i) {
            // A new group begins at this node, so the items gathered for the previous one are put
            // in layer order before more are added.
            if (group + 1 < group_starts_.size() && i == group_starts_[group + 1]) {
                order_by_layer(group_begin, items_.size());
                group_begin = items_.size();
                ++group;
            }
            // Objects laid out before this walk may sit at a new place in nodes_.
            nodes_[i].item.node = static_cast<uint32_t>(i);
            if (!nodes_[i].hidden) {
                items_.push_back(nodes_[i].item);
            }
        }
        order_by_layer(group_begin, items_.size());
        // Layer ordering may have moved items, so the way back from node to item is written only
        // once every group is in its final order.
        for (size_t k = 0; k < items_.size(); ++k) {
            nodes_[items_[k].node].item_index = static_cast<uint32_t>(k);
        }
        structure_changed_ = false;
        redraw_all_ = true;
    } else {
        // The order is the same as before, so each moved node overwrites its own item in place and
        // the other items stay as they are.
        for (uint32_t index : moved_) {
            const Node& n = nodes_[index];
            items_[n.item_index] = n.item;
        }
    }
    moved_.clear();
}

// Finds the cached node for the next object of the walk. It is either at the cursor, or further
// on, in which case the nodes between are erased, or it is inserted as new. With A B C cached and
// A C walked, C is found one further on and B goes. If B then comes after C, it is added again as
// a fresh node. The reference lasts only until nodes_ changes again.
UiSystem::Node& UiSystem::node_at_cursor(GameObject& obj, bool& fresh)
{
    // Compared by address and serial, never read through: last frame's object may be gone.
    auto same = [&](const Node& n) { return n.obj == &obj && n.serial == obj.serial(); };
    fresh = false;
    if (cursor_ < nodes_.size()) {
        if (same(nodes_[cursor_])) {
            return nodes_[cursor_];
        }
        structure_changed_ = true;
        // Objects before it in last frame's order are gone (or come again later, as new).
        for (size_t j = cursor_ + 1; j < nodes_.size(); ++j) {
            if (same(nodes_[j])) {
                nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(cursor_),
                             nodes_.begin() + static_cast<std::ptrdiff_t>(j));
                return nodes_[cursor_];
            }
        }
    }
    structure_changed_ = true;
    fresh = true;
    Node& n = *nodes_.insert(nodes_.begin() + static_cast<std::ptrdiff_t>(cursor_), Node{});
    n.obj = &obj;
    n.serial = obj.serial();
    return n;
}

// Looks up the components once and keeps the pointers, so an unchanged object costs no searches
// per frame. The change count is stored with them; layout_tree() compares it to know when the
// pointers have to be fetched again. Missing components are kept as null.
void UiSystem::resolve(Node& n)
{
    const GameObject& obj = *n.obj;
    n.component_changes = obj.component_changes();
    n.rect = obj.get<RectTransform>();
    n.canvas = obj.get<Canvas>();
    n.scroll = obj.get<ScrollRect>();
    n.group = obj.get<CanvasGroup>();
    n.modal = obj.get<Modal>();
    n.graphic = obj.get<Graphic>();
    n.selectable = obj.get<Selectable>();
    n.mask = obj.get<RectClip>();
}

// Gathers the object's own values that affect its item, so that one comparison with last time
// tells whether anything has to be computed again. A new property that affects placement, alpha or
// hits has to be added here, or changing it will go unnoticed. A disabled group leaves the
// defaults, as if there were none.
UiSystem::Own UiSystem::own_inputs(const Node& n) const
{
    Own o;
    if (const RectTransform* rt = n.rect) {
        o.anchor_min = rt->anchor_min;
        o.anchor_max = rt->anchor_max;
        o.pivot = rt->pivot;
        o.anchored_position = rt->anchored_position;
        o.size_delta = rt->size_delta;
    }
    const glm::vec3 s = n.obj->local_scale();
    o.local_scale = {s.x, s.y};
    if (const CanvasGroup* g = n.group; g && g->enabled()) {
        o.group_on = true;
        o.group_alpha = g->alpha;
        o.group_interactable = g->interactable;
        o.group_blocks = g->blocks_raycasts;
        o.group_ignores_parents = g->ignore_parent_groups;
    }
    o.graphic_on = n.graphic && n.graphic->enabled();
    o.mask_on = n.mask && n.mask->enabled();
    if (n.modal) {
        o.has_modal = true;
        o.modal_layer = static_cast<uint8_t>(n.modal->layer);
    }
    return o;
}

// Sorts the items of one canvas group, from begin up to but not including end, by modal layer.
// Items A, B, C with layers 0, 1, 0 become A, C, B. Each layer has to be below kModalLayers,
// because the passes copy only those.
void UiSystem::order_by_layer(size_t begin, size_t end)
{
    bool mixed = false;
    for (size_t i = begin + 1; i < end && !mixed; ++i) {
        mixed = items_[i].layer != items_[begin].layer;
    }
    if (!mixed) {
        return; // the usual case: no dialog open, nothing moves
    }
    // A pass per layer keeps the hierarchy order inside each; the buffer is kept, so a
    // steady frame allocates nothing.
    reorder_.clear();
    for (uint8_t layer = 0; layer < kModalLayers; ++layer) {
        for (size_t i = begin; i < end; ++i) {
            if (items_[i].layer == layer) {
                reorder_.push_back(items_[i]);
            }
        }
    }
    std::copy(reorder_.begin(), reorder_.end(),
              items_.begin() + static_cast<std::ptrdiff_t>(begin));
}

// True when a back press was waiting and no dialog used it, so the calling screen should act on
// it. The press is taken before dialogs are asked, and a dialog with a back action goes before the
// screen.
bool take_screen_back()
{
    if (!input().take_back()) {
        return false;
    }
    UiSystem* ui = UiSystem::current();
    return !(ui && ui->back_to_dialog());
}

// Runs the back action of the topmost dialog that has one and tells whether there was one. A
// dialog without an action is passed over, so one below it can still answer.
bool UiSystem::back_to_dialog()
{
    layout();
    // Items run back to front, so the reverse walk meets the topmost first. The loop has to end
    // once the action has run, since items_ may have been rebuilt by then.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        Modal* modal = it->obj->get<Modal>();
        if (modal && modal->on_back) {
            // Copied first: the action may close the dialog and rebuild the layout.
            const std::function<void()> back = modal->on_back;
            back();
            return true;
        }
    }
    return false;
}

// Lays out one object and then its children. `in` is what the parent hands down: its placed
// rectangle, alpha, interaction flags, clip and layer. An inactive object is not visited, so its
// node and those below it are dropped when the walk goes on past them.
void UiSystem::layout_tree(GameObject& obj, const Context& in, bool canvas_root)
{
    if (!obj.active_in_hierarchy() || obj.destroy_pending()) {
        return;
    }
    const size_t index = cursor_;
    bool is_new = false;
    Node& n = node_at_cursor(obj, is_new);
    ++cursor_;
    const bool resolved = is_new || n.component_changes != obj.component_changes();
    if (resolved) {
        resolve(n);
    }
    // A switched-off canvas inside another hides what it holds.
    const bool inner_canvas_off = n.canvas && !canvas_root && !n.canvas->enabled();
    if (Selectable* s = n.selectable; s && !inner_canvas_off) {
        // Fill and handle anchors follow the value, and the target takes the state colour,
        // before the children (and the object itself) are compared.
        switch (s->kind) {
        case WidgetKind::Slider:
            static_cast<Slider*>(s)->update_visuals();
            break;
        case WidgetKind::Scrollbar:
            static_cast<Scrollbar*>(s)->update_visuals();
            break;
        case WidgetKind::Toggle:
            if (auto* t = static_cast<Toggle*>(s);
                t->graphic && t->graphic->enabled() != t->is_on) {
                t->graphic->set_enabled(t->is_on);
            }
            break;
        case WidgetKind::Plain:
        case WidgetKind::Button:
            break;
        }
        s->apply_tint();
    }
    // The switched-off state depends on whether this is the root canvas, which own_inputs() does
    // not know, so it is filled in here.
    Own own = own_inputs(n);
    own.inner_canvas_off = inner_canvas_off;
    // Position, alpha, clip and the rest follow from these inputs alone, so equal inputs mean the
    // stored results still hold. A parent's change reaches its children through `in`.
    if (resolved || !(n.in == in) || !(n.own == own)) {
        if (!is_new && n.hidden != own.inner_canvas_off) {
            structure_changed_ = true; // its item comes or goes
        }
        n.in = in;
        n.own = own;
        n.hidden = own.inner_canvas_off;
        n.redraw = true;
        ++laid_out_;
        ++laid_out_total_;
        // A new node needs no entry, because adding it has already forced the whole item list to
        // be rebuilt.
        if (!is_new) {
            moved_.push_back(static_cast<uint32_t>(index));
        }
        if (!n.hidden) {
            // A root canvas fills the window and so takes the rectangle given to it; other objects
            // are placed within their parent's.
            n.units = canvas_root ? in.parent_units : ui_layout::child_rect(obj, in.parent_units);
            Context out = in;
            // The group acts on its own object as well as on what lies below. With an inherited
            // alpha of 0.5 and a group alpha of 0.8 the result is 0.4, or 0.8 when the group
            // ignores its parents. The two flags can only be switched off further down, unless
            // parents are ignored.
            if (own.group_on) {
                if (own.group_ignores_parents) {
                    out.alpha = own.group_alpha;
                    out.interactable = own.group_interactable;
                    out.blocks = own.group_blocks;
                } else {
                    out.alpha *= own.group_alpha;
                    out.interactable = out.interactable && own.group_interactable;
                    out.blocks = out.blocks && own.group_blocks;
                }
            }
            // The layer passes to the children, so a dialog's whole content moves in front
            // together. A dialog nested in another uses its own layer.
            if (own.has_modal) {
                out.layer = own.modal_layer;
            }
            Item& item = n.item;
            item = Item{};
            item.obj = &obj;
            item.node = static_cast<uint32_t>(index);
            item.layer = out.layer;
            item.graphic = own.graphic_on ? n.graphic : nullptr;
            item.selectable = n.selectable;
            item.rect = ui_layout::to_screen(n.units.rect, in.scale, in.screen_h);
            item.alpha = out.alpha;
            item.scale = in.scale * n.units.scale.y;
            item.interactable = out.interactable;
            item.blocks = out.blocks;
            // The clip comes from the parents: an object's own mask cuts its children and not
            // itself. The graphic gets a copy because its emit() is not handed the item.
            item.clip = in.clip;
            if (item.graphic) {
                item.graphic->clip = in.clip;
                item.graphic->scale = item.scale;
            }
            // A negative width means nothing clips yet, so the object's rectangle becomes the
            // clip. Otherwise the two are intersected, so a nested mask can only narrow what
            // shows.
            if (own.mask_on) {
                out.clip = in.clip.z < 0.0f ? item.rect : intersect(in.clip, item.rect);
            }
            out.parent_units = n.units;
            n.out = out;
        }
    }
    // The children are not visited, so their nodes fall out of the list and are made anew when the
    // canvas is switched on again.
    if (n.hidden) {
        return;
    }
    // The rectangle here is held as corners, so the view's size is the difference between them.
    // This runs on every layout, even when the object itself has not changed, because the content
    // may scroll while the view stands still.
    if (ScrollRect* scroll = n.scroll; scroll && scroll->enabled()) {
        // The content is placed before this object's children are.
        const glm::vec4& view = n.units.rect;
        scroll->place_content({view.z - view.x, view.w - view.y});
    }
    // Children may add nodes and move this one: nothing below uses `n`.
    const Context child_in = n.out;
    for (size_t i = 0; i < obj.child_count(); ++i) {
        layout_tree(*obj.child(i), child_in, false);
    }
}

// Adds the UI to the renderer's list. Only items that moved or changed their look are drawn again,
// each into a scratch list whose entries then replace its slots in drawn_. The kept list is
// appended on each call, changed or not.
void UiSystem::emit(UiDrawList& list)
{
    if (!redraw_all_) {
        for (const Item& item : items_) {
            Node& n = nodes_[item.node];
            // Asked before the redraw flag is looked at, so that a moved graphic also remembers
            // its present look and does not report it as a change next frame.
            const bool look = item.graphic && item.graphic->take_look_change();
            if (!n.redraw && !look) {
                continue;
            }
            n.redraw = false;
            // Texts and images draw into lists of their own, whose slots then keep their kind
            // (and a text's string buffer) from one redraw to the next.
            UiDrawList& scratch =
                item.graphic && item.graphic->is_text() ? text_scratch_ : scratch_;
            scratch.clear();
            if (item.graphic && item.alpha > 0.0f) {
                item.graphic->emit(scratch, item.rect, item.alpha);
            }
            ++drawn_count_;
            ++drawn_total_;
            // The slots of an item lie next to those of the following one, so a different count
            // cannot be written in place.
            if (scratch.size() != n.draw_count) {
                redraw_all_ = true; // the items after it move: draw the list again
                break;
            }
            for (size_t k = 0; k < scratch.size(); ++k) {
                drawn_.set(n.draw_first + k, scratch.items()[k]);
            }
        }
    }
    if (redraw_all_) {
        redraw_all();
    }
    list.append(drawn_);
}

// Draws every item into an empty list and notes which slots each one got, so that emit() can later
// replace them singly. Counts of 1, 3, 0 and 1 give first slots 0, 1, 4 and 4.
void UiSystem::redraw_all()
{
    drawn_.clear();
    int quads = 0;
    int texts = 0;
    for (const Item& item : items_) {
        Node& n = nodes_[item.node];
        n.redraw = false;
        n.draw_first = static_cast<uint32_t>(drawn_.size());
        if (item.graphic) {
            item.graphic->take_look_change(); // drawn now, from the look it has now
            if (item.alpha > 0.0f) {
                item.graphic->emit(drawn_, item.rect, item.alpha);
            }
        }
        n.draw_count = static_cast<uint32_t>(drawn_.size()) - n.draw_first;
        // Slots are filled only through a graphic, so item.graphic is not null here.
        if (n.draw_count > 0) {
            (item.graphic->is_text() ? texts : quads) += 1;
        }
        if (item.graphic) {
            ++drawn_count_;
            ++drawn_total_;
        }
    }
    quads_ = quads;
    texts_ = texts;
    redraw_all_ = false;
}

// Finds the frontmost item that takes a hit at a point in window pixels, by walking the draw order
// backwards. The pointer leads into items_ and is good only until the next layout.
const UiSystem::Item* UiSystem::top_item(glm::vec2 px) const
{
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        // Items in a group that does not block let the pointer through to what lies behind.
        // Content clipped away cannot be hit either, even where its own rectangle reaches.
        if (!it->blocks || !inside(it->rect, px) || (it->clip.z >= 0.0f && !inside(it->clip, px))) {
            continue;
        }
        // Decorative graphics such as labels are not raycast targets, so the hit goes on to the
        // background behind them.
        const bool graphic_hit = it->graphic && it->graphic->raycast_target;
        // A widget with no graphic of its own takes hits on its rectangle.
        const bool widget_hit = it->selectable && !it->obj->get<Graphic>();
        if (graphic_hit || widget_hit) {
            return &*it;
        }
    }
    return nullptr;
}

Selectable* UiSystem::widget_for(const Item& item) const
{
    // The hit goes up to the nearest live widget; a widget that is switched off (not
    // interactable) keeps it, so what lies behind is not pressed either.
    for (GameObject* o = item.obj; o; o = o->parent()) {
        // A widget that is not live is passed over and the search goes on upwards, unlike one that
        // is merely not interactable, which ends it.
        for (const auto& c : o->components()) {
            auto* s = dynamic_cast<Selectable*>(c.get());
            if (s && s->is_live()) {
                if (!s->is_interactable()) {
                    return nullptr;
                }
                // Groups above it may have switched interaction off.
                const Item* own = nullptr;
                for (const Item& i : items_) {
                    if (i.obj == o) {
                        own = &i;
                        break;
                    }
                }
                return own && !own->interactable ? nullptr : s;
            }
        }
        // The root canvas is the last object looked at; widgets above it do not belong to this UI.
        if (o->get<Canvas>() && ui_layout::root_canvas(*o) == o->get<Canvas>()) {
            break;
        }
    }
    return nullptr;
}

GameObject* UiSystem::raycast(glm::vec2 px)
{
    layout();
    const Item* top = top_item(px);
    return top ? top->obj : nullptr;
}

// Gives the widget a press at this point would reach, or null when the frontmost hit has no usable
// widget. Widgets further behind are not tried.
Selectable* UiSystem::pick(glm::vec2 px)
{
    layout();
    const Item* top = top_item(px);
    return top ? widget_for(*top) : nullptr;
}

// Null also when another kind of widget is in front of a button.
Button* UiSystem::hit_test(glm::vec2 px)
{
    return dynamic_cast<Button*>(pick(px));
}

// Presses and clicks at once, without a Pointer or an entry in presses_. The press comes first so
// that a widget which reacts to where it was touched gets the position.
bool UiSystem::click_at(glm::vec2 px)
{
    Selectable* s = pick(px);
    if (!s) {
        return false;
    }
    const auto r = rect_of(s->go());
    s->pointer_down(px, r.value_or(glm::vec4(0.0f)));
    s->pointer_click();
    return true;
}

std::optional<glm::vec4> UiSystem::rect_of(const GameObject& obj)
{
    layout();
    return last_rect_of(obj);
}

// Searches the items as last laid out, without a new layout. Hidden and inactive objects have no
// item and give nullopt.
std::optional<glm::vec4> UiSystem::last_rect_of(const GameObject& obj) const
{
    for (const Item& i : items_) {
        if (i.obj == &obj) {
            return i.rect;
        }
    }
    return std::nullopt;
}

std::optional<glm::vec2> UiSystem::center_of(const GameObject& obj)
{
    const auto r = rect_of(obj);
    if (!r) {
        return std::nullopt;
    }
    return centre(*r);
}

// Lists what is on show, back to front. Each object gives at most one entry, tried as a widget,
// then as a text, then as an image if those are wanted. A button with a child text "NEXT" gives
// one Button entry labelled NEXT and no Text entry.
std::vector<UiEntry> UiSystem::list_active(bool images)
{
    layout();
    std::vector<UiEntry> out;
    for (const Item& i : items_) {
        UiEntry e;
        if (const auto* image = i.obj->get<Image>(); image && image->sprite) {
            e.picture = image->sprite->name;
        }
        if (i.selectable && i.selectable->is_live()) {
            e.kind = kind_of(*i.selectable);
            const Text* label = i.obj->get_in_children<Text>();
            e.label = label ? label->text : "";
            e.interactable = i.interactable && i.selectable->is_interactable();
        } else if (const auto* text = dynamic_cast<const Text*>(i.graphic)) {
            // Labels of widgets are listed with their widget.
            bool in_widget = false;
            for (const GameObject* o = i.obj->parent(); o && !in_widget; o = o->parent()) {
                in_widget = o->get<Selectable>() != nullptr;
            }
            if (in_widget) {
                continue;
            }
            e.kind = "Text";
            e.label = text->text;
        } else if (images && dynamic_cast<const Image*>(i.graphic)) {
            e.kind = "Image";
            e.label = e.picture;
        } else {
            continue;
        }
        e.path = path_of(*i.obj);
        e.rect = i.rect;
        out.push_back(std::move(e));
    }
    return out;
}

// --- pointer, keyboard and controller ---

void UiSystem::handle_pointer()
{
    Input& in = input();
    // Hover follows the pointer that moved last.
    const Item* hover_top = top_item(in.pointer_position());
    Selectable* hover = hover_top ? widget_for(*hover_top) : nullptr;
    if (hovered_.get() != hover) {
        if (Selectable* h = hovered_.get()) {
            h->set_hovered(false);
        }
        hovered_.reset(hover);
        if (hover) {
            hover->set_hovered(true);
        }
    }
    // A press is kept per pointer id from going down to going up, so several fingers can hold
    // different widgets at once. Going down and up within one frame runs both parts below and
    // still clicks.
    for (const Pointer& p : in.pointers()) {
        const bool down = in.went_down(p);
        const bool up = in.went_up(p);
        if (!down && !up && !p.held) {
            continue;
        }
        auto press = std::find_if(presses_.begin(), presses_.end(),
                                  [&](const Press& q) { return q.pointer == p.id; });
        const Item* top = top_item(p.position);
        Selectable* over = top ? widget_for(*top) : nullptr;
        if (down) {
            // An entry still present when its pointer goes down again is reused, after its old
            // widget is released, so that widget does not stay pressed.
            if (press == presses_.end()) {
                press = presses_.insert(presses_.end(), Press{p.id, {}, glm::vec4(0.0f)});
            } else if (Selectable* old = press->widget.get()) {
                old->set_pressed(false);
            }
            press->widget.reset(over);
            // rect_of() lays out again and may rebuild the items, so `top` must not be used from
            // here on. The rectangle is stored with the press, and the whole drag is measured
            // against it.
            if (over) {
                in.claim(p.id);
                press->rect = rect_of(over->go()).value_or(glm::vec4(0.0f));
                over->set_pressed(true);
                over->pointer_down(p.position, press->rect);
                // Pressing another widget ends the key selection. A press on empty space leaves it
                // as it is.
                if (selected_.get() && selected_.get() != over) {
                    select(nullptr);
                }
            }
        } else if (p.held && press != presses_.end()) {
            if (Selectable* s = press->widget.get(); s && s->is_interactable()) {
                s->pointer_drag(p.position, press->rect);
            }
        }
        // The entry is erased before the handlers run, since a click may do anything, including
        // changing the scene. A click needs the release to be over the widget that was pressed;
        // sliding off it first cancels the click.
        if (up && press != presses_.end()) {
            Selectable* s = press->widget.get();
            presses_.erase(press);
            if (s) {
                s->set_pressed(false);
                if (s == over && s->is_interactable()) {
                    s->pointer_click();
                }
            }
        }
    }
}

// For a rectangle at (100, 200) of size 80 by 40 the points tried are (140, 220) and then the
// quarter points, starting at (120, 210). A widget covered only in part can thus still be reached.
bool UiSystem::reachable(const Item& i) const
{
    if (!i.selectable || !i.interactable || !i.selectable->is_interactable()) {
        return false;
    }
    // A widget under a dialog cannot be reached by keys either: a press at its centre, or at
    // one of four points around it, must reach the widget itself.
    const glm::vec2 probes[] = {
        {0.5f, 0.5f}, {0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
    for (const glm::vec2& f : probes) {
        const Item* top = top_item({i.rect.x + i.rect.z * f.x, i.rect.y + i.rect.w * f.y});
        if (top && widget_for(*top) == i.selectable) {
            return true;
        }
    }
    return false;
}

std::vector<Selectable*> UiSystem::navigable() const
{
    std::vector<Selectable*> out;
    for (const Item& i : items_) {
        if (reachable(i)) {
            out.push_back(i.selectable);
        }
    }
    return out;
}

// Null clears the selection. The old widget is told before the new one, so selecting the same
// widget again leaves it selected.
void UiSystem::select(Selectable* s)
{
    if (Selectable* old = selected_.get()) {
        old->set_selected(false);
    }
    selected_.reset(s);
    if (s) {
        s->set_selected(true);
    }
}

void UiSystem::select_next(bool backwards)
{
    const auto all = navigable();
    if (all.empty()) {
        select(nullptr);
        return;
    }
    // With nothing selected, or a selection that can no longer be reached, Tab starts at the first
    // widget and Shift+Tab at the last.
    const auto it = std::find(all.begin(), all.end(), selected_.get());
    if (it == all.end()) {
        select(backwards ? all.back() : all.front());
        return;
    }
    const size_t i = static_cast<size_t>(it - all.begin());
    const size_t n = all.size();
    // Wraps at both ends. Adding n first keeps the unsigned index from going below zero: with 3
    // widgets, back from 0 is (0 + 3 - 1) % 3 = 2.
    select(all[backwards ? (i + n - 1) % n : (i + 1) % n]);
}

// Moves the selection to the best widget in a direction and leaves it alone when there is none. dx
// and dy must not both be 0, since a zero vector has no direction to normalize; handle_keys()
// checks this.
void UiSystem::navigate(int dx, int dy)
{
    Selectable* from = selected_.get();
    if (!from || !from->is_interactable()) {
        select_next(false);
        return;
    }
    const Item* own = nullptr;
    for (const Item& i : items_) {
        if (i.selectable == from) {
            own = &i;
        }
    }
    if (!own) {
        return;
    }
    // Window y grows downwards; "up" (dy = 1) is towards smaller y.
    const glm::vec2 dir =
        glm::normalize(glm::vec2(static_cast<float>(dx), static_cast<float>(-dy)));
    const glm::vec2 start = centre(own->rect);
    Selectable* best = nullptr;
    float best_score = std::numeric_limits<float>::max();
    for (const Item& i : items_) {
        if (i.selectable == from || !reachable(i)) {
            continue;
        }
        const glm::vec2 d = centre(i.rect) - start;
        const float along = glm::dot(d, dir);
        // Skips widgets behind or exactly to the side, which also keeps the division below from
        // having a zero divisor.
        if (along <= 0.0f) {
            continue;
        }
        // Nearest, favouring what lies straight ahead.
        const float score = glm::dot(d, d) / along;
        // Going right, a widget at offset (100, 0) scores 10000 / 100 = 100, while one at (60, 60)
        // scores 7200 / 60 = 120. The first wins although it is further away. On a tie the one
        // drawn earlier is kept.
        if (score < best_score) {
            best_score = score;
            best = i.selectable;
        }
    }
    if (best) {
        select(best);
    }
}

// Activates the selected widget, and returns false when there is none or it cannot be reached at
// this moment. It returns straight after the call, as the handler may have changed the items being
// walked.
bool UiSystem::submit()
{
    Selectable* s = selected_.get();
    if (!s) {
        return false;
    }
    for (const Item& i : items_) {
        if (i.selectable == s) {
            if (!reachable(i)) {
                return false; // covered since it was selected, or switched off
            }
            s->submit();
            return true;
        }
    }
    return false;
}

void UiSystem::handle_keys()
{
    Input& in = input();
    if (Selectable* s = selected_.get(); s && !s->is_live()) {
        // Its panel was closed: the keys go back to the game until Tab or Enter again.
        select(nullptr);
    }
    // An Enter a key binding of the screen already used (the objective's OK) is not the menu's.
    const bool enter = in.take_key(Key::Enter);
    // Tab uses up the frame's key handling: arrows or Enter pressed in the same frame do nothing
    // more here.
    if (in.key_down(Key::Tab)) {
        select_next(in.key(Key::Shift));
        return;
    }
    Selectable* s = selected_.get();
    if (!s) {
        // Enter (the controller's A) with nothing selected takes the menu, as Tab does.
        if (enter) {
            select_next(false);
        }
        return;
    }
    // Arrows move the selection only once the keyboard or controller has taken the menu, so
    // otherwise they keep driving the tractor.
    const int dx = (in.key_down(Key::Right) ? 1 : 0) - (in.key_down(Key::Left) ? 1 : 0);
    const int dy = (in.key_down(Key::Up) ? 1 : 0) - (in.key_down(Key::Down) ? 1 : 0);
    // The widget gets the arrows first, so that a slider can change its value. Only when it does
    // not use the move does the selection go to a neighbour.
    if ((dx != 0 || dy != 0) && !s->move(dx, dy)) {
        navigate(dx, dy);
    }
    // submit() reads the selection again, so after an arrow in the same frame it acts on the newly
    // selected widget.
    if (enter) {
        submit();
    }
}

} // namespace hm
