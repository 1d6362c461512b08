#pragma once
// The sound and music level controls of a level's settings dialog (scene "GamePlay"): the
// same bars as the main menu's, applied and saved every frame while the component is enabled.
//
// Scene: soundB and musicB are Filled images; the scene object "AudioSource" plays the music
// and "ClickSound" the click.

#include "platform/audio/audio_source.hpp"
#include "platform/core/component.hpp"
#include "platform/ui/image.hpp"

class Sensitivity : public hm::Component {
  public:
    /// Sound level bar; its fill amount is the global volume.
    hm::Image* soundB = nullptr;
    /// Music level bar; its fill amount is the music's volume.
    hm::Image* musicB = nullptr;
    /// The music; taken at start from the scene object "AudioSource".
    hm::AudioSource* music = nullptr;

    void IncSound();
    void DecSound();
    void IncMusic();
    void DecMusic();

  protected:
    void on_start() override;
    void on_update() override;
};
