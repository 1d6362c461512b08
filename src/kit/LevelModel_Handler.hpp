#pragma once
// The model of one kit level: its objective, its optional cut scene and its time limit. It
// sets up the level's timer when the level is spawned and hands control back to the in-level
// handler when the cut scene ends or is skipped.

#include <string>

#include "kit/level_links.hpp"
#include "platform/core/component.hpp"

class TimerScript;

class LevelModel_Handler : public hm::Component {
  public:
    std::string primaryObjective;
    bool containsCutScene = false;
    bool skipCutScene = false;
    float cutSceneDuration = 0.0f;
    float timeAloted = 0.0f;
    TimerScript* timerScript = nullptr;
    bool isTimeOn = false;
    /// Given by the handler running this level as it spawns it.
    LevelLinks links;

    /// The cut-scene sequence of this level; the in-level handler runs it.
    hm::Sequence cutSceneCalled();
    /// The skip button: the buttons and the objective come at once.
    void skipCutSceneHandler();

  protected:
    void on_start() override;
};
