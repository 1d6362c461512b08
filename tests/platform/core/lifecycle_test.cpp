// The frame order and the component lifecycle, checked against a record of every hook.

#include <gtest/gtest.h>

#include "support/test_world.hpp"
#include "trace.hpp"

namespace hm::test {
namespace {

using Lines = std::vector<std::string>;

// Adds to Probe a sequence that loops and a method to be invoked, each leaving its own mark, so
// the order test can see where in the frame the two kinds of deferred work run.
class SeqProbe : public Probe {
  public:
    // The wait comes before the mark, so starting the sequence records nothing. Each resume then
    // records one line and waits again; the loop has no end of its own and stops only when
    // something outside stops it.
    Sequence Steps()
    {
        for (;;) {
            co_await next_frame();
            mark("sequence");
        }
    }
    void Ping() { mark("invoke"); }
};

class LifecycleTest : public ::testing::Test {
  protected:
    // The trace outlives a single world, so it is emptied on both sides of a test. The world is a
    // member: it is built before SetUp and ends after TearDown, so lines recorded by its end are
    // dropped by the next test's SetUp.
    void SetUp() override { take_trace(); }
    void TearDown() override { take_trace(); }
    TestWorld world;
};

// A and C have run a frame and are past their start, while B is added between frames. One traced
// frame therefore shows a fresh component beside running ones, a destroyed object and a scene
// change.
TEST_F(LifecycleTest, OneFrameRunsInTheDocumentedOrder)
{
    world.engine().add_system(std::make_unique<ProbeSystem>());
    world.engine().scenes().add({"Other", 1, {}, [](Scene&, const PreparedScene&) {}});
    auto& a = world.spawn<SeqProbe>("A");
    auto& c = world.spawn<Probe>("C");
    world.frame();
    // Both are asked for after the warm-up frame, so they come due in the traced one: after every
    // update and before the late updates, the sequence ahead of the invoke.
    a.start_sequence(a.Steps());
    a.invoke(&SeqProbe::Ping, 0.0f);
    world.create("B").add<Probe>(); // made between frames: starts at the next frame
    // The destroy and the load both wait for the end of the frame, but not as one step. C is gone
    // before the unloading of Test is announced, and A and B go after it.
    c.go().destroy();
    world.engine().scenes().load("Other");
    take_trace();

    world.frame();
    EXPECT_EQ(take_trace(), (Lines{
                                "sys.begin_frame", "B.create",
                                "B.enable",        "A.physics",
                                "C.physics", // destroyed, but there until the end of the frame
                                "sys.physics",     "B.start",
                                "A.update",        "C.update",
                                "B.update",        "A.sequence",
                                "A.invoke",        "A.late",
                                "C.late",          "B.late",
                                "sys.render",      "C.disable",
                                "C.destroy",       "sys.unloading Test",
                                "A.disable",       "A.destroy",
                                "B.disable",       "B.destroy",
                                "sys.built Other", "sys.end_frame",
                            }));
}

// The ways an object that starts inactive becomes active. Its components are created in the
// middle of the call that activates it, and start in the next frame before their first update.
struct Activation {
    const char* name;
    // The object must come back inactive in the hierarchy, through its own flag or an ancestor's,
    // or the probe added next would be created too early and the first empty-trace check would
    // fail.
    GameObject& (*make)(TestWorld&); // returns the object holding the probe "X"
    void (*activate)(TestWorld&, GameObject& x);
};

// Only the first case touches X's own flag. In the others X is switched on itself and held back
// from above, by one level, by two, or until it leaves its inactive parent for a new root.
const Activation kActivations[] = {
    {"its own flag",
     [](TestWorld& w) -> GameObject& {
         GameObject& x = w.create("X");
         x.set_active(false);
         return x;
     },
     [](TestWorld&, GameObject& x) { x.set_active(true); }},
    {"its parent's flag",
     [](TestWorld& w) -> GameObject& {
         GameObject& p = w.create("P");
         p.set_active(false);
         return w.create("X", &p);
     },
     [](TestWorld&, GameObject& x) { x.parent()->set_active(true); }},
    {"a grandparent's flag",
     [](TestWorld& w) -> GameObject& {
         GameObject& g = w.create("G");
         g.set_active(false);
         return w.create("X", &w.create("P", &g));
     },
     [](TestWorld&, GameObject& x) { x.parent()->parent()->set_active(true); }},
    {"moving under an active parent",
     [](TestWorld& w) -> GameObject& {
         GameObject& p = w.create("P");
         p.set_active(false);
         return w.create("X", &p);
     },
     [](TestWorld& w, GameObject& x) { x.set_parent(&w.create("Root")); }},
};

// The activating call itself runs create and enable, with no frame needed. Start is left to the
// next frame, and the three idle frames before show that time alone creates nothing.
TEST_F(LifecycleTest, CreationWaitsUntilTheObjectIsFirstActive)
{
    for (const Activation& c : kActivations) {
        SCOPED_TRACE(c.name);
        take_trace(); // the last case's world has just ended
        TestWorld w;
        GameObject& x = c.make(w);
        Probe& probe = x.add<Probe>();
        w.settle();
        w.frames(3);
        EXPECT_EQ(take_trace(), Lines{});
        EXPECT_FALSE(probe.created());

        c.activate(w, x);
        EXPECT_EQ(take_trace(), (Lines{"X.create", "X.enable"})) << "inside the activating call";
        w.frame();
        // Start comes after the physics step, so the first frame has no physics line. From the
        // second frame on it is the other way round: physics runs and start does not.
        EXPECT_EQ(take_trace(), (Lines{"X.start", "X.update", "X.late"}));
        w.frame();
        EXPECT_EQ(take_trace(), (Lines{"X.physics", "X.update", "X.late"}));
    }
}

// Creation depends on the object being active, start on the component being enabled as well. The
// two can therefore lie several frames apart, here three.
TEST_F(LifecycleTest, StartRunsOnceAndOnlyAfterTheComponentIsEnabled)
{
    GameObject& x = world.create("X");
    Probe& probe = x.add<Probe>();
    probe.set_enabled(false);
    world.settle();
    EXPECT_EQ(take_trace(), Lines{"X.create"}) << "a disabled component is still created";
    world.frames(3);
    EXPECT_EQ(take_trace(), Lines{});

    probe.set_enabled(true);
    EXPECT_EQ(take_trace(), Lines{"X.enable"});
    world.frame();
    EXPECT_EQ(take_trace(), (Lines{"X.start", "X.update", "X.late"}));

    probe.set_enabled(false);
    // Toggling the object while its component is disabled must add no lines: the only one read
    // below is the disable from the call before.
    x.set_active(false);
    x.set_active(true);
    EXPECT_EQ(take_trace(), Lines{"X.disable"}) << "a disabled component stays off";
    probe.set_enabled(true);
    world.frame();
    // Physics is back in the very frame after enabling, unlike after a first enable, because this
    // component has already started.
    EXPECT_EQ(take_trace(), (Lines{"X.enable", "X.physics", "X.update", "X.late"}))
        << "no second start";
}

// The component was enabled once, but no frame ran before it was disabled, so its start is still
// owed. It must be neither spent nor lost in the two idle frames, and comes with the first frame
// that finds the component enabled.
TEST_F(LifecycleTest, StartWaitsWhileTheComponentIsSwitchedOffAgainBeforeItsFirstFrame)
{
    Probe& probe = world.spawn<Probe>("X");
    probe.set_enabled(false);
    take_trace();
    world.frames(2);
    EXPECT_EQ(take_trace(), Lines{});
    probe.set_enabled(true);
    world.frame();
    EXPECT_EQ(take_trace(), (Lines{"X.enable", "X.start", "X.update", "X.late"}));
}

// B is created but disabled and C is not yet created, so one hook covers both ways of joining in
// the middle of the updates.
TEST_F(LifecycleTest, EnablingInsideAnotherComponentsHook)
{
    Probe& a = world.spawn<Probe>("A");
    GameObject& b_obj = world.create("B");
    Probe& b = b_obj.add<Probe>();
    b.set_enabled(false);
    GameObject& c_obj = world.create("C");
    c_obj.add<Probe>();
    c_obj.set_active(false);
    world.settle();
    world.frame();
    take_trace();

    a.on_hook = [&](const std::string& hook) {
        // The check on B makes the hook act once: from the second frame on B is enabled, and the
        // trace shows plain updates.
        if (hook == "update" && !b.enabled()) {
            b.set_enabled(true);
            c_obj.set_active(true);
        }
    };
    world.frame();
    EXPECT_EQ(take_trace(),
              (Lines{"A.physics", "A.update", "B.enable", "C.create", "C.enable", "A.late"}))
        << "enabled during the updates: no update or late update in that frame";
    world.frame();
    // Neither B nor C has started when this frame's physics runs, so only A has a physics line.
    // Both starts then come ahead of all updates, even that of A, which was made first.
    EXPECT_EQ(take_trace(), (Lines{"A.physics", "B.start", "C.start", "A.update", "B.update",
                                   "C.update", "A.late", "B.late", "C.late"}));
}

// Before has had its update when A's hook toggles it and must not get a second; After has not had
// its own and must not lose it. Both have already started, which sets them apart from a component
// enabled for the first time, which waits a frame.
TEST_F(LifecycleTest, SwitchedOffAndOnDuringTheUpdatesStillUpdatesOnce)
{
    Probe& before = world.spawn<Probe>("Before");
    Probe& a = world.spawn<Probe>("A");
    Probe& after = world.spawn<Probe>("After");
    world.frame();
    a.on_hook = [&](const std::string& hook) {
        if (hook == "update") {
            for (Probe* p : {&before, &after}) {
                p->set_enabled(false);
                p->set_enabled(true);
            }
        }
    };
    take_trace();
    world.frame();
    const Lines t = take_trace();
    // Lines are counted, not compared as a whole, because the toggling also records disable and
    // enable lines that do not matter here.
    EXPECT_EQ(std::count(t.begin(), t.end(), "Before.update"), 1);
    EXPECT_EQ(std::count(t.begin(), t.end(), "After.update"), 1);
    EXPECT_EQ(std::count(t.begin(), t.end(), "Before.late"), 1);
    EXPECT_EQ(std::count(t.begin(), t.end(), "After.late"), 1);
}

// N is created and enabled between A's update and Z's, not at the end of the stage. It has no
// start, update or late line in this frame, since the starts were already done when it was made.
TEST_F(LifecycleTest, ObjectsMadeInAHookStartRightAfterThatHook)
{
    Probe& a = world.spawn<Probe>("A");
    world.spawn<Probe>("Z");
    world.frame();
    take_trace();
    bool made = false;
    a.on_hook = [&](const std::string& hook) {
        // Without the flag the hook would make another N in each later frame.
        if (hook == "update" && !made) {
            made = true;
            GameObject& n = create_object("N");
            n.add<Probe>();
            EXPECT_EQ(trace().back(), "A.update") << "nothing runs inside the hook itself";
        }
    };
    world.frame();
    EXPECT_EQ(take_trace(), (Lines{"A.physics", "Z.physics", "A.update", "N.create", "N.enable",
                                   "Z.update", "A.late", "Z.late"}));
}

// Once an object is settled and active, adding a component runs create and enable inside the add
// call. An inactive object gives nothing even though it is settled, so it is the active state that
// decides.
TEST_F(LifecycleTest, ComponentAddedToALiveObjectStartsAtOnce)
{
    Probe& a = world.spawn<Probe>("A");
    take_trace();
    a.go().add<Probe>();
    EXPECT_EQ(take_trace(), (Lines{"A.create", "A.enable"}));
    GameObject& inactive = world.create("I");
    inactive.set_active(false);
    world.settle();
    inactive.add<Probe>();
    EXPECT_EQ(take_trace(), Lines{}) << "an inactive object's new component waits";
}

// The whole subtree goes together: every disable comes first, parent before child, and only then
// the destroys. A component's destroy hook can thus count on the others in the subtree being
// disabled already.
TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrame)
{
    Probe& x = world.spawn<Probe>("X");
    world.create("Child", &x.go()).add<Probe>();
    world.settle();
    world.frame();
    Handle<GameObject> obj = x.go().handle();
    Handle<GameObject> child = x.go().child(0)->handle();
    Handle<Probe> comp = &x;
    x.on_hook = [&](const std::string& hook) {
        if (hook == "update") {
            x.go().destroy();
            x.go().destroy(); // twice is once
            EXPECT_TRUE(obj) << "still there for the rest of the frame";
        }
    };
    take_trace();
    world.frame();
    EXPECT_EQ(take_trace(),
              (Lines{"X.physics", "Child.physics", "X.update", "Child.update", "X.late",
                     "Child.late", "X.disable", "Child.disable", "X.destroy", "Child.destroy"}));
    EXPECT_FALSE(obj);
    EXPECT_FALSE(child);
    EXPECT_FALSE(comp);
    EXPECT_EQ(world.scene().objects().size(), 0u);
    world.frame();
    EXPECT_EQ(take_trace(), Lines{});
}

// Both probes sit on one object and record under its name, so the paired lines cannot tell them
// apart. The handle shows which one left, and the single disable and destroy show that the other
// was not touched.
TEST_F(LifecycleTest, DestroyingOneComponentLeavesTheObject)
{
    Probe& keep = world.spawn<Probe>("X");
    Probe& gone = keep.go().add<Probe>();
    Handle<Probe> gone_handle = &gone;
    world.frame();
    take_trace();
    destroy(gone);
    world.frame();
    EXPECT_EQ(take_trace(), (Lines{"X.physics", "X.physics", "X.update", "X.update", "X.late",
                                   "X.late", "X.disable", "X.destroy"}));
    EXPECT_FALSE(gone_handle);
    EXPECT_EQ(keep.go().components().size(), 1u);
    world.frame();
    EXPECT_EQ(take_trace(), (Lines{"X.physics", "X.update", "X.late"}));
}

/// Asks for more work from the hooks of its own end.
class LastWish : public Component {
  public:
    // Points at a variable of the test, so the count can still be read after the component is
    // gone.
    int* ran = nullptr;
    void Late() { ++*ran; }
    Sequence Later()
    {
        co_await next_frame();
        ++*ran;
    }

