/*
 * Moves values over time in two ways. A Tweener turns its summed time into a progress, eases it
 * and hands the factor to apply(), where a subclass writes it to its object. Fill tweens are
 * separate: tween_fill() shares one FillTween between the caller's handle and a driver component
 * on the image's object. The driver steps it on each update, while the handle only reads its state
 * or marks it cancelled.
 */
#include "platform/anim/tween.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <tweeny/tweeny.h>

#include "platform/core/engine.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/rect_transform.hpp"

namespace hm {

namespace {
// Expects t in 0..1, which sample() ensures. At 0.25 EaseIn gives 0.0625, EaseOut 0.4375 and
// EaseInOut 0.15625.
float eased(TweenEase e, float t)
{
    switch (e) {
    case TweenEase::Linear:
        return t;
    case TweenEase::EaseIn:
        return t * t;
    case TweenEase::EaseOut:
        return 1.0f - (1.0f - t) * (1.0f - t);
    case TweenEase::EaseInOut:
        return t * t * (3.0f - 2.0f * t);
    }
    return t;
}
} // namespace

void Tweener::reset_to_beginning()
{
    elapsed_ = 0.0f;
    passes_ = 0;
    // Applied at once, so the object stands at the start value during the delay too.
    sample(0.0f);
}

void Tweener::sample(float t)
{
    factor_ = eased(ease, std::clamp(t, 0.0f, 1.0f));
    apply(factor_);
}

void Tweener::on_enable()
{
    reset_to_beginning();
}

void Tweener::on_update()
{
    advance(ignore_time_scale ? time().unscaled_delta_time() : time().delta_time());
}

void Tweener::advance(float dt)
{
    // A paused game (time scale 0) holds the tween where it is: nothing moves, so nothing is
    // applied again.
    if (dt <= 0.0f) {
        return;
    }
    elapsed_ += dt;
    const float running = elapsed_ - delay;
    if (running < 0.0f) {
        return;
    }
    // Counts passes, fraction included: delay 0.5, duration 2 and 5.5 s elapsed give 2.5. Without
    // a duration it is infinite, which the repeating styles must turn away before the conversion
    // to int below.
    const float t = duration > 0.0f ? running / duration : std::numeric_limits<float>::infinity();
    switch (style) {
    case TweenStyle::Once:
        if (t >= 1.0f) {
            sample(1.0f);
            // Switched off before the callback, so that the callback may enable the tween again;
            // in the other order this line would undo that restart.
            set_enabled(false);
            if (on_finished) {
                on_finished();
            }
            return;
        }
        sample(t);
        return;
    case TweenStyle::Loop:
        if (!std::isfinite(t)) {
            sample(1.0f);
            return;
        }
        sample(t - std::floor(t));
        break;
    case TweenStyle::PingPong: {
        if (!std::isfinite(t)) {
            sample(1.0f);
            return;
        }
        // A t of 1.25 is on the way back and samples 0.75; 2.25 wraps to 0.25, going forward
        // again.
        const float cycle = std::fmod(t, 2.0f);
        sample(cycle <= 1.0f ? cycle : 2.0f - cycle);
        break;
    }
    }
    // One long step may end several passes: with passes_ at 1, a t of 3.4 calls on_finished twice.
    const int passes = static_cast<int>(std::floor(t));
    while (passes_ < passes) {
        ++passes_;
        if (on_finished) {
            on_finished();
        }
    }
}

void TweenPosition::apply(float f)
{
    const glm::vec3 p = from + (to - from) * f;
    if (auto* rt = go().get<RectTransform>()) {
        rt->anchored_position = {p.x, p.y};
    } else if (world_space) {
        go().set_position(p);
    } else {
        go().set_local_position(p);
    }
}

void TweenScale::apply(float f)
{
    go().set_local_scale(from + (to - from) * f);
}

// --- fill tweens ---

namespace detail {
struct FillTween {
    Handle<Image> image;
    tweeny::tween<float> tween;
    float target = 0.0f;
    float seconds = 0.0f;
    std::function<void()> on_complete;
    bool cancelled = false;
    bool finished = false;
    bool lost = false; ///< its image or driver went away
};
} // namespace detail

void TweenHandle::cancel()
{
    if (tween_) {
        // Only a mark: active() turns false now, and the driver drops the tween on its next
        // advance.
        tween_->cancelled = true;
    }
}

bool TweenHandle::active() const
{
    return tween_ && !tween_->cancelled && !tween_->finished && !tween_->lost && tween_->image;
}

bool TweenHandle::finished() const
{
    return tween_ && tween_->finished;
}

TweenHandle tween_fill(Image& image, float to, float seconds, std::function<void()> on_complete)
{
    auto t = std::make_shared<detail::FillTween>();
    t->image.reset(&image);
    t->target = std::clamp(to, 0.0f, 1.0f);
    t->seconds = seconds;
    // Starts from the fill amount of this moment. The 1000 does not set the pace, because
    // advance() steps by fractions of the whole, worked out from `seconds`.
    t->tween = tweeny::from(image.fill_amount.get()).to(t->target).during(1000);
    t->on_complete = std::move(on_complete);
    FillTweenDriver* driver = image.go().get<FillTweenDriver>();
    if (!driver) {
        driver = &image.go().add<FillTweenDriver>();
    }
    driver->add(t);
    return TweenHandle(t);
}

void FillTweenDriver::on_update()
{
    advance(time().delta_time());
}

void FillTweenDriver::advance(float dt)
{
    std::vector<std::shared_ptr<detail::FillTween>> done;
    for (auto& t : tweens_) {
        Image* img = t->image.get();
        if (t->cancelled || !img) {
            t->lost = !img;
            t.reset();
            continue;
        }
        // A float step is a share of the whole tween: a dt of 0.5 out of 2 seconds is 0.25.
        // Without a length the tween ends on this step.
        const float v = t->seconds > 0.0f ? t->tween.step(dt / t->seconds) : t->tween.step(1.0f);
        img->fill_amount = v;
        if (t->tween.progress() >= 1.0f) {
            img->fill_amount = t->target;
            t->finished = true;
            done.push_back(std::move(t));
        }
    }
    std::erase_if(tweens_, [](const std::shared_ptr<detail::FillTween>& t) { return !t; });
    // Completions run after the sweep: one may start another tween on this image.
    for (auto& t : done) {
        if (auto f = std::move(t->on_complete)) {
            f();
        }
    }
}

void FillTweenDriver::on_destroy()
{
    for (auto& t : tweens_) {
        // Handles share these tweens and may outlive the driver; the mark keeps them from
        // reporting as active a tween that nothing steps any more.
        t->lost = true;
    }
    tweens_.clear();
}

} // namespace hm
