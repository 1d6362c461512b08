// Scenes: direct and background loads, what survives a load, handles, and finding objects.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/test_world.hpp"
#include "trace.hpp"

namespace hm::test {
namespace {

using Lines = std::vector<std::string>;

/// Lets a test hold a background preparation until it says go.
struct Gate {
    // Guards the flag, which the test thread sets and a loader thread reads.
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    // Opens the gate for good: nothing closes it again. A release that comes before the wait is
    // therefore not lost, and a second release changes nothing.
    void release()
    {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m);
        // The condition is checked before sleeping and after every wake-up, so an already open
        // gate passes at once and a spurious wake-up does not let the loader through.
        cv.wait(lock, [this] { return open; });
    }
};

class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        take_trace();
        auto& scenes = world.engine().scenes();
        // The empty braces mean no preparation, so this scene has nothing to wait for. It builds
        // MenuRoot/Panel/Button, the paths the find tests rely on.
        scenes.add({"Menu", 1, {}, [](Scene& s, const PreparedScene&) {
                        GameObject& root = s.create("MenuRoot");
                        root.add<Probe>();
                        s.create("Button", &s.create("Panel", &root));
                    }});
        // The preparation reports half its progress and then blocks at the gate, so a test decides
        // when it ends. The string it returns is handed to the build function, which notes it in
        // built_with.
        scenes.add({"GamePlay", 2,
                    [this](std::atomic<float>& progress) -> PreparedScene {
                        progress = 0.5f;
                        gate.wait();
                        return std::make_shared<const std::string>("field table");
                    },
                    [this](Scene& s, const PreparedScene& data) {
                        // The cast is not checked at run time, so it must name the same type the
                        // preparation returned. Empty data is noted as an empty string.
                        built_with = data ? *std::static_pointer_cast<const std::string>(data) : "";
                        s.create("Field").add<Probe>();
                    }});
    }
    void TearDown() override
    {
        gate.release(); // never leave a loader thread waiting
        take_trace();
    }

    // Declared before the world, as is built_with, so both are destroyed after it: the scene
    // functions held by the engine use them through this fixture.
    Gate gate;
    std::string built_with;
    TestWorld world;
};

// The active name is still the old one right after the load call. Old finishes its frame, is
// disabled and destroyed, and only then is the new scene built, whose probe starts in the next
// frame.
TEST_F(SceneTest, DirectLoadTakesEffectAtTheEndOfTheFrame)
{
    Probe& old = world.spawn<Probe>("Old");
    Handle<GameObject> old_handle = old.go().handle();
    world.frame();
    old.on_hook = [&](const std::string& hook) {
        if (hook == "update") {
            world.engine().scenes().load("Menu");
            EXPECT_EQ(world.engine().scenes().active_name(), "Test");
        }
    };
    take_trace();
    world.frame();
    EXPECT_EQ(take_trace(), (Lines{"Old.physics", "Old.update", "Old.late", "Old.disable",
                                   "Old.destroy", "MenuRoot.create", "MenuRoot.enable"}));
    EXPECT_EQ(world.engine().scenes().active_name(), "Menu");
    EXPECT_EQ(world.engine().scenes().active_build_index(), 1);
    EXPECT_FALSE(old_handle);
    world.frame();
    EXPECT_EQ(take_trace(), (Lines{"MenuRoot.start", "MenuRoot.update", "MenuRoot.late"}));
}

// A refused load leaves a line in the log and the current scene in place. A refused background
// load returns a null operation, so callers must check for it before use.
TEST_F(SceneTest, LoadByIndexAndRefusalOfUnknownScenes)
{
    world.engine().scenes().load(1);
    world.frame();
    EXPECT_EQ(world.engine().scenes().active_name(), "Menu");

    world.engine().scenes().load("Nowhere");
    world.engine().scenes().load(17);
    world.frame();
    EXPECT_EQ(world.engine().scenes().active_name(), "Menu");
    EXPECT_TRUE(
        world.log().contains("Scene 'Nowhere' is not registered; staying on the current scene"));
    EXPECT_TRUE(world.log().contains("No scene has build index 17; staying on the current scene"));
    EXPECT_EQ(world.engine().scenes().load_async("Nowhere"), nullptr);
    EXPECT_EQ(world.engine().scenes().load_async(-1), nullptr);
}

