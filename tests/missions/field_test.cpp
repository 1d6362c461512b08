// The patch manager, the patches and the field areas.

#include <gtest/gtest.h>

#include "mission_scene.hpp"
#include "missions/FieldAreaProgress.hpp"
#include "missions/PatchTrigger.hpp"
#include "platform/anim/tween.hpp"
#include "platform/physics/physics_system.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "progress/General.hpp"

using hm::test::TestWorld;
using mission_test::contact_object;
using mission_test::MissionScene;

TEST(Manager, ReportsOnceAt99PercentCountedIn32BitFloats)
{
    struct Case {
        int patches;
        int needed;
    };
    // The needed number is the first count that reaches 99 percent. With 37 patches, 36 make only
    // 97.3 percent, so the last one is required; with 150, 148 make 98.7 and 149 make 99.3. With
    // 100 or 200 the share is exactly 0.99 and must still count despite float rounding. An empty
    // field completes without any work.
    const Case cases[] = {{0, 0}, {1, 1}, {37, 37}, {50, 50}, {100, 99}, {150, 149}, {200, 198}};
    for (const Case& c : cases) {
        TestWorld world;
        MissionScene scene(world, 5, 1);
        Manager& manager = scene.add_field(0, c.patches);
        scene.start();
        // An empty field has no count just below the limit to try, as that would be -1, so it goes
        // straight to the frame that completes it.
        if (c.needed > 0) {
            world.frame(); // the manager starts and counts
            EXPECT_FLOAT_EQ(manager.totalPatches, static_cast<float>(c.patches));
            EXPECT_EQ(manager.patches.size(), static_cast<size_t>(c.patches));
            // The counter is set directly, without working any patch, so this checks the manager's
            // limit and nothing else.
            manager.patchesDone = static_cast<float>(c.needed - 1);
            world.frame();
            EXPECT_FALSE(manager.areaCompleted) << c.patches << " patches, " << c.needed - 1;
            EXPECT_EQ(scene.success->play_count(), 0u) << c.patches;
            manager.patchesDone = static_cast<float>(c.needed);
        }
        world.frame();
        EXPECT_TRUE(manager.areaCompleted) << c.patches << " patches, " << c.needed;
        EXPECT_EQ(scene.success->play_count(), 1u) << c.patches;
        // The count stays above the limit from here on, so without the areaCompleted mark each
        // further frame could report success again.
        manager.patchesDone += 1.0f;
        world.frames(3);
        EXPECT_EQ(scene.success->play_count(), 1u) << "one report from the manager";
        EXPECT_EQ(Manager::instance.get(), &manager);
    }
}

TEST(Manager, InstanceIsEmptyOnceItsSceneIsGone)
{
    TestWorld world;
    world.spawn<Manager>("Field");
    world.frame();
    ASSERT_TRUE(Manager::instance);
    world.engine().scenes().add({"GamePlay", -1, {}, [](hm::Scene&, const hm::PreparedScene&) {}});
    // Loading another scene destroys the field, and the static reference must then read as empty
    // instead of pointing to the old manager.
    world.load_now("GamePlay");
    EXPECT_FALSE(Manager::instance);
}

namespace {

// Handles to one patch and its parts. The objects belong to the world, so a Patch is valid only as
// long as that world.
struct Patch {
    hm::GameObject* obj;
    hm::BoxCollider* box;
    hm::MeshRenderer* look;
    std::vector<hm::TweenScale*> plants;
};

Patch make_patch(TestWorld& world, hm::GameObject& field)
{
    hm::GameObject& obj = world.create("Patch", &field);
    obj.add<PatchTrigger>();
    auto& box = obj.add<hm::BoxCollider>();
    box.is_trigger = true;
    auto& look = obj.add<hm::MeshRenderer>(hm::Mesh::box({1.0f, 0.1f, 1.0f}),
                                           hm::Material::colored(hm::Color::white()));
    // An unworked patch has its trigger on, its mesh hidden and its plants' growth switched off. A
    // worked patch is recognised by the change from this state.
    look.set_enabled(false);
    Patch p{&obj, &box, &look, {}};
    // There is one plant more than the trigger switches on, so the tests can see that it stops
    // after the first four.
    for (int i = 0; i < 5; ++i) {
        auto& tween = world.create("Plant", &obj).add<hm::TweenScale>();
        tween.set_enabled(false);
        p.plants.push_back(&tween);
    }
    return p;
}

} // namespace

