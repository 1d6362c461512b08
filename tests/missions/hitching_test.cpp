// The tractor's hitching, its contact rules, and the implement's up/down control.

#include <gtest/gtest.h>

#include "mission_scene.hpp"
#include "missions/BtnsController.hpp"
#include "platform/physics/chase_camera.hpp"
#include "progress/General.hpp"
#include "progress/keys.hpp"

using hm::test::TestWorld;
using mission_test::contact_object;
using mission_test::MissionScene;

namespace {

EnableRespectiveMachine& hitch_of(MissionScene& scene, int vehicle)
{
    // The pointer from get() is dereferenced unchecked, so the scene must have built a tractor at
    // that index with this component on it.
    return *scene.tractors[vehicle]->get<EnableRespectiveMachine>();
}

// The implement is looked up by level, not by slot: each level has its own area, and the implement
// must stay its first child.
hm::GameObject* implement_in_area(MissionScene& scene, int level)
{
    return scene.areas[level]->child(0);
}

} // namespace

// What start-up sets follows from level % 5: levels 2 and 20 give slots 2 and 0 with the near
// camera and no trailer, while level 9 gives slot 4, the bale slot, with the trailer and a camera
// farther back.
TEST(EnableRespectiveMachine, StartGivesEveryTractorTheAreasImplementAndSetsTheCameraBySlot)
{
    struct Case {
        int level;
        float distance;
        float height;
        bool trailer;
    };
    const Case cases[] = {
        {2, 6.5f, 2.75f, false}, {9, 10.5f, 3.0f, true}, {20, 6.5f, 2.75f, false}};
    for (const Case& c : cases) {
        TestWorld world;
        MissionScene scene(world, 25, 3);
        // The level and the saved vehicle have to be in place before start(), because start()
        // creates the controller and runs the first frame, which read them.
        General::CurrentLevel = c.level;
        kSelectedVehicle.set(1);
        auto* camera = scene.tractors[1]->get<hm::CameraConfig>();
        // Values that no case expects, so a match below can only come from start-up having written
        // the camera.
        camera->distance = 1.0f;
        camera->height = 1.0f;
        scene.start();

        // All three tractors get the implement, not just the selected tractor 1.
        for (int t = 0; t < 3; ++t) {
            EXPECT_EQ(hitch_of(scene, t).machine, implement_in_area(scene, c.level)) << c.level;
        }
        EXPECT_FLOAT_EQ(camera->distance, c.distance) << c.level;
        EXPECT_FLOAT_EQ(camera->height, c.height) << c.level;
        // In a bale level the trailer is visible from the start although attached() is still
        // false, so visibility does not tell whether something is hitched.
        EXPECT_EQ(hitch_of(scene, 1).Machines[4]->active_self(), c.trailer) << c.level;
        EXPECT_EQ(scene.trolly->active_self(), c.trailer) << c.level;
        // The field area's marker shows in field and bale levels alike.
        EXPECT_TRUE(scene.destinations[c.level / 5]->child(0)->active_self()) << c.level;
        EXPECT_FALSE(hitch_of(scene, 1).attached());
    }
}

// The implement standing in the area and the one on the tractor are two objects. Attaching hides
// the first and shows Machines[slot] with BtnsPanel[slot]; detaching reverses both. Level 7 gives
// 7 % 5 = 2, hence index 2 throughout.
TEST(EnableRespectiveMachine, AttachAndDetachSwapTheImplementAndItsPanel)
{
    TestWorld world;
    MissionScene scene(world, 25, 2);
    General::CurrentLevel = 7; // slot 2
    scene.start();
    world.frame();
    EnableRespectiveMachine& hitch = hitch_of(scene, 0);
    hm::GameObject* implement = implement_in_area(scene, 7);

    hitch.EnableMachineWithPanel();
    EXPECT_EQ(scene.attach_sound->play_count(), 1u);
    EXPECT_TRUE(hitch.attached());
    EXPECT_FALSE(implement->active_self());
    EXPECT_TRUE(hitch.Machines[2]->active_self());
    EXPECT_TRUE(hitch.BtnsPanel[2]->active_self());
    // The trailer and its hitch belong to slot 4 and must stay hidden when a field implement is
    // attached.
    EXPECT_FALSE(hitch.Machines[4]->active_self());
    EXPECT_FALSE(scene.trolly->active_self());

    hitch.DisableMachineWithPanel();
    // Attaching and detaching share one sound source, so the count goes from 1 to 2.
    EXPECT_EQ(scene.attach_sound->play_count(), 2u);
    EXPECT_FALSE(hitch.attached());
    EXPECT_TRUE(implement->active_self());
    EXPECT_FALSE(hitch.Machines[2]->active_self());
    EXPECT_FALSE(hitch.BtnsPanel[2]->active_self());
    EXPECT_EQ(scene.success->play_count(), 0u) << "no field manager, no report";
}