// Loading the active scene by its own name is not skipped as a change to nothing. The old handle
// reads empty although an object of the same name exists again, as a handle follows the object and
// not its name.
TEST_F(SceneTest, ReloadingTheActiveSceneBuildsItAfresh)
{
    world.load_now("Menu");
    Handle<GameObject> first = GameObject::find("MenuRoot");
    ASSERT_TRUE(first);
    world.engine().scenes().load(world.engine().scenes().active_name());
    world.frame();
    EXPECT_FALSE(first);
    EXPECT_NE(GameObject::find("MenuRoot"), nullptr);
}

TEST_F(SceneTest, BackgroundLoadHoldsAtExactlyNinetyPercentUntilActivated)
{
    auto op = world.engine().scenes().load_async("GamePlay");
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->scene_name(), "GamePlay");
    // Must come before the preparation ends, or the scene would switch by itself and the hold
    // could not be seen.
    op->set_allow_scene_activation(false);
    world.frames(20);
    EXPECT_LT(op->progress(), 0.9f) << "the preparation is still held";
    EXPECT_FALSE(op->is_done());

    gate.release();
    // The frames here run much faster than real time, so each pass sleeps to let the loader
    // finish. The cap makes a load that never gets there fail in the checks below, not hang the
    // test.
    for (int i = 0; i < 5000 && op->progress() != 0.9f; ++i) {
        world.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the loader thread's turn
    }
    for (int i = 0; i < 100; ++i) {
        world.frame();
        ASSERT_EQ(op->progress(), 0.9f) << "frame " << i;
        ASSERT_FALSE(op->is_done());
        ASSERT_EQ(world.engine().scenes().active_name(), "Test") << "the old scene stays";
    }

    Probe& watcher = world.spawn<Probe>("Watcher");
    watcher.on_hook = [&](const std::string& hook) {
        if (hook == "update") {
            // Allowed from inside an update, the switch still waits for the end of that frame. The
            // checks after the frame show that it does not take another one.
            op->set_allow_scene_activation(true);
            EXPECT_EQ(world.engine().scenes().active_name(), "Test") << "not inside the frame";
        }
    };
    world.frame();
    EXPECT_EQ(world.engine().scenes().active_name(), "GamePlay");
    EXPECT_TRUE(op->is_done());
    EXPECT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(built_with, "field table") << "the prepared data reaches the build";
}

/// The slider loader's way: poll once per frame, switch activation on when the progress reads
/// exactly 0.9. It writes to the test's variables, as it dies with its scene.
class SliderLoader : public Component {
  public:
    // Both pointers lead to variables of the test and must be set before Load is started, as Load
    // writes through them without a check.
    std::vector<float>* seen = nullptr;
    uint64_t* allowed_in = nullptr;
    Sequence Load()
    {
        co_await next_frame();
        auto op = scenes().load_async("Menu");
        op->set_allow_scene_activation(false);
        while (!op->is_done()) {
            seen->push_back(op->progress());
            // An exact comparison of floats, which works only because the held progress is
            // precisely 0.9f. A value merely close to it would never allow the switch, and the
            // loop would go on for good.
            if (op->progress() == 0.9f) {
                op->set_allow_scene_activation(true);
                *allowed_in = time().frame_count();
            }
            // After the switch is allowed the sequence does not come back from this wait: its
            // component is destroyed with the old scene at the end of the frame. That is why 1.0
            // is never recorded.
            co_await next_frame();
        }
    }
};

TEST_F(SceneTest, TheFrameThatReadsNinetyPercentSwitchesAtItsEnd)
{
    std::vector<float> seen;
    uint64_t allowed_in = 0;
    SliderLoader& loader = world.spawn<SliderLoader>();
    loader.seen = &seen;
    loader.allowed_in = &allowed_in;
    loader.start_sequence(loader.Load());
    // The limit of ten frames ends the loop if the scene never changes; the name check below then
    // fails.
    while (world.engine().scenes().active_name() == "Test" && world.time().frame_count() < 10) {
        world.frame();
    }
    EXPECT_EQ(world.engine().scenes().active_name(), "Menu");
    EXPECT_EQ(world.time().frame_count(), allowed_in)
        << "the scene changed at the end of the frame that allowed it";
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.9f})) << "nothing to prepare: 0.9 next frame";
}

