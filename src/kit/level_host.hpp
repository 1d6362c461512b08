#pragma once
// What a kit level's own parts (its model and its countdown) ask of the handler that runs the
// level. The handler hands itself to them as it spawns the level, so the parts never reach up
// to it by name and the handler alone knows them.

namespace hm {
class GameObject;
class Image;
class Text;
} // namespace hm

class LevelHost {
  public:
    /// The HUD parts a level's model and countdown drive; any may be missing.
    struct Hud {
        hm::GameObject* timeBar = nullptr;
        hm::Text* timerText = nullptr;
        hm::GameObject* rewardedAd = nullptr;
        hm::Image* spinnerImage = nullptr;
    };
    virtual Hud level_hud() const = 0;
    /// The cut scene has ended or been skipped: the level's controls and objective come.
    virtual void cut_scene_over() = 0;
    /// The level's outcome: true complete, false failed (the countdown ran out).
    virtual void report_outcome(bool complete) = 0;

  protected:
    ~LevelHost() = default;
};
