/*
 * Shows a loading panel, starts a background scene load and copies its progress into a text and a
 * bar until it is done.
 */
#include "kit/PercentLoader.hpp"

#include <memory>

#include "platform/core/engine.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"

namespace kit {

std::string percent_text(float progress)
{
    return std::to_string(static_cast<int>(progress * 100.0f)) + "%";
}

hm::Sequence percent_load(hm::GameObject* loading, hm::Text* text, hm::Image* bar,
                          SceneTarget target)
{
    if (loading) {
        loading->set_active(true);
    }
    std::shared_ptr<hm::AsyncLoad> load =
        std::holds_alternative<int>(target)
            ? hm::scenes().load_async(std::get<int>(target))
            : hm::scenes().load_async(std::get<std::string>(target));
    if (!load) {
        co_return; // an unknown scene: the scene manager has logged it
    }
    // Nothing is written once the load is done, so the last text shown can be below 100%.
    while (!load->is_done()) {
        if (text) {
            text->text = percent_text(load->progress());
        }
        if (bar) {
            bar->fill_amount = load->progress();
        }
        // The loop goes on using the raw pointers after this wait, so the text and the bar must
        // outlive the sequence.
        co_await hm::next_frame();
    }
}

} // namespace kit