TEST(EnableRespectiveMachine, InABaleLevelAttachingShowsTheTrailerAndNoPanel)
{
    TestWorld world;
    MissionScene scene(world, 25, 2);
    General::CurrentLevel = 14;
    scene.start();
    world.frame();
    EnableRespectiveMachine& hitch = hitch_of(scene, 0);
    // The trailer is already showing after start in a bale level, so it is detached first;
    // otherwise the attach below would change nothing that could be observed.
    hitch.DisableMachineWithPanel();
    EXPECT_FALSE(hitch.Machines[4]->active_self());
    EXPECT_FALSE(scene.trolly->active_self());
    hitch.EnableMachineWithPanel();
    EXPECT_TRUE(hitch.Machines[4]->active_self());
    EXPECT_TRUE(scene.trolly->active_self());
    for (hm::GameObject* panel : hitch.BtnsPanel) {
        EXPECT_FALSE(panel->active_self());
    }
}

// The finished field reports success by itself on the first frame, and detaching after completion
// reports it as well. Both routes must end in a single win, whichever comes first and however
// often the player detaches.
TEST(EnableRespectiveMachine, DetachingAfterTheFieldIsDoneWinsTheLevelOnce)
{
    TestWorld world;
    MissionScene scene(world, 25, 1);
    General::CurrentLevel = 1;
    Manager& manager = scene.add_field(1, 0); // no patches: done on the first frame
    scene.start();
    world.frame();
    ASSERT_TRUE(manager.areaCompleted);
    EXPECT_EQ(scene.success->play_count(), 1u);
    EnableRespectiveMachine& hitch = hitch_of(scene, 0);
    hitch.EnableMachineWithPanel();
    hitch.DisableMachineWithPanel();
    // The second attach and detach fall inside the delay between the success report and its
    // dialog, when a repeated report could still start another one.
    world.seconds(1.0f);
    hitch.EnableMachineWithPanel();
    hitch.DisableMachineWithPanel();
    EXPECT_EQ(scene.success->play_count(), 1u) << "the field's success is already on its way";
    // Together with the second above this makes 2.1 s since the report, enough for the dialog to
    // have appeared.
    world.seconds(1.1f);
    EXPECT_TRUE(scene.dia_success->active_self());
    world.time().set_time_scale(1.0f); // as the dialog's buttons do on the way out
    world.seconds(3.0f);
    // Level 1 pays 200 in this scene, so the exact total also shows that the win was paid once.
    EXPECT_EQ(kTotalScore.get(), 200);
}

TEST(EnableRespectiveMachine, WaterFailsTheLevelEvenWithASuccessPending)
{
    TestWorld world;
    MissionScene scene(world, 25, 1);
    UIScript& ui = scene.start();
    hm::Collider& water = contact_object(world, "Lake", "Water");
    world.frame();
    // Success is reported first and its dialog is still waiting when the tractor touches the
    // water.
    ui.SuccessFunction();
    hm::HookCaller::trigger_enter(hitch_of(scene, 0), water);
    EXPECT_EQ(scene.fail->play_count(), 1u);
    // The failure sound plays on contact, but the dialog follows after a delay, so time has to
    // pass before it is checked.
    world.seconds(1.6f);
    EXPECT_TRUE(scene.dia_failed->active_self());
    EXPECT_FALSE(scene.dia_success->active_self()) << "time froze before the success dialog";
}

// The buttons are refreshed on every step inside a volume tagged "Machine": without an implement
// the attach button is switched on, with one the detach button. Neither branch switches the other
// button off; only an exit clears both.
TEST(EnableRespectiveMachine, ButtonsShowWhileInAMachineVolumeAndHideOnAnyExit)
{
    TestWorld world;
    MissionScene scene(world, 25, 1);
    General::CurrentLevel = 0;
    scene.start();
    hm::Collider& area = contact_object(world, "Area volume", "Machine");
    hm::Collider& bush = contact_object(world, "Bush", "");
    world.frame();
    EnableRespectiveMachine& hitch = hitch_of(scene, 0);

    hm::HookCaller::trigger_stay(hitch, bush);
    EXPECT_FALSE(scene.btn_attach->active_self());
    hm::HookCaller::trigger_stay(hitch, area);
    EXPECT_TRUE(scene.btn_attach->active_self());
    EXPECT_FALSE(scene.btn_detach->active_self());

    // Attaching leaves the attach button; the next step inside adds the detach button.
    hitch.EnableMachineWithPanel();
    EXPECT_TRUE(scene.btn_attach->active_self());
    hm::HookCaller::trigger_stay(hitch, area);
    EXPECT_TRUE(scene.btn_attach->active_self());
    EXPECT_TRUE(scene.btn_detach->active_self());

    // The exit handler does not look at what was left, so leaving the bush hides the buttons even
    // though the tractor is still in the machine area.
    hm::HookCaller::trigger_exit(hitch, bush); // any volume's exit
    EXPECT_FALSE(scene.btn_attach->active_self());
    EXPECT_FALSE(scene.btn_detach->active_self());
    // With both buttons cleared, the next step shows detach alone, which confirms that the attach
    // button seen earlier was left over from before attaching.
    hm::HookCaller::trigger_stay(hitch, area);
    EXPECT_FALSE(scene.btn_attach->active_self());
    EXPECT_TRUE(scene.btn_detach->active_self());
}

