/*
 * Ties a settings dialog's two bars to the shared volume helpers: on_start finds the music source
 * and loads the bars, the button handlers move one bar, and on_update applies and saves what the
 * bars then hold.
 */
#include "frontend/Sensitivity.hpp"

#include "audio/scene_sound.hpp"
#include "frontend/screen_helpers.hpp"
#include "frontend/volume_bars.hpp"

void Sensitivity::on_start()
{
    music = sounds::source_named("AudioSource");
    frontend::LoadLevels(soundB, musicB);
}

void Sensitivity::on_update()
{
    frontend::ApplyAndSaveLevels(soundB, musicB, music);
}

void Sensitivity::IncSound()
{
    sounds::play_named("ClickSound");
    frontend::RaiseLevel(soundB);
}

void Sensitivity::DecSound()
{
    sounds::play_named("ClickSound");
    frontend::LowerLevel(soundB);
}

void Sensitivity::IncMusic()
{
    sounds::play_named("ClickSound");
    frontend::RaiseLevel(musicB);
}

void Sensitivity::DecMusic()
{
    sounds::play_named("ClickSound");
    frontend::LowerLevel(musicB);
}