// The gate is opened before the load, so nothing holds the preparation back. How many frames it
// takes depends on the loader thread, so the test checks only the lower limit of two and that the
// old scene stays until the operation is done.
TEST_F(SceneTest, BackgroundLoadWithActivationOnSwitchesWithoutHelp)
{
    gate.release();
    auto op = world.engine().scenes().load_async(2);
    ASSERT_NE(op, nullptr);
    int frames = 0;
    while (!op->is_done() && frames < 5000) {
        world.frame();
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!op->is_done()) {
            EXPECT_EQ(world.engine().scenes().active_name(), "Test");
        }
    }
    EXPECT_TRUE(op->is_done());
    EXPECT_EQ(world.engine().scenes().active_name(), "GamePlay");
    EXPECT_GE(frames, 2) << "never inside the frame that started it";
}

TEST_F(SceneTest, HandlesReadEmptyOnceTheirSceneIsUnloaded)
{
    world.load_now("Menu");
    GameObject* root = GameObject::find("MenuRoot");
    ASSERT_NE(root, nullptr);
    Handle<GameObject> root_h = root;
    Handle<GameObject> deep_h = root->find_child("Panel/Button");
    Handle<Probe> comp_h = root->get<Probe>();
    GameObject& kept = create_object("Kept");
    // Made in Menu, but taken out of it by this call, so it serves as the counterpart: the same
    // load empties the other handles and leaves this one.
    kept.keep_across_loads();
    Handle<GameObject> kept_h = kept;
    ASSERT_TRUE(deep_h);
    ASSERT_TRUE(comp_h);

    world.engine().scenes().load("GamePlay");
    // Needed for a direct load too: the scene's preparation waits at the gate, and the single
    // frame below could not complete the change while it is shut.
    gate.release();
    world.frame();
    EXPECT_EQ(world.engine().scenes().active_name(), "GamePlay");
    EXPECT_FALSE(root_h);
    EXPECT_FALSE(deep_h);
    EXPECT_FALSE(comp_h);
    EXPECT_TRUE(kept_h);
}

// Marking the child moves Fade itself, the root, into the persistent scene. The second load of
// Menu unloads the first one, so the trace shows a full teardown with no line from Fade in it.
TEST_F(SceneTest, ObjectsMarkedToSurviveKeepRunningAcrossLoads)
{
    Probe& fade = world.spawn<Probe>("Fade");
    GameObject& overlay = world.create("Overlay", &fade.go());
    overlay.keep_across_loads(); // a child takes its root along
    world.settle();
    world.frame();
    take_trace();

    world.load_now("Menu");
    world.load_now("Menu");
    EXPECT_EQ(take_trace(), (Lines{"MenuRoot.create", "MenuRoot.enable", "MenuRoot.disable",
                                   "MenuRoot.destroy", "MenuRoot.create", "MenuRoot.enable"}))
        << "the surviving object is not touched by the loads";
    EXPECT_EQ(&fade.go().scene(), &world.engine().scenes().persistent());
    EXPECT_EQ(GameObject::find("Fade"), &fade.go());
    EXPECT_EQ(GameObject::find("Fade/Overlay"), &overlay);
    world.frame();
    // Fade has started long ago and has a physics line, while MenuRoot is in its first frame and
    // has a start instead. In each stage the surviving object comes before those of the loaded
    // scene.
    EXPECT_EQ(take_trace(), (Lines{"Fade.physics", "MenuRoot.start", "Fade.update",
                                   "MenuRoot.update", "Fade.late", "MenuRoot.late"}));

    // A child made under a surviving object survives with it.
    GameObject& late_child = create_object("LateChild", &fade.go());
    EXPECT_EQ(&late_child.scene(), &world.engine().scenes().persistent());
}

// Image is made under Fade before the mark and is taken along with it. Leaving the scene in the
// middle of its build must neither lose nor repeat the create and enable lines, and both probes
// must go on to update.
TEST_F(SceneTest, MarkedToSurviveWhileTheSceneIsBuilt)
{
    world.engine().scenes().add({"Boot", 0, {}, [](Scene& s, const PreparedScene&) {
                                     GameObject& fade = s.create("Fade");
                                     fade.add<Probe>();
                                     s.create("Image", &fade).add<Probe>();
                                     fade.keep_across_loads();
                                     s.create("Splash").add<Probe>();
                                 }});
    world.load_now("Boot");
    EXPECT_EQ(take_trace(), (Lines{"Fade.create", "Fade.enable", "Image.create", "Image.enable",
                                   "Splash.create", "Splash.enable"}))
        << "the surviving objects were made first and start first";
    world.frame();
    const Lines frame = take_trace();
    EXPECT_NE(std::find(frame.begin(), frame.end(), "Fade.update"), frame.end());
    EXPECT_NE(std::find(frame.begin(), frame.end(), "Image.update"), frame.end());
}

