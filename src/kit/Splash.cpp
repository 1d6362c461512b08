/*
 * Starts the timed move to the menu even without an image; only the picture depends on it.
 */
#include "kit/Splash.hpp"

#include "platform/core/engine.hpp"
#include "platform/ui/image.hpp"

void Splash::on_start()
{
    if (SplashImage) {
        SplashImage->sprite = splashSprite;
    }
    start_sequence(LoadScene());
}

hm::Sequence Splash::LoadScene()
{
    co_await hm::wait_seconds(3.0f);
    hm::scenes().load(1); // the kit menu, at once
}
