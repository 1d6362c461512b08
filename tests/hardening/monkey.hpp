#pragma once
// A seeded random player: clicks the active widgets at their centres, presses keys and drives.
// It goes wherever the clicks lead, like a player who tries everything.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "platform/input/input.hpp"
#include "platform/ui/ui_system.hpp"

namespace hardening {

class Monkey {
  public:
    explicit Monkey(uint64_t seed) : rng_(seed) {}

    /// Clicks the centre of one interactable widget on screen; false when there is none.
    bool click(app::Game& game)
    {
        auto* ui = game.engine().system<hm::UiSystem>();
        if (!ui) {
            return false;
        }
        std::vector<hm::UiEntry> targets;
        for (auto& e : ui->list_active()) {
            if (e.interactable && e.kind != "Text") {
                targets.push_back(std::move(e));
            }
        }
        if (targets.empty()) {
            return false;
        }
        const hm::UiEntry& e = targets[pick(targets.size())];
        last_click = e.path;
        ++clicks;
        ui->click_at({e.rect.x + e.rect.z * 0.5f, e.rect.y + e.rect.w * 0.5f});
        return true;
    }

    /// Taps, presses or releases one random key.
    void key(app::Game& game)
    {
        hm::Input& input = game.engine().input();
        const auto k = static_cast<hm::Key>(1 + pick(static_cast<size_t>(hm::Key::Count) - 1));
        switch (pick(3)) {
        case 0:
            input.tap(k);
            break;
        case 1:
            input.press(k);
            break;
        default:
            input.release(k);
            break;
        }
        ++keys;
    }

    /// Sets a random analog drive (or lets go of it).
    void drive(app::Game& game)
    {
        hm::Input& input = game.engine().input();
        if (pick(5) == 0) {
            input.clear_drive_override();
            return;
        }
        std::uniform_real_distribution<float> axis(-1.0f, 1.0f);
        input.set_drive_override({axis(rng_), axis(rng_), pick(4) == 0});
    }

    /// A number in [0, n).
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

    std::mt19937_64& rng() { return rng_; }

    int64_t clicks = 0;
    int64_t keys = 0;
    std::string last_click;

  private:
    std::mt19937_64 rng_;
};

} // namespace hardening
