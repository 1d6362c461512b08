#pragma once
// An animator: named triggers start short clips that move the alpha (of a CanvasGroup, else
// the Graphic colour, else of a CanvasGroup it adds), scale and position of its object or a
// child. Clips run in scaled
// time unless told otherwise, so a paused game holds them. A trigger with no clip is recorded
// and does nothing else.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/component.hpp"

namespace hm {

class GameObject;

template <class T> struct Keyframe {
    float time = 0.0f;
    T value{};
};

/// Tracks over time for one target; an empty track leaves that property alone. Between keys
/// values blend linearly; before the first key the first value holds, after the last the last.
struct AnimClip {
    /// Child path below the animator's object ("" for the object itself).
    std::string target;
    std::vector<Keyframe<float>> alpha;
    std::vector<Keyframe<glm::vec3>> scale;
    /// Anchored position for UI objects (x, y), local position otherwise.
    std::vector<Keyframe<glm::vec3>> position;
    /// 0: the time of the last key.
    float duration = 0.0f;
    bool loop = false;

    float length() const;

    /// Alpha from `from` to `to` over `seconds`.
    static AnimClip fade(float from, float to, float seconds, std::string target = {});
    /// Scale from `from` to `to` over `seconds`.
    static AnimClip scale_to(glm::vec3 from, glm::vec3 to, float seconds, std::string target = {});
    /// Position from `from` to `to` over `seconds`.
    static AnimClip move(glm::vec3 from, glm::vec3 to, float seconds, std::string target = {});
};

class Animator : public Component {
  public:
    /// Counts with unscaled time (UI that must run while the game is paused).
    bool unscaled_time = false;
    float speed = 1.0f;

    /// Adds a clip played by the trigger; several clips of one trigger play together.
    void add_clip(std::string trigger, AnimClip clip);
    bool has_trigger(std::string_view trigger) const;
    /// Starts the trigger's clips from their start (stopping what played); unknown: no effect.
    void set_trigger(std::string_view trigger);

    const std::string& last_trigger() const { return last_; }
    int trigger_count(std::string_view trigger) const;
    /// A trigger's clips are playing (looping clips play until another trigger).
    bool is_playing() const { return playing_; }
    /// The trigger whose clips play or played last ("" before any).
    const std::string& current_state() const { return state_; }
    float state_time() const { return t_; }

    /// Advances the clips by dt seconds and applies them (the per-frame update calls it).
    void advance(float dt);

  protected:
    void on_update() override;

  private:
    void apply(float t);

    std::map<std::string, std::vector<AnimClip>, std::less<>> clips_;
    std::map<std::string, int, std::less<>> counts_;
    std::string last_;
    std::string state_;
    float t_ = 0.0f;
    bool playing_ = false;
};

} // namespace hm
