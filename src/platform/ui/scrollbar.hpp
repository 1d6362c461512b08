#pragma once
// A scroll bar: a value 0..1 and a handle whose length is `size` of the bar.

#include "platform/ui/selectable.hpp"
#include "platform/ui/track.hpp"

namespace hm {

class RectTransform;

class Scrollbar : public Selectable {
  public:
    Scrollbar() : Selectable(WidgetKind::Scrollbar) {}
    /// Handle length as a part of the bar, 0..1.
    float size = 0.2f;
    /// 0: continuous; otherwise the value snaps to this many positions.
    int number_of_steps = 0;
    Direction direction = Direction::LeftToRight;
    RectTransform* handle_rect = nullptr;
    UiEvent<float> on_value_changed;

    float value() const { return value_; }
    /// Clamps to 0..1 (and snaps to the steps); listeners run when it changed.
    void set_value(float v);
    void set_value_without_notify(float v);
    void update_visuals();

    void pointer_down(const glm::vec2& px, const glm::vec4& rect) override;
    void pointer_drag(const glm::vec2& px, const glm::vec4& rect) override;
    bool move(int dx, int dy) override;

  protected:
    void on_enable() override;

  private:
    float snap(float v) const;
    float value_ = 0.0f;
};

} // namespace hm
