#pragma once
// What a kit level's own parts (its model and its countdown) are given by the handler that
// runs the level, as it spawns it: the HUD parts they drive and where they report. The parts
// never reach up to the handler by name, and nothing of theirs includes it.

#include <functional>

namespace hm {
class GameObject;
class Image;
class Text;
} // namespace hm

struct LevelLinks {
    // The HUD parts; any may be missing.
    hm::GameObject* timeBar = nullptr;
    hm::Text* timerText = nullptr;
    hm::GameObject* rewardedAd = nullptr;
    hm::Image* spinnerImage = nullptr;
    /// The cut scene has ended or been skipped: the level's controls and objective come.
    std::function<void()> cutSceneOver;
    /// The level's outcome: true complete, false failed (the countdown ran out).
    std::function<void(bool complete)> reportOutcome;
};