TEST(PatchTrigger, TheImplementsTagChoosesTheWorkedLook)
{
    struct Case {
        const char* tag;
        bool worked;
        bool seeded;
        bool grown;
    };
    // Ploughing just shows the patch. Seeding also gives it the manager's seeder material and a
    // quarter turn, while spraying and harvesting start the plants growing. With any other tag the
    // patch stays as it was and is not counted.
    const Case cases[] = {{"Plougher", true, false, false}, {"Seeder", true, true, false},
                          {"Sprayer", true, false, true},   {"Harvester", true, false, true},
                          {"Machine", false, false, false}, {"", false, false, false}};
    for (const Case& c : cases) {
        TestWorld world;
        hm::GameObject& field = world.create("Field");
        auto& manager = field.add<Manager>();
        manager.SeederMat = hm::Material::colored(hm::Color::rgb8(90, 60, 30));
        manager.pBar = &world.create("Bar").add<hm::Image>();
        Patch patch = make_patch(world, field);
        // Three further patches make the field four, so working one fills the bar to 1/4, or 0.25.
        // If nothing is worked the bar keeps its initial fill of 1.
        make_patch(world, field);
        make_patch(world, field);
        make_patch(world, field);
        hm::Collider& implement = contact_object(world, "Implement", c.tag);
        world.frame();

        // The hook is called directly, so the outcome depends on the tag and not on positions or
        // physics.
        hm::HookCaller::trigger_enter(*patch.obj->get<PatchTrigger>(), implement);
        EXPECT_EQ(patch.box->enabled(), !c.worked) << c.tag;
        EXPECT_EQ(patch.look->enabled(), c.worked) << c.tag;
        EXPECT_FLOAT_EQ(manager.patchesDone, c.worked ? 1.0f : 0.0f) << c.tag;
        EXPECT_FLOAT_EQ(manager.pBar->fill_amount, c.worked ? 0.25f : 1.0f) << c.tag;
        EXPECT_EQ(patch.look->material == manager.SeederMat, c.seeded) << c.tag;
        EXPECT_NEAR(patch.obj->euler_angles().y, c.seeded ? 90.0f : 0.0f, 1e-3f) << c.tag;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(patch.plants[i]->enabled(), c.grown && i < 4) << c.tag << " plant " << i;
        }
    }
}

TEST(PatchTrigger, AContactWithoutALiveManagerIsIgnored)
{
    TestWorld world;
    hm::GameObject& field = world.create("Field");
    Patch patch = make_patch(world, field);
    hm::Collider& plough = contact_object(world, "Plough", "Plougher");
    world.frame();
    // The field object carries no Manager in this world, and this makes sure that none is left
    // registered from an earlier test either.
    ASSERT_FALSE(Manager::instance);
    hm::HookCaller::trigger_enter(*patch.obj->get<PatchTrigger>(), plough);
    EXPECT_TRUE(patch.box->enabled()) << "still workable once a field manager runs";
    EXPECT_FALSE(patch.look->enabled());
}

namespace {

// A field with its manager, a progress bar inside a container, one named area and a tractor tagged
// as the player. The areas show and hide the container, not the bar itself.
struct AreaScene {
    explicit AreaScene(TestWorld& world, const std::string& name)
    {
        hm::GameObject& field = world.create("Field");
        auto& manager = field.add<Manager>();
        container = &world.create("BarContainer");
        manager.pBar = &world.create("Bar", container).add<hm::Image>();
        area = &world.create(name).add<FieldAreaProgress>();
        tractor = &contact_object(world, "Tractor", "Player");
        // The manager needs this frame to start before an area is entered or left.
        world.frame();
    }
    hm::GameObject* container;
    FieldAreaProgress* area;
    hm::Collider* tractor;
};

} // namespace