TEST_F(SceneTest, MovingUnderAnObjectOfAnotherSceneMovesIntoThatScene)
{
    GameObject& keeper = create_object("Keeper");
    keeper.keep_across_loads();
    GameObject& item = create_object("Item");
    world.create("Part", &item);
    // Changing the parent also changes the scene, for Item and for Part below it. Item is never
    // marked to survive itself; it outlives the load only because it now belongs to Keeper's
    // scene.
    item.set_parent(&keeper);
    EXPECT_EQ(&item.scene(), &keeper.scene());
    EXPECT_EQ(&item.child(0)->scene(), &keeper.scene());
    Handle<GameObject> item_h = item;
    world.load_now("Menu");
    EXPECT_TRUE(item_h) << "it lives with its new parent";
    EXPECT_EQ(keeper.child(0), &item);
}

// Finding objects by name or path in the loaded scenes.
struct FindCase {
    const char* query;
    const char* found; // the name of the object found, or nullptr
};

// A query without a slash is a name and matches at any depth; one with a slash must spell the path
// from a root. The objects that Menu does not build are made by the test below.
const FindCase kFinds[] = {
    {"MenuRoot", "MenuRoot"},
    {"Panel", "Panel"},                  // any depth
    {"MenuRoot/Panel/Button", "Button"}, // a path from a root
    {"Panel/Button", nullptr},           // a path starts at a root
    {"MenuRoot/Nope", nullptr},
    {"Hidden", nullptr}, // inactive objects are not found
    {"MenuRoot/Panel/Hidden", nullptr},
    {"Persistent", "Persistent"}, // the surviving objects are searched too
    {"Persistent/Inner", "Inner"},
    {"Gone", nullptr}, // destroyed this frame
    {"", nullptr},
};

TEST_F(SceneTest, FindByNameOrPath)
{
    world.load_now("Menu");
    GameObject* panel = world.scene().find("Panel");
    ASSERT_NE(panel, nullptr);
    create_object("Hidden", panel).set_active(false);
    GameObject& persistent = create_object("Persistent");
    create_object("Inner", &persistent);
    persistent.keep_across_loads();
    // No frame runs after this, so the object is still there, waiting for its end. It must be
    // hidden from the search from the destroy call on.
    create_object("Gone").destroy();
    for (const FindCase& c : kFinds) {
        SCOPED_TRACE(c.query);
        GameObject* o = GameObject::find(c.query);
        if (c.found) {
            // Stops the test on a missing object, as the next line reads its name.
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->name(), c.found);
        } else {
            EXPECT_EQ(o, nullptr);
        }
    }
    // This search also takes inactive objects, by path as well as by name, where the one used in
    // the loop refused both queries.
    EXPECT_NE(world.scene().find_any("MenuRoot/Panel/Hidden"), nullptr);
    EXPECT_NE(world.scene().find_any("Hidden"), nullptr);
}

// Names are not unique: of several matches the one made first wins, whatever the order in which
// they got the name. An inactive match is passed over for the next active one, and with second
// destroyed only the search that includes inactive objects finds anything.
TEST_F(SceneTest, FindFollowsRenamesAndTakesTheFirstMade)
{
    GameObject& first = create_object("Twin");
    GameObject& second = create_object("Twin");
    EXPECT_EQ(GameObject::find("Twin"), &first);
    first.set_name("Single");
    EXPECT_EQ(GameObject::find("Twin"), &second);
    EXPECT_EQ(GameObject::find("Single"), &first);
    first.set_name("Twin"); // back in its place: made first, found first
    EXPECT_EQ(GameObject::find("Twin"), &first);
    first.set_active(false);
    EXPECT_EQ(GameObject::find("Twin"), &second);
    second.destroy();
    world.frame();
    EXPECT_EQ(GameObject::find("Twin"), nullptr);
    EXPECT_EQ(world.scene().find_any("Twin"), &first);
}

