#include "frontend/Fade.hpp"

#include "platform/anim/animator.hpp"
#include "platform/core/game_object.hpp"

void Fade::on_create()
{
    // A Fade in a later scene finds the boot scene's overlay still alive and stays idle.
    hm::take_instance(FadeInstance, *this, hm::InstanceRule::First);
}

void Fade::on_start()
{
    go().keep_across_loads();
}

void Fade::FadeIn()
{
    Play("FadeIn", FadeInTime + 0.2f);
}

void Fade::FadeOut()
{
    Play("FadeOut", FadeOutTime + 0.2f);
}

void Fade::FadeInOut()
{
    Play("Fade", FadeInOutTime);
}

void Fade::Play(const char* trigger, float hide_after)
{
    if (FadeImage) {
        FadeImage->set_active(true);
    }
    if (auto* animator = get<hm::Animator>()) {
        animator->set_trigger(trigger);
    }
    // Each call sets up its own hide; an earlier one still fires on time.
    invoke(&Fade::OffFadingScreen, hide_after);
}

void Fade::OffFadingScreen()
{
    if (FadeImage) {
        FadeImage->set_active(false);
    }
}

hm::Sequence Fade::Transition()
{
    float wait = 0.6f;
    if (Fade* fade = FadeInstance.get()) {
        fade->FadeIn();
        wait = fade->FadeInTime;
    }
    co_await hm::wait_seconds(wait);
}
