/*
 * Every sound goes through start(), which puts a clip on one of the three sources and plays it, so
 * a new music track or result jingle replaces the one before it on that source. Saved volumes are
 * read only when sfxVolume() or changeVolume() is called.
 */
#include "audio/SoundManager.hpp"

#include "platform/audio/audio_listener.hpp"
#include "platform/core/game_object.hpp"
#include "progress/keys.hpp"

void SoundManager::on_create()
{
    // The first manager stays in charge and keeps playing; a copy goes at once.
    hm::take_instance(_SoundManager, *this, hm::InstanceRule::FirstOnly);
    go().keep_across_loads();
    verifyAudioSources();
}

void SoundManager::verifyAudioSources()
{
    // This pass clears looping on the music source too, so the music's own loop flag has to be set
    // after it.
    for (hm::AudioSource* source : {musicSource, sfxSource, levelFail_CompleteSource}) {
        if (source) {
            source->play_on_enable = false;
            source->loop = false;
        }
    }
    if (musicSource) {
        musicSource->loop = true;
    }
}

void SoundManager::start(hm::AudioSource* source, const std::shared_ptr<hm::AudioClip>& clip)
{
    // A source left unset makes its sound a silent no-op.
    if (!source) {
        return;
    }
    source->clip = clip;
    source->play();
}

void SoundManager::playMainMenuSounds()
{
    start(musicSource, mainMenuSound);
}

void SoundManager::playMainMenuSounds(float temp)
{
    playMainMenuSounds();
    // start() leaves the volume alone, so this level also holds for later tracks started without
    // one.
    if (musicSource) {
        musicSource->volume = temp;
    }
}

void SoundManager::playGameplaySounds()
{
    start(musicSource, gamePlaySound);
}

void SoundManager::playGameplaySounds(float temp)
{
    playGameplaySounds();
    if (musicSource) {
        musicSource->volume = temp;
    }
}

void SoundManager::playButtonClickSound()
{
    start(sfxSource, buttonClick);
}

void SoundManager::playClickIfPresent()
{
    if (SoundManager* sound = _SoundManager.get()) {
        sound->playButtonClickSound();
    }
}

void SoundManager::playLevelFailedSound()
{
    start(levelFail_CompleteSource, levelFailed);
}

void SoundManager::playLevelCompleteSound()
{
    start(levelFail_CompleteSource, levelComplete);
}

void SoundManager::sfxVolume()
{
    // Reaches the click source only; the result jingles keep their own volume.
    if (sfxSource) {
        sfxSource->volume = kSFXVol.get();
    }
}

void SoundManager::changeVolume()
{
    hm::AudioListener::set_volume(kVol.get());
}