// Many objects of one name leave in the order they were made (a field's plants at unload),
// others come back to a name between: the index still finds the first made that is left.
TEST_F(SceneTest, FindKeepsCreationOrderWhileManyOfANameLeave)
{
    std::vector<GameObject*> plants;
    for (int i = 0; i < 10; ++i) {
        plants.push_back(&create_object("Plant"));
    }
    // Each pass removes the current first match, so the next plant must take its place: after
    // plant 0 goes, plant 1 is found, and so on up to plant 6.
    for (int i = 0; i < 6; ++i) {
        plants[static_cast<size_t>(i)]->destroy();
        world.frame();
        EXPECT_EQ(GameObject::find("Plant"), plants[static_cast<size_t>(i) + 1]);
    }
    plants[7]->set_name("Cut");
    plants[6]->destroy();
    world.frame();
    // Plants 0 to 6 are gone and 7 has another name, so 8 is the first left. When 7 gets its name
    // back it must go in ahead of 8, not at the end.
    EXPECT_EQ(GameObject::find("Plant"), plants[8]);
    plants[7]->set_name("Plant"); // back in its place, before the ones made after it
    EXPECT_EQ(GameObject::find("Plant"), plants[7]);
    for (size_t i = 7; i < 10; ++i) {
        plants[i]->destroy();
    }
    world.frame();
    EXPECT_EQ(world.scene().find_any("Plant"), nullptr);
    // After the last plant has left, the name must still take new objects: an emptied entry may
    // not block it or return an old pointer.
    GameObject& again = create_object("Plant");
    EXPECT_EQ(world.scene().find_any("Plant"), &again);
}

// A watched object that goes while on the moved list leaves it, and the others stay on it.
TEST_F(SceneTest, AWatchedObjectThatGoesLeavesTheMovedList)
{
    // The list is reached through static functions and not through a world, so anything left on it
    // by earlier work is taken off before counting.
    GameObject::take_moved_watched();
    std::vector<GameObject*> watched;
    for (int i = 0; i < 4; ++i) {
        GameObject& o = create_object("Watched" + std::to_string(i));
        o.watch_transform(true);
        // The added one gives even the first object a position away from the origin, because
        // writing a position an object already has is no move and would not list it.
        o.set_position({static_cast<float>(i) + 1.0f, 0.0f, 0.0f});
        watched.push_back(&o);
    }
    ASSERT_EQ(GameObject::moved_watched().size(), 4u);
    watched[1]->destroy();
    world.frame();
    const std::vector<GameObject*>& moved = GameObject::moved_watched();
    // The destroyed object's pointer is only compared, never followed. For the others the count
    // must be exactly one, so that taking an entry out of the middle neither drops nor doubles a
    // neighbour.
    EXPECT_EQ(std::count(moved.begin(), moved.end(), watched[1]), 0);
    for (size_t i : {0u, 2u, 3u}) {
        EXPECT_EQ(std::count(moved.begin(), moved.end(), watched[i]), 1) << i;
    }
    watched[3]->set_position({9.0f, 0.0f, 0.0f}); // already on it: listed once
    watched[0]->destroy();
    world.frame();
    // Three were left; moving the last again adds none and destroying the first removes one, which
    // makes two. A double entry for the moved object would give three.
    EXPECT_EQ(GameObject::moved_watched().size(), 2u);
    GameObject::take_moved_watched();
    EXPECT_TRUE(GameObject::moved_watched().empty());
}

// The list keeps the order in which the objects were made and leaves out the inactive one. Tags
// are compared with regard to case, and an object given no tag matches the empty one.
TEST_F(SceneTest, FindWithTagListsActiveObjectsOnly)
{
    GameObject& a = create_object("A");
    GameObject& b = create_object("B");
    GameObject& c = create_object("C");
    a.set_tag("Water");
    b.set_tag("Water");
    c.set_tag("Water");
    c.set_active(false);
    EXPECT_EQ(GameObject::find_with_tag("Water"), (std::vector<GameObject*>{&a, &b}));
    EXPECT_TRUE(a.compare_tag("Water"));
    EXPECT_FALSE(a.compare_tag("water"));
    EXPECT_TRUE(create_object("D").compare_tag(""));
}

} // namespace
} // namespace hm::test
