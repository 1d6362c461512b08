#pragma once
// Base of the widgets the player can press, drag or move to with the keyboard: buttons,
// toggles, sliders and scroll bars. It tints its target graphic by its state.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/core/color.hpp"
#include "platform/core/component.hpp"

namespace hm {

class Graphic;

/// Multiplied into the target graphic's colour by state.
struct StateColors {
    Color normal = Color::white();
    Color highlighted = Color::rgb8(245, 245, 245);
    Color pressed = Color::rgb8(200, 200, 200);
    Color selected = Color::rgb8(245, 245, 245);
    Color disabled = Color::rgb8(200, 200, 200, 128);
};

/// A list of listeners called in the order added.
template <class... Args> class UiEvent {
  public:
    void add_listener(std::function<void(Args...)> f)
    {
        listeners_.push_back(std::make_shared<const std::function<void(Args...)>>(std::move(f)));
    }
    size_t listener_count() const { return listeners_.size(); }
    /// Calls every listener; a listener added meanwhile runs from the next invoke.
    void invoke(Args... args)
    {
        const size_t n = listeners_.size();
        for (size_t i = 0; i < n && i < listeners_.size(); ++i) {
            // Held while it runs (a listener may clear the list), by a shared pointer, whose copy
            // takes nothing from the heap as a copy of the function could.
            const auto f = listeners_[i];
            (*f)(args...);
        }
    }

  private:
    std::vector<std::shared_ptr<const std::function<void(Args...)>>> listeners_;
};

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

/// Which widget a Selectable is, fixed when it is made: the UI system's per-frame pass asks this
/// instead of trying casts.
enum class WidgetKind : uint8_t { Plain, Button, Toggle, Slider, Scrollbar };

class Selectable : public Component {
  public:
    explicit Selectable(WidgetKind k = WidgetKind::Plain) : kind(k) {}
    const WidgetKind kind;
    bool interactable = true;
    /// The graphic tinted by state; the first Graphic on the object when left empty.
    Graphic* target_graphic = nullptr;
    StateColors colors;

    /// Active, enabled, interactable, and no CanvasGroup above it switched off.
    bool is_interactable() const;
    SelectionState state() const;

    // --- called by the UI system ---
    virtual void pointer_down(const glm::vec2& /*px*/, const glm::vec4& /*rect*/) {}
    virtual void pointer_drag(const glm::vec2& /*px*/, const glm::vec4& /*rect*/) {}
    /// Released over the widget it was pressed on.
    virtual void pointer_click() {}
    /// Enter on the keyboard or the controller's A button.
    virtual void submit() { pointer_click(); }
    /// Left/right or up/down while selected; returns true when the widget used the move
    /// (a slider changes its value) instead of moving the selection.
    virtual bool move(int /*dx*/, int /*dy*/) { return false; }
    void set_hovered(bool v) { hovered_ = v; }
    void set_pressed(bool v) { pressed_ = v; }
    void set_selected(bool v) { selected_ = v; }
    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }
    bool selected() const { return selected_; }
    /// Writes the state colour into the target graphic.
    void apply_tint();
    Graphic* resolved_target() const;

  protected:
    void on_disable() override;

  private:
    bool hovered_ = false;
    bool pressed_ = false;
    bool selected_ = false;
};

} // namespace hm
