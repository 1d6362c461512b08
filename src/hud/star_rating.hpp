#pragma once
// The result dialog's rating: five star icons, filled up to the one under the pointer while
// hovering, else up to the chosen count, with a line saying what a click does or what was
// chosen. A click chooses that count (kept, and saved as "hm.rating.stars" so the next result
// shows it) and hands it on (the level controller's Stars).

#include <functional>
#include <vector>

#include "platform/core/component.hpp"

namespace hm {
class Button;
class Text;
} // namespace hm

namespace hud {

class StarRating : public hm::Component {
  public:
    static constexpr const char* kSavedKey = "hm.rating.stars";

    std::vector<hm::Button*> stars; ///< 1..5, left to right
    std::vector<hm::Text*> icons;   ///< the star drawn on each button
    hm::Text* caption = nullptr;
    std::function<void(int)> on_rate;

    /// Chooses `count` stars (1..5) as a click does.
    void choose(int count);
    int chosen() const { return chosen_; }
    /// How many stars show filled now.
    int shown() const { return shown_; }

  protected:
    void on_start() override;
    void on_update() override;

  private:
    void show(int filled, bool hovering);
    int chosen_ = 0;
    int shown_ = -1;
    bool hovering_ = false;
};

} // namespace hud
