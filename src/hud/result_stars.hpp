#pragma once
// The stars the run earned, shown when the success dialog opens: from the run's time against
// the level's par, with a line telling the player the rule and the level's best count. The
// best count is saved then, so the mission selection shows it.

#include <string>

#include "platform/core/component.hpp"

class StarRow;

namespace hm {
class GameObject;
class Text;
} // namespace hm

namespace hud {

class RunRecord;

class ResultStars : public hm::Component {
  public:
    int level = 0;
    float par_seconds = 0.0f;
    const RunRecord* record = nullptr;
    hm::GameObject* success_dialog = nullptr;
    StarRow* row = nullptr;
    hm::Text* caption = nullptr;

    /// Stars of this run, and the level's best; 0 until the dialog has opened.
    int earned() const { return earned_; }
    int best() const { return best_; }

    /// "Par 2:00 for three stars, 3:00 for two   Best: 3 stars".
    static std::string caption_for(float par_seconds, int best);

  protected:
    void on_update() override;

  private:
    bool reported_ = false;
    int earned_ = 0;
    int best_ = 0;
};

} // namespace hud
