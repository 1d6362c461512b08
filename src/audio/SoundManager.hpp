#pragma once
// The level kit's sound manager: one instance for the whole run, with the kit's five clips and
// three sources (music, clicks, result jingles). Each source plays one clip at a time, so
// music, a click and a jingle can sound together; starting a source restarts its clip.

#include <memory>

#include "platform/audio/audio_clip.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/core/component.hpp"
#include "platform/core/handle.hpp"

class SoundManager : public hm::Component {
  public:
    std::shared_ptr<hm::AudioClip> mainMenuSound;
    std::shared_ptr<hm::AudioClip> gamePlaySound;
    std::shared_ptr<hm::AudioClip> buttonClick;
    std::shared_ptr<hm::AudioClip> levelFailed;
    std::shared_ptr<hm::AudioClip> levelComplete;

    // Filled by the scene that holds the sound manager.
    hm::AudioSource* musicSource = nullptr;              ///< the music; loops
    hm::AudioSource* sfxSource = nullptr;                ///< the click
    hm::AudioSource* levelFail_CompleteSource = nullptr; ///< the two result jingles

    /// The single live instance; the first one created in a run keeps it.
    static inline hm::Handle<SoundManager> _SoundManager;

    void playMainMenuSounds();
    /// As playMainMenuSounds(), then the music volume `temp` from the first audible moment.
    void playMainMenuSounds(float temp);
    void playGameplaySounds();
    void playGameplaySounds(float temp);
    void playButtonClickSound();
    /// playButtonClickSound on the live sound manager; nothing when there is none.
    static void playClickIfPresent();
    void playLevelFailedSound();
    void playLevelCompleteSound();
    /// The effects volume from the saved "SFXVol" (1.0 when absent).
    void sfxVolume();
    /// The global volume from the saved "Vol" (1.0 when absent).
    void changeVolume();

  protected:
    void on_create() override;

  private:
    void verifyAudioSources();
    static void start(hm::AudioSource* source, const std::shared_ptr<hm::AudioClip>& clip);
};
