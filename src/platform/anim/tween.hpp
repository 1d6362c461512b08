#pragma once
// Tween components of the UI package (position and scale between two values while enabled)
// and a tween of an image's fill amount with a completion callback.
//
// A tween component plays while it is enabled; enabling it again starts over from `from`.
// Once: plays one pass, calls on_finished and switches itself off. Loop: starts over at each
// end. PingPong: runs back and forth. Time is scaled unless ignore_time_scale is set.

#include <functional>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/component.hpp"
#include "platform/core/handle.hpp"

namespace hm {

class Image;

enum class TweenStyle { Once, Loop, PingPong };
enum class TweenEase { Linear, EaseIn, EaseOut, EaseInOut };

class Tweener : public Component {
  public:
    float duration = 1.0f;
    float delay = 0.0f;
    TweenStyle style = TweenStyle::Once;
    TweenEase ease = TweenEase::Linear;
    bool ignore_time_scale = false;
    /// Called when a Once tween ends, and at the end of every pass of the others.
    std::function<void()> on_finished;

    /// Eased progress 0..1 of the current pass (PingPong: back down on the way back).
    float factor() const { return factor_; }
    /// Starts over from `from` (as enabling does).
    void reset_to_beginning();
    /// Advances by dt seconds and applies (the per-frame update calls it).
    void advance(float dt);
    /// Jumps to a raw progress 0..1 and applies.
    void sample(float t);

  protected:
    void on_enable() override;
    void on_update() override;
    virtual void apply(float factor) = 0;

  private:
    float elapsed_ = 0.0f;
    float factor_ = 0.0f;
    int passes_ = 0;
};

/// Moves its object between two positions: the anchored position of a UI object (x, y), the
/// local position of any other.
class TweenPosition : public Tweener {
  public:
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    /// Moves the world position instead of the local one (objects without a RectTransform).
    bool world_space = false;

  protected:
    void apply(float factor) override;
};

/// Scales its object between two scales.
class TweenScale : public Tweener {
  public:
    glm::vec3 from{1.0f};
    glm::vec3 to{1.0f};

  protected:
    void apply(float factor) override;
};

namespace detail {
struct FillTween;
}

/// A running fill tween; cancel() stops it without calling its completion.
class TweenHandle {
  public:
    TweenHandle() = default;
    explicit TweenHandle(std::shared_ptr<detail::FillTween> t) : tween_(std::move(t)) {}
    void cancel();
    /// Still running (not finished, cancelled or lost with its image).
    bool active() const;
    /// Reached its end and called its completion.
    bool finished() const;

  private:
    std::shared_ptr<detail::FillTween> tween_;
};

/// Tweens the image's fill amount to `to` over `seconds` of scaled time (tweeny); calls
/// on_complete once at the end. Driven by a component on the image's object, so it pauses with
/// that object and ends, without the call, when the image is destroyed.
TweenHandle tween_fill(Image& image, float to, float seconds,
                       std::function<void()> on_complete = {});

/// Drives the fill tweens of its object (added by tween_fill).
class FillTweenDriver : public Component {
  public:
    void add(std::shared_ptr<detail::FillTween> t) { tweens_.push_back(std::move(t)); }
    size_t running() const { return tweens_.size(); }
    /// Advances by dt seconds.
    void advance(float dt);

  protected:
    void on_update() override;
    void on_destroy() override;

  private:
    std::vector<std::shared_ptr<detail::FillTween>> tweens_;
};

} // namespace hm
