#include "frontend/SplashScreen.hpp"

#include "platform/anim/animator.hpp"
#include "platform/core/engine.hpp"

void SplashScreen::on_start()
{
    start_sequence(LoadNext());
}

void SplashScreen::on_update()
{
    // 0.2 per second: a 0..1 bar is full after 5 s and stays full for the last 2.
    if (fillImage) {
        fillImage->set_value(fillImage->value() + hm::time().delta_time() * 0.2f);
    }
}

hm::Sequence SplashScreen::LoadNext()
{
    co_await hm::wait_seconds(1.0f);
    if (logo) {
        if (auto* animator = logo->get<hm::Animator>()) {
            animator->set_trigger("Transition");
        }
    }
    co_await hm::wait_seconds(4.0f);
    co_await hm::wait_seconds(2.0f);
    hm::scenes().load("Menu");
}