namespace {

// Builds nine inactive effects, one more than the largest number a kind switches on (8 for the
// sprayer), so that switching on too many would show up in the count.
hm::GameObject& make_implement(TestWorld& world, const std::string& tag)
{
    hm::GameObject& implement = world.create("Implement " + tag);
    implement.set_tag(tag);
    for (int i = 0; i < 9; ++i) {
        world.create("Effect " + std::to_string(i), &implement).set_active(false);
    }
    return implement;
}

// Counts direct children by their own active flag; deeper descendants are not looked at.
int active_children(const hm::GameObject& obj)
{
    int n = 0;
    for (const hm::GameObject* child : obj.children()) {
        n += child->active_self() ? 1 : 0;
    }
    return n;
}

} // namespace

TEST(BtnsController, LoweringStartsTheEffectsOfTheImplementsKind)
{
    struct Case {
        const char* tag;
        int effects;
    };
    const Case cases[] = {{"Plougher", 3}, {"Harvester", 3}, {"Sprayer", 8}, {"Seeder", 0}};
    for (const Case& c : cases) {
        TestWorld world;
        mission_test::reset_statics();
        hm::GameObject& implement = make_implement(world, c.tag);
        auto& control = world.spawn<BtnsController>("Panel");
        control.btnUp = &world.create("Up");
        control.btnDown = &world.create("Down");
        // With a single entry the saved vehicle hardly matters: index 0 picks it directly, and an
        // index outside the list falls back to it.
        control.machines = {&implement};
        world.settle();

        // The control starts raised, so the first toggle lowers. The button shown is the one for
        // the next move: up while lowered, down while raised.
        control.MachineUpDown(); // raised -> lowered
        EXPECT_TRUE(control.machineDownStatus);
        EXPECT_TRUE(control.btnUp->active_self());
        EXPECT_FALSE(control.btnDown->active_self());
        EXPECT_EQ(active_children(implement), c.effects) << c.tag;
        // The count and this loop together pin down which effects run: for the sprayer children 0
        // to 7 are on and child 8 is off. For the seeder the loop has no rounds and the count of 0
        // does the work.
        for (int i = 0; i < c.effects; ++i) {
            EXPECT_TRUE(implement.child(i)->active_self()) << c.tag << " " << i; // the first ones
        }

        control.MachineUpDown(); // lowered -> raised
        EXPECT_FALSE(control.machineDownStatus);
        EXPECT_FALSE(control.btnUp->active_self());
        EXPECT_TRUE(control.btnDown->active_self());
        EXPECT_EQ(active_children(implement), 0) << c.tag;
    }
}

// The vehicle is read anew at each toggle while the up or down state is shared by the whole
// control, so changing tractors between toggles can leave effects running on the earlier one.
TEST(BtnsController, EffectsFollowTheVehicleSavedAtEachToggle)
{
    TestWorld world;
    mission_test::reset_statics();
    hm::GameObject& on_tractor0 = make_implement(world, "Plougher");
    hm::GameObject& on_tractor1 = make_implement(world, "Plougher");
    auto& control = world.spawn<BtnsController>("Panel");
    control.machines = {&on_tractor0, &on_tractor1};

    kSelectedVehicle.set(1);
    control.MachineUpDown();
    EXPECT_EQ(active_children(on_tractor1), 3);
    EXPECT_EQ(active_children(on_tractor0), 0);
    kSelectedVehicle.set(0);
    // This toggle raises, and it acts on tractor 0, whose effects were already off; tractor 1
    // keeps its three.
    control.MachineUpDown();
    EXPECT_EQ(active_children(on_tractor1), 3) << "raising switched tractor 0's effects";
    kSelectedVehicle.set(7); // outside the list: tractor 0's implement
    // The third toggle lowers again, since the state has gone down, up, down.
    control.MachineUpDown();
    EXPECT_EQ(active_children(on_tractor0), 3);
}
