/*
 * Matches the object's own name with the current level to decide whether the progress bar's
 * container is shown. The colliding object is not looked at, so any collider that sets off the
 * trigger counts. Without a live Manager or a bar, both events leave the display alone.
 */
#include "missions/FieldAreaProgress.hpp"

#include <array>

#include <fmt/format.h>

#include "missions/Manager.hpp"
#include "platform/core/game_object.hpp"
#include "platform/core/log.hpp"
#include "platform/ui/image.hpp"
#include "progress/General.hpp"
#include "progress/campaign.hpp"

namespace {

// Crop mode m's area; its field levels are 5m .. 5m + 3.
constexpr std::array<std::string_view, 5> kAreaNames = {"WheatAREA", "SunflowerAREA", "CornAREA",
                                                        "RiceAREA", "CottonAREA"};

hm::GameObject* bar_container()
{
    Manager* manager = Manager::instance.get();
    return (manager && manager->pBar) ? manager->pBar->go().parent() : nullptr;
}

} // namespace

bool FieldAreaProgress::ShowsBar(std::string_view area, int32_t level)
{
    for (int32_t mode = 0; mode < static_cast<int32_t>(kAreaNames.size()); ++mode) {
        if (area == kAreaNames[static_cast<size_t>(mode)]) {
            // "CornAREA" is mode 2, so it shows the bar in levels 10..13. A name outside the table
            // never does.
            return level >= 5 * mode && level <= 5 * mode + 3;
        }
    }
    return false;
}

bool FieldAreaProgress::IsBaleLevel(int32_t level)
{
    // The range test comes first, so is_bale_level is asked only about campaign levels; -1 counts
    // as no bale level.
    return level >= 0 && level < campaign::kLevels && campaign::is_bale_level(level);
}

void FieldAreaProgress::on_trigger_enter(hm::Collider& /*other*/)
{
    // Put together on the stack: the tractor crosses areas often, and a line costs no heap.
    std::array<char, 128> line{};
    const auto end = fmt::format_to_n(line.data(), line.size(), "Area : {}", go().name());
    // format_to_n returns the full length, even when it cut the text. The prefix takes 7
    // characters, so names of up to 121 fit; longer ones use a heap string.
    if (end.size <= line.size()) {
        hm::log_line({line.data(), end.size});
    } else {
        hm::log_line("Area : " + go().name());
    }
    if (ShowsBar(go().name(), General::CurrentLevel)) {
        if (hm::GameObject* container = bar_container()) {
            container->set_active(true);
        }
    }
}

void FieldAreaProgress::on_trigger_exit(hm::Collider& /*other*/)
{
    if (!IsBaleLevel(General::CurrentLevel)) {
        if (hm::GameObject* container = bar_container()) {
            container->set_active(false);
        }
    }
}
