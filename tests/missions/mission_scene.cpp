/*
 * Builds a whole mission level in code, so that the mission tests need no scene data. The
 * constructor creates the objects in dependency order and keeps pointers to them; a test may then
 * adjust them or call add_field(), and start() finally wires them into a new UIScript and runs the
 * first frame. Levels follow a cycle of five, in which slots 0 to 3 are field work and slot 4 is
 * bale transport, and the tractors' implements, the panels and the level objects are all laid out
 * to match. Constructing a scene also resets shared statics, so tests set the current level
 * afterwards.
 */
#include "mission_scene.hpp"

#include "frontend/EnableRespectivePanel.hpp"
#include "platform/audio/audio_listener.hpp"
#include "platform/physics/chase_camera.hpp"
#include "progress/General.hpp"
#include "rewards/AdsScript.hpp"

namespace mission_test {

using hm::GameObject;

// Created on the first call and then shared by every source, which is fine because only play
// counts matter and the samples are all zero.
std::shared_ptr<hm::AudioClip> quiet_clip()
{
    static auto clip = std::make_shared<hm::AudioClip>("quiet", std::vector<float>(441, 0.0f));
    return clip;
}

// The saved vehicle, kSelectedVehicle, is not touched here, so a test that depends on it has to
// set it itself.
void reset_statics()
{
    General::CurrentLevel = 0;
    EnableRespectivePanel::menuPanelNum = 0;
    hm::AudioListener::set_pause(false);
}

hm::AudioSource& sound_object(hm::test::TestWorld& world, const std::string& name,
                              GameObject* parent)
{
    GameObject& obj = world.create(name, parent);
    auto& source = obj.add<hm::AudioSource>();
    source.clip = quiet_clip();
    // With this off, play_count() reflects only explicit plays, which lets the tests compare exact
    // numbers.
    source.play_on_enable = false;
    return source;
}

hm::Collider& contact_object(hm::test::TestWorld& world, const std::string& name,
                             const std::string& tag, GameObject* parent)
{
    GameObject& obj = world.create(name, parent);
    obj.set_tag(tag);
    auto& box = obj.add<hm::BoxCollider>();
    box.is_trigger = true;
    return box;
}

namespace {
// Objects come out of create() active, so the flag is cleared afterwards. Only the object's own
// flag changes; children added later keep theirs.
GameObject* inactive(hm::test::TestWorld& world, const std::string& name, GameObject* parent)
{
    GameObject& obj = world.create(name, parent);
    obj.set_active(false);
    return &obj;
}
} // namespace

MissionScene::MissionScene(hm::test::TestWorld& w, int level_count, int tractor_count,
                           int bales_per_level)
    : world(w)
{
    reset_statics();
    world.create("Ads").add<AdsScript>();
    // start() does not pass these sources to the controller, and nothing else in this fixture
    // links them to the code that plays them, so the object names should be kept as they are.
    click = &sound_object(world, "ClickSound");
    success = &sound_object(world, "SuccessSOUND");
    fail = &sound_object(world, "FailSOUND");
    music = &sound_object(world, "AudioSource");
    attach_sound = &sound_object(world, "MachineAttach");

    arrow = &world.create("Arrow");
    direction = &arrow->add<DirectionArrow>();
    for (int i = 0; i < 10; ++i) {
        GameObject& dest =
            world.create(i < 5 ? "Field " + std::to_string(i) : "Storage " + std::to_string(i - 5));
        // Ten points stand 10 units apart along x: field 0 at x = 0, field 4 at 40, storage 0 at
        // 50 and storage 4 at 90. Their order in the list matters, since the first five are fields
        // and the rest storage.
        dest.set_position({10.0f * static_cast<float>(i), 0.0f, 50.0f});
        if (i < 5) {
            // The marker is a field's only child, so tests reach it as child(0). Storage points
            // have none.
            inactive(world, "Marker", &dest);
        }
        destinations.push_back(&dest);
    }
    direction->targetsAreas = destinations;

    // These three are made before the tractors because each hitch stores pointers to them. All
    // tractors share them, so a change made through one hitch shows for every other.
    btn_attach = inactive(world, "BtnAttach", nullptr);
    btn_detach = inactive(world, "BtnDetach", nullptr);
    trolly = inactive(world, "TrollyConnector", nullptr);

    for (int t = 0; t < tractor_count; ++t) {
        GameObject* tractor = inactive(world, "Tractor " + std::to_string(t), nullptr);
        tractor->set_position({100.0f, 7.0f, 100.0f}); // where the scene left it
        tractor->add<hm::CameraConfig>();
        auto& hitch = tractor->add<EnableRespectiveMachine>();
        hitch.trolly_connector = trolly;
        hitch.btnAttach = btn_attach;
        hitch.btnDetach = btn_detach;
        // Machines gets five entries and BtnsPanel four, since slot 4 is the trailer and has no
        // panel. Indexing BtnsPanel with a bale level's slot would run past its end.
        for (int slot = 0; slot < 5; ++slot) {
            GameObject* m = inactive(world, "Machine " + std::to_string(slot), tractor);
            hitch.Machines.push_back(m);
            if (slot < 4) {
                hitch.BtnsPanel.push_back(
                    inactive(world, "Panel " + std::to_string(slot), nullptr));
            } else {
                // The trailer carries five crop groups, each with its own hidden bale slots. With
                // the default of 3 bales per level that makes 15 slots on every tractor's trailer.
                for (int mode = 0; mode < 5; ++mode) {
                    GameObject& crop = world.create("Crop " + std::to_string(mode), m);
                    for (int b = 0; b < bales_per_level; ++b) {
                        inactive(world, "Slot " + std::to_string(b), &crop);
                    }
                }
                trailers.push_back(m);
            }
        }
        tractors.push_back(tractor);
    }

    levels_parent = &world.create("Levels");
    areas_parent = &world.create("MachineAreas");
    pos_parent = &world.create("StartPoints");
    pos_parent->set_position({1000.0f, 0.0f, 2000.0f}); // local and world positions differ
    for (int i = 0; i < level_count; ++i) {
        GameObject* level = inactive(world, "Level " + std::to_string(i), levels_parent);
        // Matches levels 4, 9, 14, 19 and 24 when there are 25. Only these get a TransportManager
        // and tagged bales; the other levels stay empty unless add_field() fills them.
        if (i % 5 == 4) {
            auto& counter = level->add<TransportManager>();
            for (int b = 0; b < bales_per_level; ++b) {
                world.create("Bale " + std::to_string(b), level).set_tag("Bundles");
            }
            // The list is complete only because the tractor loop has already run; building levels
            // first would hand over an empty one.
            counter.trailers = trailers;
        }
        levels.push_back(level);
        GameObject* area = inactive(world, "Area " + std::to_string(i), areas_parent);
        world.create("Implement", area).set_tag("Machine");
        areas.push_back(area);
        GameObject& start = world.create("POS " + std::to_string(i), pos_parent);
        // Start point 3 has local position (3, 0.5, -3), which is (1003, 0.5, 1997) in the world,
        // and a heading of 45 degrees. Code that mixes up the two spaces ends up far from the
        // right place.
        start.set_local_position({static_cast<float>(i), 0.5f, static_cast<float>(-i)});
        start.set_euler_angles({0.0f, 15.0f * static_cast<float>(i), 0.0f});
        pos.push_back(&start);
        texts.push_back("Level " + std::to_string(i));
        // Every level has a different score, 100 for level 0 and 2500 for level 24, so reading the
        // wrong row shows up in a test.
        scores.push_back(100 * (i + 1));
    }

    btn_pause = &world.create("BtnPause");
    objective = inactive(world, "Objective", nullptr);
    btn_okay = &world.create("BtnOkay", objective);
    okay = &btn_okay->add<hm::Button>();
    obj_text = &world.create("ObjText", objective).add<hm::Text>();
    dia_pause = inactive(world, "DiaPause", nullptr);
    dia_success = inactive(world, "DiaSuccess", nullptr);
    score_text = &world.create("ScoreText", dia_success).add<hm::Text>();
    dia_failed = inactive(world, "DiaFailed", nullptr);
    // Unlike the dialogs above, the note and the loading screen are created active.
    dia_note = &world.create("DiaNote");
    loading = &world.create("LoadingScreen");
    loading_bar = &world.create("LoadingBar", loading).add<hm::Slider>();
}

Manager& MissionScene::add_field(int level, int patches)
{
    // at() throws on a level outside the scene instead of writing to a wrong object. The field
    // hangs under its level object, which is still inactive at this point.
    GameObject& field = world.create("Field", levels.at(static_cast<size_t>(level)));
    auto& manager = field.add<Manager>();
    // Zero patches is allowed and gives a field that counts as complete right from the first
    // frame.
    for (int i = 0; i < patches; ++i) {
        world.create("Patch", &field);
    }
    GameObject& container = world.create("BarContainer");
    container.set_active(false);
    manager.pBar = &world.create("Bar", &container).add<hm::Image>();
    return manager;
}

// Call it once per scene: a second call would create another controller and overwrite `ui`.
// Pointers are copied into the controller here, so replacing one in the scene afterwards has no
// effect on it.
UIScript& MissionScene::start()
{
    GameObject& obj = world.create("UI");
    // The audio source goes on the same object before the UIScript, so it is already there when
    // the controller is added.
    tictic = &obj.add<hm::AudioSource>();
    tictic->clip = quiet_clip();
    tictic->play_on_enable = false;
    ui = &obj.add<UIScript>();
    ui->letterPause = letter_pause;
    ui->btn_pause = btn_pause;
    ui->objective = objective;
    ui->dia_pause = dia_pause;
    ui->dia_success = dia_success;
    ui->dia_failed = dia_failed;
    ui->dia_note = dia_note;
    ui->btn_okay = btn_okay;
    ui->machineAreaParent = areas_parent;
    ui->LevelsParent = levels_parent;
    ui->objText = obj_text;
    ui->scoreText = score_text;
    ui->POS = pos;
    ui->tractorArr = tractors;
    ui->objTextArray = texts;
    ui->scoreArray = scores;
    ui->loadingScreenBG = loading;
    ui->loadingBar = loading_bar;
    // settle() comes first and the frame after it, once all fields above are filled in, so the
    // controller does not start with half its references missing.
    world.settle();
    world.frame(); // every component of the level has started
    return *ui;
}

} // namespace mission_test