TEST(FieldAreaProgress, EnteringShowsTheBarOnlyInTheCropModesFieldLevels)
{
    struct Case {
        const char* area;
        int level;
        bool shows;
    };
    // Each crop owns five levels in a row: wheat 0 to 4, sunflower 5 to 9, corn 10 to 14, rice 15
    // to 19 and cotton 20 to 24. The fifth of each is a bale level and shows no bar. An area of
    // another crop, such as cotton in level 2, shows none, and neither does an unknown name.
    const Case cases[] = {
        {"WheatAREA", 0, true},     {"WheatAREA", 2, true},      {"WheatAREA", 3, true},
        {"WheatAREA", 4, false},    {"WheatAREA", 6, false},     {"SunflowerAREA", 5, true},
        {"SunflowerAREA", 8, true}, {"SunflowerAREA", 9, false}, {"CornAREA", 10, true},
        {"CornAREA", 13, true},     {"CornAREA", 14, false},     {"RiceAREA", 15, true},
        {"RiceAREA", 18, true},     {"RiceAREA", 19, false},     {"CottonAREA", 20, true},
        {"CottonAREA", 23, true},   {"CottonAREA", 24, false},   {"CottonAREA", 2, false},
        {"Meadow", 0, false},
    };
    for (const Case& c : cases) {
        TestWorld world;
        mission_test::reset_statics();
        AreaScene scene(world, c.area);
        scene.container->set_active(false);
        General::CurrentLevel = c.level;
        hm::HookCaller::trigger_enter(*scene.area, *scene.tractor);
        EXPECT_EQ(scene.container->active_self(), c.shows) << c.area << " level " << c.level;
        // The area's name is logged on entering even when the bar stays hidden.
        EXPECT_TRUE(world.log().contains(std::string("Area : ") + c.area));
    }
}

TEST(FieldAreaProgress, LeavingAnyAreaHidesTheBarExceptInBaleLevels)
{
    for (int level = 0; level < 25; ++level) {
        TestWorld world;
        AreaScene scene(world, "SunflowerAREA"); // the name does not matter on leaving
        General::CurrentLevel = level;
        scene.container->set_active(true);
        hm::HookCaller::trigger_exit(*scene.area, *scene.tractor);
        // Levels 4, 9, 14, 19 and 24 are the bale levels. Leaving changes nothing there, so the
        // bar that was switched on above stays visible.
        const bool bale_level = level % 5 == 4;
        EXPECT_EQ(scene.container->active_self(), bale_level) << "level " << level;
    }
}

TEST(PatchTrigger, DrivingOverTheFieldWorksEachPatchOnceWithRealContacts)
{
    TestWorld world;
    hm::PhysicsSystem::of(world.engine());
    hm::GameObject& field = world.create("Field");
    auto& manager = field.add<Manager>();
    manager.pBar = &world.create("Bar").add<hm::Image>();
    std::vector<Patch> patches;
    for (int i = 0; i < 4; ++i) {
        patches.push_back(make_patch(world, field));
        patches.back().obj->set_position({2.0f * static_cast<float>(i), 0.0f, 0.0f});
        // The patches stand 2 apart and are 1.5 wide, which leaves gaps of 0.5. The plough is 1
        // wide, so it can touch two neighbours at once and each must still count separately.
        patches.back().box->size = {1.5f, 1.0f, 1.5f};
    }
    hm::GameObject& plough = world.create("Plough");
    plough.set_tag("Plougher");
    plough.set_position({-3.0f, 0.0f, 0.0f});
    auto& body = plough.add<hm::Rigidbody>();
    // The test moves the plough itself, so the body must not be pushed by contacts or fall.
    body.is_kinematic = true;
    body.use_gravity = false;
    plough.add<hm::BoxCollider>(glm::vec3(1.0f));
    world.settle();

    // Over the field and back again.
    for (int pass = 0; pass < 2; ++pass) {
        for (int step = 0; step < 120; ++step) {
            // The first pass runs from -3 to 8.9 and the second from 9 back to -2.9, so both begin
            // and end clear of the patches at 0 to 6. Steps of 0.1 are small enough that no patch
            // is jumped over.
            const float x = pass == 0 ? -3.0f + 0.1f * static_cast<float>(step)
                                      : 9.0f - 0.1f * static_cast<float>(step);
            plough.set_position({x, 0.0f, 0.0f});
            world.frame();
        }
        // The count is still 4 after the way back, because working a patch switches its trigger
        // box off.
        EXPECT_FLOAT_EQ(manager.patchesDone, 4.0f) << "pass " << pass;
    }
    for (const Patch& p : patches) {
        EXPECT_FALSE(p.box->enabled());
        EXPECT_TRUE(p.look->enabled());
    }
    EXPECT_FLOAT_EQ(manager.pBar->fill_amount, 1.0f);
}