  protected:
    void on_disable() override { wish(); }
    void on_destroy() override { wish(); }

  private:
    // Asks for all three kinds of later work: a single call, a repeating one and a sequence. Both
    // end hooks come here, so a request made after the disable has been dealt with is covered too.
    void wish()
    {
        invoke(&LastWish::Late, 0.0f);
        invoke_repeating(&LastWish::Late, 0.0f, 0.02f);
        start_sequence(Later());
    }
};

struct Ending {
    const char* name;
    void (*end)(TestWorld& w, LastWish& c);
};

// Each entry ends the component by another route. The last one loads the scene that is already
// active, which unloads it first and takes the object along.
const Ending kEndings[] = {
    {"object destroyed", [](TestWorld&, LastWish& c) { c.go().destroy(); }},
    {"parent destroyed", [](TestWorld&, LastWish& c) { c.go().parent()->destroy(); }},
    {"component destroyed", [](TestWorld&, LastWish& c) { destroy(c); }},
    {"scene unloaded", [](TestWorld& w, LastWish&) { w.engine().scenes().load("Test"); }},
};

TEST_F(LifecycleTest, TimedCallsAndSequencesAskedForWhileDyingNeverRun)
{
    for (const Ending& e : kEndings) {
        SCOPED_TRACE(e.name);
        TestWorld w;
        int ran = 0;
        GameObject& parent = w.create("Parent");
        LastWish& c = w.create("Wisher", &parent).add<LastWish>();
        c.ran = &ran;
        w.settle();
        w.frame();
        e.end(w, c);
        w.frames(5); // under AddressSanitizer a call into the dead component would show here
        EXPECT_EQ(ran, 0);
        // A sequence left suspended would not raise the count, so the engine is also asked whether
        // it still holds one.
        EXPECT_EQ(w.engine().running_sequences(), 0u);
    }
}

/// Leaves something behind when it is destroyed.
class Spawner : public Component {
  protected:
    // The new object is made while its scene is being torn down, after the scene's own objects
    // have begun to go.
    void on_destroy() override { create_object("Leftover").add<Probe>(); }
};

TEST_F(LifecycleTest, ObjectsMadeWhileASceneUnloadsGoWithIt)
{
    world.spawn<Spawner>();
    world.frame();
    take_trace();
    world.load_now("Test");
    // Leftover goes through create, enable, disable and destroy inside the one load, without a
    // start or update. Spawner is no probe and leaves no lines.
    EXPECT_EQ(take_trace(), (Lines{"Leftover.create", "Leftover.enable", "Leftover.disable",
                                   "Leftover.destroy"}));
    EXPECT_EQ(GameObject::find("Leftover"), nullptr);
    world.frames(2);
    EXPECT_EQ(take_trace(), Lines{});
}

// The probe records its line before it calls the hook, so A.update is in the trace despite the
// throw. A.late follows in the same frame: an exception does not switch the component off.
TEST_F(LifecycleTest, AHookThatThrowsIsLoggedAndTheFrameGoesOn)
{
    Probe& a = world.spawn<Probe>("A");
    world.spawn<Probe>("B");
    world.frame();
    a.on_hook = [](const std::string& hook) {
        if (hook == "update") {
            throw std::runtime_error("boom");
        }
    };
    take_trace();
    world.frame();
    EXPECT_EQ(take_trace(),
              (Lines{"A.physics", "B.physics", "A.update", "B.update", "A.late", "B.late"}));
    EXPECT_TRUE(world.log().contains("Error in A: boom"));
}

} // namespace
} // namespace hm::test
