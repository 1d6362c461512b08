#pragma once
// A value in a range, shown by a fill rectangle and a handle; the value always stays inside
// the range.

#include "platform/ui/selectable.hpp"
#include "platform/ui/track.hpp"

namespace hm {

class RectTransform;

class Slider : public Selectable {
  public:
    Slider() : Selectable(WidgetKind::Slider) {}
    float min_value = 0.0f;
    float max_value = 1.0f;
    bool whole_numbers = false;
    Direction direction = Direction::LeftToRight;
    /// Its anchors follow the value (stretched from the start to the value).
    RectTransform* fill_rect = nullptr;
    /// Its anchors sit at the value.
    RectTransform* handle_rect = nullptr;
    UiEvent<float> on_value_changed;

    /// The value inside the current range.
    float value() const;
    /// Clamps to the range (and rounds with whole_numbers); listeners run when it changed.
    void set_value(float v);
    /// Sets without calling listeners.
    void set_value_without_notify(float v);
    /// 0..1 across the range.
    float normalized_value() const;
    void set_normalized_value(float t);
    /// Moves fill and handle to the value.
    void update_visuals();

    void pointer_down(const glm::vec2& px, const glm::vec4& rect) override;
    void pointer_drag(const glm::vec2& px, const glm::vec4& rect) override;
    bool move(int dx, int dy) override;

  protected:
    void on_enable() override;

  private:
    float clamp(float v) const;
    float value_ = 0.0f;
};

} // namespace hm
