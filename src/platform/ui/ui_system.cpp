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
#include "platform/ui/modal.hpp"
#include "platform/ui/scroll_rect.hpp"
#include "platform/ui/scrollbar.hpp"
#include "platform/ui/slider.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/toggle.hpp"
#include "platform/ui/ui_layout.hpp"

namespace hm {

namespace {
bool inside(const glm::vec4& r, glm::vec2 p)
{
    return r.z > 0.0f && r.w > 0.0f && p.x >= r.x && p.y >= r.y && p.x < r.x + r.z &&
           p.y < r.y + r.w;
}

glm::vec2 centre(const glm::vec4& r)
{
    return {r.x + r.z * 0.5f, r.y + r.w * 0.5f};
}

glm::vec4 intersect(const glm::vec4& a, const glm::vec4& b)
{
    const float x0 = std::max(a.x, b.x);
    const float y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.z, b.x + b.z);
    const float y1 = std::min(a.y + a.w, b.y + b.w);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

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

UiSystem* UiSystem::current()
{
    Engine* e = Engine::current_or_null();
    return e ? e->system<UiSystem>() : nullptr;
}

void UiSystem::render()
{
    layout();
    const Selectable* hovered_before = hovered_.get();
    const Selectable* selected_before = selected_.get();
    const bool dragging = pressed_.get() != nullptr;
    handle_pointer();
    handle_keys();
    // A back press no screen took (the screen under a dialog may be switched off) still
    // closes the topmost dialog that has a back action.
    const bool back = input().take_back() && back_to_dialog();
    const Input& in = input();
    const bool acted = back || in.pointer_down() || in.pointer_up() || dragging ||
                       hovered_.get() != hovered_before || selected_.get() != selected_before ||
                       in.key_down(Key::Enter) || in.key_down(Key::Tab) || in.key_down(Key::Left) ||
                       in.key_down(Key::Right) || in.key_down(Key::Up) || in.key_down(Key::Down);
    if (acted) {
        // Handlers may have opened or closed panels or changed looks: draw what they left.
        layout();
    }
    if (RenderSystem* rs = engine().system<RenderSystem>()) {
        emit(rs->ui());
    }
}

void UiSystem::scene_unloading(Scene&)
{
    // Objects of the scene go now; keep no raw pointer into it.
    items_.clear();
}

void UiSystem::layout()
{
    items_.clear();
    std::vector<Canvas*>& canvases = canvases_;
    canvases.clear();
    Engine* eng = &engine();
    for (const Handle<Canvas>& h : Canvas::all()) {
        Canvas* c = h.get();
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
    size_t group_begin = 0;
    for (size_t i = 0; i < canvases.size(); ++i) {
        Canvas* c = canvases[i];
        if (i > 0 && c->sorting_order != canvases[i - 1]->sorting_order) {
            order_by_layer(group_begin, items_.size());
            group_begin = items_.size();
        }
        const float scale = c->scale_factor(window);
        const glm::vec2 size = c->size(window);
        layout_tree(c->go(), {{0.0f, 0.0f, size.x, size.y}, {1.0f, 1.0f}}, scale, window.y, 1.0f,
                    true, true, glm::vec4(0.0f, 0.0f, -1.0f, -1.0f), 0);
    }
    order_by_layer(group_begin, items_.size());
}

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

bool take_screen_back()
{
    if (!input().take_back()) {
        return false;
    }
    UiSystem* ui = UiSystem::current();
    return !(ui && ui->back_to_dialog());
}

bool UiSystem::back_to_dialog()
{
    layout();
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

void UiSystem::layout_tree(GameObject& obj, const ui_layout::Placed& parent_units, float scale,
                           float screen_h, float alpha, bool interactable, bool blocks,
                           glm::vec4 clip, uint8_t layer)
{
    if (!obj.active_in_hierarchy() || obj.destroy_pending()) {
        return;
    }
    const Canvas* own_canvas = obj.get<Canvas>();
    const bool is_canvas_root = own_canvas && ui_layout::root_canvas(obj) == own_canvas;
    if (own_canvas && !is_canvas_root && !own_canvas->enabled()) {
        return; // a switched-off canvas inside another hides what it holds
    }
    if (auto* scroll = obj.get<ScrollRect>(); scroll && scroll->enabled()) {
        // The content is placed before this object's children are.
        const ui_layout::Placed view =
            is_canvas_root ? parent_units : ui_layout::child_rect(obj, parent_units);
        scroll->place_content({view.rect.z - view.rect.x, view.rect.w - view.rect.y});
    }
    const ui_layout::Placed units =
        is_canvas_root ? parent_units : ui_layout::child_rect(obj, parent_units);
    if (const CanvasGroup* g = obj.get<CanvasGroup>(); g && g->enabled()) {
        if (g->ignore_parent_groups) {
            alpha = g->alpha;
            interactable = g->interactable;
            blocks = g->blocks_raycasts;
        } else {
            alpha *= g->alpha;
            interactable = interactable && g->interactable;
            blocks = blocks && g->blocks_raycasts;
        }
    }
    if (const Modal* modal = obj.get<Modal>()) {
        layer = static_cast<uint8_t>(modal->layer);
    }
    Item item;
    item.obj = &obj;
    item.layer = layer;
    item.graphic = obj.get<Graphic>();
    if (item.graphic && !item.graphic->enabled()) {
        item.graphic = nullptr;
    }
    item.selectable = obj.get<Selectable>();
    item.rect = ui_layout::to_screen(units.rect, scale, screen_h);
    item.alpha = alpha;
    item.scale = scale * units.scale.y;
    item.interactable = interactable;
    item.blocks = blocks;
    item.clip = clip;
    if (item.graphic) {
        item.graphic->clip = clip;
    }
    if (item.selectable) {
        // Fill and handle anchors follow the value before the children are placed.
        switch (item.selectable->kind) {
        case WidgetKind::Slider:
            static_cast<Slider*>(item.selectable)->update_visuals();
            break;
        case WidgetKind::Scrollbar:
            static_cast<Scrollbar*>(item.selectable)->update_visuals();
            break;
        case WidgetKind::Toggle:
            if (auto* t = static_cast<Toggle*>(item.selectable);
                t->graphic && t->graphic->enabled() != t->is_on) {
                t->graphic->set_enabled(t->is_on);
            }
            break;
        case WidgetKind::Plain:
        case WidgetKind::Button:
            break;
        }
        item.selectable->apply_tint();
    }
    if (item.graphic) {
        item.graphic->scale = item.scale;
    }
    items_.push_back(item);
    if (auto* mask = obj.get<RectClip>(); mask && mask->enabled()) {
        clip = clip.z < 0.0f ? item.rect : intersect(clip, item.rect);
    }
    for (size_t i = 0; i < obj.child_count(); ++i) {
        layout_tree(*obj.child(i), units, scale, screen_h, alpha, interactable, blocks, clip,
                    layer);
    }
}

void UiSystem::emit(UiDrawList& list) const
{
    int quads = 0;
    int texts = 0;
    for (const Item& item : items_) {
        if (!item.graphic || item.alpha <= 0.0f) {
            continue;
        }
        const size_t before = list.size();
        item.graphic->emit(list, item.rect, item.alpha);
        if (list.size() > before) {
            (item.graphic->is_text() ? texts : quads) += 1;
        }
    }
    quads_ = quads;
    texts_ = texts;
}

const UiSystem::Item* UiSystem::top_item(glm::vec2 px) const
{
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (!it->blocks || !inside(it->rect, px) || (it->clip.z >= 0.0f && !inside(it->clip, px))) {
            continue;
        }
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

Selectable* UiSystem::pick(glm::vec2 px)
{
    layout();
    const Item* top = top_item(px);
    return top ? widget_for(*top) : nullptr;
}

Button* UiSystem::hit_test(glm::vec2 px)
{
    return dynamic_cast<Button*>(pick(px));
}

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

std::vector<UiEntry> UiSystem::list_active()
{
    layout();
    std::vector<UiEntry> out;
    for (const Item& i : items_) {
        UiEntry e;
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
    const glm::vec2 p = in.pointer_position();
    const Item* top = top_item(p);
    Selectable* over = top ? widget_for(*top) : nullptr;
    if (hovered_.get() != over) {
        if (Selectable* h = hovered_.get()) {
            h->set_hovered(false);
        }
        hovered_.reset(over);
        if (over) {
            over->set_hovered(true);
        }
    }
    if (in.pointer_down()) {
        if (Selectable* old = pressed_.get()) {
            old->set_pressed(false);
        }
        pressed_.reset(over);
        if (over) {
            pressed_rect_ = rect_of(over->go()).value_or(glm::vec4(0.0f));
            over->set_pressed(true);
            over->pointer_down(p, pressed_rect_);
            if (selected_.get() && selected_.get() != over) {
                select(nullptr);
            }
        }
    } else if (in.pointer_held()) {
        if (Selectable* s = pressed_.get(); s && s->is_interactable()) {
            s->pointer_drag(p, pressed_rect_);
        }
    }
    if (in.pointer_up()) {
        Selectable* s = pressed_.get();
        pressed_.reset();
        if (s) {
            s->set_pressed(false);
            if (s == over && s->is_interactable()) {
                s->pointer_click();
            }
        }
    }
}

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
    const auto it = std::find(all.begin(), all.end(), selected_.get());
    if (it == all.end()) {
        select(backwards ? all.back() : all.front());
        return;
    }
    const size_t i = static_cast<size_t>(it - all.begin());
    const size_t n = all.size();
    select(all[backwards ? (i + n - 1) % n : (i + 1) % n]);
}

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
        if (along <= 0.0f) {
            continue;
        }
        // Nearest, favouring what lies straight ahead.
        const float score = glm::dot(d, d) / along;
        if (score < best_score) {
            best_score = score;
            best = i.selectable;
        }
    }
    if (best) {
        select(best);
    }
}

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
    if (in.key_down(Key::Tab)) {
        select_next(in.key(Key::Shift));
        return;
    }
    Selectable* s = selected_.get();
    if (!s) {
        // Enter (the controller's A) with nothing selected takes the menu, as Tab does.
        if (in.key_down(Key::Enter)) {
            select_next(false);
        }
        return;
    }
    // Arrows move the selection only once the keyboard or controller has taken the menu, so
    // otherwise they keep driving the tractor.
    const int dx = (in.key_down(Key::Right) ? 1 : 0) - (in.key_down(Key::Left) ? 1 : 0);
    const int dy = (in.key_down(Key::Up) ? 1 : 0) - (in.key_down(Key::Down) ? 1 : 0);
    if ((dx != 0 || dy != 0) && !s->move(dx, dy)) {
        navigate(dx, dy);
    }
    if (in.key_down(Key::Enter)) {
        submit();
    }
}

} // namespace hm
