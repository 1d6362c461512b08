#include "frontend/Sensitivity.hpp"

#include "frontend/screen_helpers.hpp"
#include "frontend/volume_bars.hpp"

void Sensitivity::on_start()
{
    music = frontend::FindMusic();
    frontend::LoadLevels(soundB, musicB);
}

void Sensitivity::on_update()
{
    frontend::ApplyAndSaveLevels(soundB, musicB, music);
}

void Sensitivity::IncSound()
{
    frontend::PlayClickSound();
    frontend::RaiseLevel(soundB);
}

void Sensitivity::DecSound()
{
    frontend::PlayClickSound();
    frontend::LowerLevel(soundB);
}

void Sensitivity::IncMusic()
{
    frontend::PlayClickSound();
    frontend::RaiseLevel(musicB);
}

void Sensitivity::DecMusic()
{
    frontend::PlayClickSound();
    frontend::LowerLevel(musicB);
}
