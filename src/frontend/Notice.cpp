#include "frontend/Notice.hpp"

#include "platform/core/engine.hpp"

void Notice::Show(std::string text)
{
    if (label) {
        label->text = std::move(text);
    }
    left = showTime;
    go().set_active(true);
}

void Notice::on_update()
{
    // Unscaled time: a notice over a frozen game still goes.
    left -= hm::time().unscaled_delta_time();
    if (left <= 0.0f) {
        go().set_active(false);
    }
}
