// How far the autopilot drives to work each field level, against the field's par distance:
// every field level played headless by the autopilot from the level's start, each in a process
// of its own. One line per level:
//
//   route level=N patches=P par_m=D autopilot_m=A ratio=R seconds=S
//
// A is what the tractor drove from the first worked patch to the field's finish (its centre's
// way on the ground, as the result's route score counts it), D the planner's par for the
// first tractor, R = A / D, S the seconds of game time the level took from its start to the
// finish. Then one line for the planner itself over the 20 fields:
//
//   route plan fields=20 plans=K us_per_plan=X
//
// Options: --level N (one level, 1..25, not a bale level), --frames F (the cap, default
// 40,000). The run fails (exit 1) when a level does not finish within the cap.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <unistd.h>

#include "app/game.hpp"
#include "autopilot/autopilot.hpp"
#include "child_process.hpp"
#include "missions/Manager.hpp"
#include "missions/UIScript.hpp"
#include "missions/field_route.hpp"
#include "platform/ui/button.hpp"
#include "progress/General.hpp"
#include "progress/campaign.hpp"
#include "scenes/campaign_data.hpp"

namespace {

using Clock = std::chrono::steady_clock;

app::Options headless_options(const std::filesystem::path& dir)
{
    app::Options o;
    o.headless = true;
    o.fixed_dt = 1.0f / 60.0f;
    o.data_dir = dir;
    o.scene = "Menu";
    return o;
}

route::Plan plan_of(int n, const scenes::CampaignData& d)
{
    const scenes::LevelSpec& l = d.levels[static_cast<size_t>(n)];
    const route::FieldGrid f{d.fields[static_cast<size_t>(campaign::mode_of(n))].center, l.cols,
                             l.rows, d.patch_size};
    return route::plan_route(f, route::Implement{}, route::turning_radius(d.tractors[0].physics),
                             l.implement_area);
}

bool objective_ready(const UIScript& level)
{
    if (!level.objective || !level.objective->active_in_hierarchy() || !level.btn_okay) {
        return false;
    }
    const auto* ok = level.btn_okay->get<hm::Button>();
    return ok && ok->interactable && level.btn_okay->active_in_hierarchy();
}

hm::GameObject* active_tractor(const UIScript& level)
{
    for (hm::GameObject* t : level.tractorArr) {
        if (t && t->active_in_hierarchy()) {
            return t;
        }
    }
    return nullptr;
}

int play(int level_number, int cap, const std::filesystem::path& dir)
{
    const int n = level_number - 1;
    app::Game game(headless_options(dir));
    game.frame();
    General::CurrentLevel = n;
    game.engine().scenes().load("GamePlay");
    game.frame();
    for (int i = 0; i < 60 * 30; ++i) {
        UIScript* level = UIScript::instance.get();
        if (level && objective_ready(*level)) {
            break;
        }
        game.frame();
    }
    UIScript* level = UIScript::instance.get();
    if (!level || !objective_ready(*level)) {
        std::printf("route level=%d: the objective never became pressable\n", level_number);
        return 1;
    }
    game.autopilot().set_enabled(true);
    const float dt = 1.0f / 60.0f;
    float seconds = 0.0f;
    float driven = 0.0f;
    bool counting = false;
    bool finished = false;
    glm::vec2 last{0.0f};
    bool has_last = false;
    for (int frame = 0; frame < cap && !finished; ++frame) {
        game.frame();
        seconds += dt;
        Manager* field = Manager::instance.get();
        hm::GameObject* tractor = level ? active_tractor(*level) : nullptr;
        if (!field || !tractor) {
            continue;
        }
        const glm::vec2 at{tractor->position().x, tractor->position().z};
        if (counting && has_last) {
            driven += glm::length(at - last);
        }
        last = at;
        has_last = true;
        counting = counting || field->patchesDone > 0.0f;
        finished = field->areaCompleted;
    }
    const Manager* field = Manager::instance.get();
    const int patches = field ? static_cast<int>(field->totalPatches) : 0;
    const float par = plan_of(n, scenes::campaign()).par_m();
    if (!finished) {
        const hm::GameObject* tractor = level ? active_tractor(*level) : nullptr;
        const glm::vec3 at = tractor ? tractor->position() : glm::vec3(0.0f);
        std::printf("route level=%d patches=%d par_m=%.0f: not finished in %d frames (%d "
                    "worked, %.0f m driven, the tractor at %.1f, %.1f)\n",
                    level_number, patches, par, cap,
                    field ? static_cast<int>(field->patchesDone) : 0, driven, at.x, at.z);
        std::fflush(stdout);
        game.shutdown();
        return 1;
    }
    std::printf("route level=%d patches=%d par_m=%.0f autopilot_m=%.0f ratio=%.3f seconds=%.0f\n",
                level_number, patches, par, driven, par > 0.0f ? driven / par : 0.0f, seconds);
    std::fflush(stdout);
    game.shutdown();
    return 0;
}

int plan_timing()
{
    std::string error;
    if (!scenes::load_campaign(error)) {
        std::printf("route plan: %s\n", error.c_str());
        return 1;
    }
    const scenes::CampaignData& d = scenes::campaign();
    int plans = 0;
    size_t passes = 0;
    const auto t0 = Clock::now();
    for (int round = 0; round < 200; ++round) {
        for (int n = 0; n < campaign::kLevels; ++n) {
            if (campaign::is_bale_level(n)) {
                continue;
            }
            passes += plan_of(n, d).passes.size();
            ++plans;
        }
    }
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    std::printf("route plan fields=20 plans=%d passes=%zu us_per_plan=%.1f\n", plans, passes,
                us / plans);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> levels;
    int cap = 40000;
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (!std::strcmp(argv[i], "--level") && has_value) {
            const int n = std::atoi(argv[++i]);
            if (n < 1 || n > 25 || campaign::is_bale_level(n - 1)) {
                std::fprintf(stderr, "route bench: --level wants a field level, 1..24\n");
                return 2;
            }
            levels.push_back(n);
        } else if (!std::strcmp(argv[i], "--frames") && has_value) {
            cap = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--level N] [--frames F]\n", argv[0]);
            return 2;
        }
    }
    const bool all = levels.empty();
    if (all) {
        for (int n = 1; n <= 25; ++n) {
            if (!campaign::is_bale_level(n - 1)) {
                levels.push_back(n);
            }
        }
    }
    const auto dir =
        std::filesystem::temp_directory_path() / ("hm-route-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    int status = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        status |= in_child(
            [&] { return play(levels[i], cap, dir / ("run" + std::to_string(levels[i]))); });
    }
    if (all) {
        status |= in_child([] { return plan_timing(); });
    }
    std::filesystem::remove_all(dir);
    return status;
}
