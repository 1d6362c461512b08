/*
 * Plays keyframed clips in answer to named triggers. set_trigger makes a trigger with clips the
 * current state and rewinds the clock, and on_update hands the frame time to advance, which moves
 * the clock and applies every clip of that state. The clips share this one clock, so a new trigger
 * with clips replaces whatever was playing.
 */
#include "platform/anim/animator.hpp"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

#include "platform/core/engine.hpp"
#include "platform/ui/canvas_group.hpp"
#include "platform/ui/graphic.hpp"
#include "platform/ui/rect_transform.hpp"

namespace hm {

namespace {
template <class T> float last_time(const std::vector<Keyframe<T>>& keys)
{
    return keys.empty() ? 0.0f : keys.back().time;
}

// Needs at least one key, in ascending time order; apply checks for empty tracks before calling.
template <class T> T sample(const std::vector<Keyframe<T>>& keys, float t)
{
    if (t <= keys.front().time) {
        return keys.front().value;
    }
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t < keys[i].time) {
            const Keyframe<T>& a = keys[i - 1];
            const Keyframe<T>& b = keys[i];
            const float span = b.time - a.time;
            // The fraction of the way from a to b: keys at 1 s and 3 s with t = 1.5 give 0.25.
            const float f = span > 0.0f ? (t - a.time) / span : 1.0f;
            return glm::mix(a.value, b.value, f);
        }
    }
    return keys.back().value;
}
} // namespace

float AnimClip::length() const
{
    // An explicit duration wins over the keys. A longer one holds the last values, which in a loop
    // is a rest before the restart; a shorter one cuts the tracks off.
    if (duration > 0.0f) {
        return duration;
    }
    return std::max({last_time(alpha), last_time(scale), last_time(position)});
}

AnimClip AnimClip::fade(float from, float to, float seconds, std::string target)
{
    AnimClip c;
    c.target = std::move(target);
    c.alpha = {{0.0f, from}, {seconds, to}};
    return c;
}

AnimClip AnimClip::scale_to(glm::vec3 from, glm::vec3 to, float seconds, std::string target)
{
    AnimClip c;
    c.target = std::move(target);
    c.scale = {{0.0f, from}, {seconds, to}};
    return c;
}

AnimClip AnimClip::move(glm::vec3 from, glm::vec3 to, float seconds, std::string target)
{
    AnimClip c;
    c.target = std::move(target);
    c.position = {{0.0f, from}, {seconds, to}};
    return c;
}

void Animator::add_clip(std::string trigger, AnimClip clip)
{
    clips_[std::move(trigger)].push_back(std::move(clip));
}

bool Animator::has_trigger(std::string_view trigger) const
{
    return clips_.find(trigger) != clips_.end();
}

void Animator::set_trigger(std::string_view trigger)
{
    last_ = std::string(trigger);
    auto count = counts_.find(trigger);
    if (count == counts_.end()) {
        counts_.emplace(last_, 1);
    } else {
        ++count->second;
    }
    // A trigger without clips has been counted by now, but state and clock stay as they are, so
    // clips already playing go on.
    if (!has_trigger(trigger)) {
        return;
    }
    state_ = last_;
    t_ = 0.0f;
    playing_ = true;
    // The first frame of the clip shows at once (a fade-in starts transparent).
    apply(0.0f);
}

int Animator::trigger_count(std::string_view trigger) const
{
    auto it = counts_.find(trigger);
    return it == counts_.end() ? 0 : it->second;
}

void Animator::on_update()
{
    advance(unscaled_time ? time().unscaled_delta_time() : time().delta_time());
}

void Animator::advance(float dt)
{
    if (!playing_) {
        return;
    }
    t_ += dt * speed;
    auto it = clips_.find(state_);
    if (it == clips_.end()) {
        playing_ = false;
        return;
    }
    bool running = false;
    for (const AnimClip& c : it->second) {
        // The state runs until its longest clip ends, and one looping clip keeps it running.
        running = running || c.loop || t_ < c.length();
    }
    // Applied on the finishing frame too, so the end values are reached: a 0.5 s fade at t = 0.52
    // is held to 0.5 and shows its last key.
    apply(t_);
    playing_ = running;
}

void Animator::apply(float t)
{
    auto it = clips_.find(state_);
    if (it == clips_.end()) {
        return;
    }
    for (const AnimClip& c : it->second) {
        GameObject* target = c.target.empty() ? &go() : go().find_child(c.target);
        // A child that is not found skips only its own clip.
        if (!target) {
            continue;
        }
        const float len = c.length();
        float ct = t;
        // Wraps the time, so t = 5 in a 2 s loop samples at 1. The length test keeps fmod from
        // dividing by zero, which would give NaN.
        if (c.loop && len > 0.0f) {
            ct = std::fmod(t, len);
        } else {
            ct = std::min(t, len);
        }
        if (!c.alpha.empty()) {
            const float a = sample(c.alpha, ct);
            // A group comes first, so one added by the last branch is found here on the next frame
            // and not added again.
            if (auto* group = target->get<CanvasGroup>()) {
                group->alpha = a;
            } else if (auto* g = target->get<Graphic>()) {
                g->color.a = a;
            } else {
                // A compound object (a logo of several texts) fades as a whole.
                target->add<CanvasGroup>().alpha = a;
            }
        }
        if (!c.scale.empty()) {
            target->set_local_scale(sample(c.scale, ct));
        }
        if (!c.position.empty()) {
            const glm::vec3 p = sample(c.position, ct);
            if (auto* rt = target->get<RectTransform>()) {
                rt->anchored_position = {p.x, p.y};
            } else {
                target->set_local_position(p);
            }
        }
    }
}

} // namespace hm
