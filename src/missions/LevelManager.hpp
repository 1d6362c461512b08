#pragma once
// A chain of tasks inside a level: one indicator per task, and only the current task's
// indicator shown. Starts on the first task; each UpdateCurrentTask() advances to the next,
// and stays on the last. Requests come from the scene's buttons and events.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"
#include "platform/core/handle.hpp"

/// The chain of one level, filled in by the scene (a plain record).
struct InsideLevel {
    /// A scene-bound event list: callbacks the scene attaches to a task.
    using EventList = std::vector<std::function<void()>>;

    /// Scene: the task indicators, in task order.
    std::vector<hm::GameObject*> LevelIndicator;
    /// Scene: a text per indicator (carried, not read by the chain).
    std::vector<std::string> IndicatorTask;
    /// Scene: an event list per task (carried, not fired by the chain).
    std::vector<EventList> LevelEvent;
};

class LevelManager : public hm::Component {
  public:
    /// Scene: the chain of each level.
    std::vector<InsideLevel> TotalLevels;
    /// Scene: which entry of TotalLevels is played (its own number, not the campaign level).
    int32_t CurrentLevel = 0;
    /// Scene: the task whose indicator is shown; -1 before the first task.
    int32_t CurrentTask = -1;
    /// The registered instance: the first live manager keeps it.
    static inline hm::Handle<LevelManager> levelManager;

    /// Advances to the next task and shows only its indicator; nothing after the last task.
    void UpdateCurrentTask();

  protected:
    void on_create() override;
    void on_start() override;
};
