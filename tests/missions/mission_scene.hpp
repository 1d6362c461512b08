#pragma once
// A small level scene for the mission tests: the controller with its dialogs and tables, the
// named sound objects, level objects and implement areas, start points, tractors with their
// implements, the guidance arrow and its ten destinations. build() makes the objects; the test
// may change fields; start() creates the controller last and runs the first frame.

#include <memory>
#include <string>
#include <vector>

#include "missions/DirectionArrow.hpp"
#include "missions/EnableRespectiveMachine.hpp"
#include "missions/Manager.hpp"
#include "missions/TransportManager.hpp"
#include "missions/UIScript.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/physics/collider.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/slider.hpp"
#include "platform/ui/text.hpp"
#include "support/test_world.hpp"

namespace mission_test {

/// A silent clip, so sources count their plays without synthesising anything.
std::shared_ptr<hm::AudioClip> quiet_clip();

/// Resets the game-wide statics a test may leave behind.
void reset_statics();

/// An object with an audio source that has a clip (so play() counts).
hm::AudioSource& sound_object(hm::test::TestWorld& world, const std::string& name,
                              hm::GameObject* parent = nullptr);

/// An object tagged `tag` with a trigger box: the "other" side of a contact.
hm::Collider& contact_object(hm::test::TestWorld& world, const std::string& name,
                             const std::string& tag, hm::GameObject* parent = nullptr);

struct MissionScene {
    explicit MissionScene(hm::test::TestWorld& w, int level_count = 25, int tractor_count = 5,
                          int bales_per_level = 3);

    /// Creates the controller (last, so every object it refers to exists), starts the
    /// lifecycle and runs the first frame.
    UIScript& start();

    /// A field manager with `patches` children in level `level`'s object; returns it.
    Manager& add_field(int level, int patches);

    int played_vehicle() const;

    hm::test::TestWorld& world;
    hm::AudioSource* click = nullptr;
    hm::AudioSource* success = nullptr;
    hm::AudioSource* fail = nullptr;
    hm::AudioSource* music = nullptr;
    hm::AudioSource* attach_sound = nullptr;

    hm::GameObject* levels_parent = nullptr;
    hm::GameObject* areas_parent = nullptr;
    hm::GameObject* pos_parent = nullptr;
    std::vector<hm::GameObject*> levels;
    std::vector<hm::GameObject*> areas;    // implement areas; child 0 the implement
    std::vector<hm::GameObject*> pos;      // start points
    std::vector<hm::GameObject*> tractors; // each with EnableRespectiveMachine
    std::vector<hm::GameObject*> trailers; // Machines[4] of each tractor
    hm::GameObject* trolly = nullptr;      // hitch of every tractor (shared for brevity)
    hm::GameObject* btn_attach = nullptr;
    hm::GameObject* btn_detach = nullptr;

    hm::GameObject* btn_pause = nullptr;
    hm::GameObject* objective = nullptr;
    hm::GameObject* dia_pause = nullptr;
    hm::GameObject* dia_success = nullptr;
    hm::GameObject* dia_failed = nullptr;
    hm::GameObject* dia_note = nullptr;
    hm::GameObject* btn_okay = nullptr;
    hm::Button* okay = nullptr;
    hm::Text* obj_text = nullptr;
    hm::Text* score_text = nullptr;
    hm::GameObject* loading = nullptr;
    hm::Slider* loading_bar = nullptr;
    hm::AudioSource* tictic = nullptr;

    hm::GameObject* arrow = nullptr;
    DirectionArrow* direction = nullptr;
    std::vector<hm::GameObject*> destinations; // 0..4 field areas, 5..9 storage points

    std::vector<std::string> texts;
    std::vector<int32_t> scores;
    float letter_pause = 0.1f;

    UIScript* ui = nullptr;
};

} // namespace mission_test
