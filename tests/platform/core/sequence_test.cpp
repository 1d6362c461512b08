// Sequences and timed calls: what stops them, what holds them, and when their waits end.

#include <gtest/gtest.h>

#include <cmath>

#include "support/test_world.hpp"
#include "trace.hpp"

namespace hm::test {
namespace {

using Lines = std::vector<std::string>;

// Runs coroutine sequences and delayed calls on small components and checks the exact frame in
// which each one stops or ends. A test builds a TestWorld, starts a sequence on a component,
// advances a known number of frames and compares the counters or lines the component wrote.
// Starting runs the body at once up to its first wait, so whatever that part reads must be set
// before start_sequence. Two tables, one of interruptions and one of wait lengths, get a fresh
// world for each row.
class Stepper : public Component {
  public:
    int* steps = nullptr; // outlives the component, so a destroyed stepper can still be checked
    int* calls = nullptr;

    // Counts before it waits, so the start gives step 1 and five frames bring the total to 6. It
    // never returns; only a stop from outside ends it.
    Sequence Count()
    {
        for (;;) {
            ++*steps;
            co_await next_frame();
        }
    }
    void Hit() { ++*calls; }
};

// What happens to a running sequence and to pending timed calls when the owner is switched off.
struct Interruption {
    const char* name;
    void (*act)(Stepper& s);
    int steps_after; // steps counted 50 frames later (6 before)
    bool timed_call_goes_on;
};

// Each action runs between frames, at 6 steps. Disabling lets the next 50 frames count, 6 + 50 =
// 56. Deactivation stops the sequence before its next step, which leaves 6.
const Interruption kInterruptions[] = {
    {"component disabled", [](Stepper& s) { s.set_enabled(false); }, 56, true},
    {"object deactivated", [](Stepper& s) { s.go().set_active(false); }, 6, true},
    {"parent deactivated", [](Stepper& s) { s.go().parent()->set_active(false); }, 6, true},
    // Destruction comes at the end of the frame: one more step in that frame.
    {"object destroyed", [](Stepper& s) { s.go().destroy(); }, 7, false},
    {"component destroyed", [](Stepper& s) { destroy(s); }, 7, false},
    {"parent destroyed", [](Stepper& s) { s.go().parent()->destroy(); }, 7, false},
};

TEST(SequenceTest, StoppedByDeactivationOrDestructionButNotByDisabling)
{
    for (const Interruption& c : kInterruptions) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        int steps = 0;
        int calls = 0;
        GameObject& parent = w.create("Parent");
        Stepper& s = w.create("S", &parent).add<Stepper>();
        w.settle();
        s.steps = &steps;
        s.calls = &calls;
        s.start_sequence(s.Count());
        EXPECT_EQ(steps, 1) << "the first step runs at once";
        // Due after 0.5 / 0.02 = 25 frames, 5 before the action and 20 after it, so the call is
        // still pending when the owner is interrupted.
        s.invoke(&Stepper::Hit, 0.5f);
        w.frames(5);
        ASSERT_EQ(steps, 6);

        c.act(s);
        w.frames(50);
        EXPECT_EQ(steps, c.steps_after);
        EXPECT_EQ(calls, c.timed_call_goes_on ? 1 : 0) << "timed calls end only with the component";
        const bool goes_on = c.steps_after == 56;
        // Lets through just the two deactivation rows. After a destruction s refers to an object
        // that is gone, so those rows are judged by the local counters alone.
        if (!goes_on && c.timed_call_goes_on) {
            // Stopped, not paused: activating again does not bring it back.
            s.go().set_active(true);
            parent.set_active(true);
            w.frames(3);
            EXPECT_EQ(steps, 6);
        }
        EXPECT_EQ(w.engine().running_sequences(), goes_on ? 1u : 0u);
    }
}

class SelfStopper : public Component {
  public:
    Lines done;
    // Outer is itself waiting on Inner when Inner switches the object off. The stop takes the
    // whole chain, so Outer does not resume either.
    Sequence Outer()
    {
        done.push_back("outer begins");
        co_await next_frame();
        co_await Inner();
        done.push_back("outer after inner");
        co_await next_frame();
        done.push_back("outer never");
    }
    Sequence Inner()
    {
        done.push_back("inner before");
        go().set_active(false);
        done.push_back("inner after"); // the running step completes
        co_await next_frame();
        done.push_back("inner never");
    }
    Sequence StopsInFirstStep()
    {
        go().set_active(false);
        done.push_back("first step completes");
        co_await next_frame();
        done.push_back("never");
    }
};

TEST(SequenceTest, TheRunningStepCompletesWhenItDeactivatesItsOwner)
{
    TestWorld w;
    SelfStopper& s = w.spawn<SelfStopper>();
    s.start_sequence(s.Outer());
    w.frames(5);
    EXPECT_EQ(s.done, (Lines{"outer begins", "inner before", "inner after"}));
    EXPECT_EQ(w.engine().running_sequences(), 0u);

    SelfStopper& t = w.spawn<SelfStopper>();
    t.start_sequence(t.StopsInFirstStep());
    // Active again before a frame has passed: a sequence merely skipped while its owner is
    // inactive would go on and write "never".
    t.go().set_active(true);
    w.frames(3);
    EXPECT_EQ(t.done, Lines{"first step completes"});
}

class Nested : public Component {
  public:
    Lines done;
    Sequence Parent()
    {
        done.push_back("parent " + std::to_string(time().frame_count()));
        co_await Child(2);
        done.push_back("parent again " + std::to_string(time().frame_count()));
        co_await Child(0); // a child that never waits runs inside the parent's step
        done.push_back("parent end " + std::to_string(time().frame_count()));
    }
    // Each turn waits first and then writes, so Child(2) begun in frame 1 writes in frames 2 and
    // 3.
    Sequence Child(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            co_await next_frame();
            done.push_back("child " + std::to_string(time().frame_count()));
        }
    }
};

TEST(SequenceTest, AwaitingASequenceRunsItToItsEndInsideTheCaller)
{
    TestWorld w;
    Nested& n = w.spawn<Nested>();
    w.frame(); // frame 1
    n.start_sequence(n.Parent());
    w.frames(4);
    // The child's last line and the parent's next one share frame 3, because returning from a
    // child costs no extra frame. Frames 4 and 5 add nothing.
    EXPECT_EQ(n.done, (Lines{"parent 1", "child 2", "child 3", "parent again 3", "parent end 3"}));
}

TEST(SequenceTest, StartingOnAnInactiveObjectIsRefused)
{
    TestWorld w;
    int steps = 0;
    Stepper& s = w.spawn<Stepper>("Off");
    s.steps = &steps;
    s.go().set_active(false);
    s.start_sequence(s.Count());
    // Count() is called before start_sequence can refuse, so 0 also shows that making a Sequence
    // runs none of its body.
    EXPECT_EQ(steps, 0);
    EXPECT_TRUE(w.log().contains("Sequence not started: 'Off' is inactive"));
}

class Failing : public Component {
  public:
    int after = 0;
    Sequence Throws()
    {
        co_await next_frame();
        throw std::runtime_error("bad step");
    }
    // Waits before it counts, so the start adds nothing and three frames give 3, not 4.
    Sequence Counts()
    {
        for (;;) {
            co_await next_frame();
            ++after;
        }
    }
};

TEST(SequenceTest, AThrowingSequenceEndsAndOthersGoOn)
{
    TestWorld w;
    Failing& f = w.spawn<Failing>();
    f.start_sequence(f.Throws());
    f.start_sequence(f.Counts());
    w.frames(3);
    EXPECT_EQ(f.after, 3);
    EXPECT_EQ(w.engine().running_sequences(), 1u);
    EXPECT_TRUE(w.log().contains("Error in a sequence: bad step"));
}

/// Records the frame in which each kind of wait ends.
class Waiter : public Component {
  public:
    float seconds = 1.0f;
    // 0 means not ended. The tests start their waits before the first frame and the earliest end
    // is frame 1, so 0 cannot be a real result.
    uint64_t scaled_done = 0;
    uint64_t unscaled_done = 0;
    uint64_t invoked = 0;
    int repeats = 0;
    int frames_seen = 0;
    Sequence Scaled()
    {
        co_await wait_seconds(seconds);
        scaled_done = time().frame_count();
    }
    Sequence Unscaled()
    {
        co_await wait_seconds_unscaled(seconds);
        unscaled_done = time().frame_count();
    }
    Sequence Frames()
    {
        for (;;) {
            co_await next_frame();
            ++frames_seen;
        }
    }
    void Called() { invoked = time().frame_count(); }
    void Repeat() { ++repeats; }
};

TEST(SequenceTest, ScaledWaitsAndTimedCallsHoldAtTimeScaleZeroWhileFrameWaitsGoOn)
{
    TestWorld w; // 0.02 s frames
    Waiter& s = w.spawn<Waiter>();
    w.time().set_time_scale(0.0f);
    s.start_sequence(s.Scaled());
    s.start_sequence(s.Unscaled());
    s.start_sequence(s.Frames());
    s.invoke(&Waiter::Called, 0.5f);
    s.invoke_repeating(&Waiter::Repeat, 0.1f, 0.1f);

    w.frames(100); // 2 s of real time, none of game time
    EXPECT_EQ(s.scaled_done, 0u);
    EXPECT_EQ(s.invoked, 0u);
    EXPECT_EQ(s.repeats, 0);
    EXPECT_EQ(s.frames_seen, 100);
    EXPECT_EQ(s.unscaled_done, 50u) << "unscaled waits ignore the scale";
    EXPECT_EQ(w.time().time(), 0.0);
    // 0.02f widened to double is slightly under 0.02, so the expected sum is built from the same
    // float. A plain 2.0 would miss by more than this check allows.
    EXPECT_DOUBLE_EQ(w.time().unscaled_time(), 100 * double(0.02f));

    w.time().set_time_scale(1.0f);
    // Adds 1.2 s of game time after frame 100. The 0.5 s call takes 25 frames, the 1 s wait takes
    // 50, and the twelfth repeat falls due in the very last frame.
    w.frames(60);
    EXPECT_EQ(s.invoked, 125u) << "0.5 s of game time after the scale came back";
    EXPECT_EQ(s.scaled_done, 150u);
    EXPECT_EQ(s.repeats, 12) << "at 0.1, 0.2 ... 1.2 s of game time";
}

TEST(SequenceTest, HalfTimeScaleDoublesTheWait)
{
    TestWorld w;
    Waiter& s = w.spawn<Waiter>();
    w.time().set_time_scale(0.5f);
    s.start_sequence(s.Scaled());
    // Each frame adds 0.02 * 0.5 = 0.01 s of game time, so 1 s takes 100 frames. The spare 50 let
    // a late end show its frame number instead of 0.
    w.frames(150);
    EXPECT_EQ(s.scaled_done, 100u);
}

// A wait ends in the first frame whose game time reaches its end, and never in the frame that
// started it.
struct WaitCase {
    float frame_time;
    float seconds;
    uint64_t frames;
};

// With 0.1 s frames the clock reads 0.1, 0.2, 0.3, and 0.3 is the first to reach 0.25. In the
// first row a bare comparison with 1 would end at frame 51, so the wait must allow for rounding.
const WaitCase kWaits[] = {
    {0.02f, 1.0f, 50},        // 50 sums of 0.02f fall a hair short of 1: still frame 50
    {1.0f / 60.0f, 0.5f, 30}, //
    {0.1f, 0.25f, 3},         // ends inside a frame: that frame
    {0.02f, 0.0f, 1},         // a zero wait still waits one frame
    {0.02f, -1.0f, 1},        //
    {0.5f, 0.01f, 1},         //
};

TEST(SequenceTest, AWaitEndsInTheFirstFrameThatReachesIt)
{
    for (const WaitCase& c : kWaits) {
        SCOPED_TRACE(::testing::Message() << c.seconds << " s at " << c.frame_time << " s frames");
        TestWorld w(c.frame_time);
        Waiter& s = w.spawn<Waiter>();
        s.seconds = c.seconds;
        s.start_sequence(s.Scaled());
        s.invoke(&Waiter::Called, c.seconds);
        w.frames(static_cast<int>(c.frames) + 5);
        EXPECT_EQ(s.scaled_done, c.frames);
        EXPECT_EQ(s.invoked, c.frames) << "a timed call ends the same way";
    }
}

TEST(SequenceTest, WaitUntilChecksOncePerFrame)
{
    struct Until : Component {
        bool flag = false;
        int checks = 0;
        uint64_t done = 0;
        Sequence Run()
        {
            co_await wait_until([this] {
                ++checks;
                return flag;
            });
            done = time().frame_count();
        }
    };
    TestWorld w;
    Until& u = w.spawn<Until>();
    u.start_sequence(u.Run());
    w.frames(3);
    u.flag = true;
    // The start and frames 1 to 3 made four checks. This frame makes the fifth, finds the flag set
    // and runs on to record itself as frame 4.
    w.frame();
    EXPECT_EQ(u.done, 4u);
    EXPECT_EQ(u.checks, 5) << "once when started, then once per frame";
}

TEST(SequenceTest, TimedCallsMadeInsideATimedCallWaitTheirOwnDelay)
{
    struct Chain : Component {
        std::vector<uint64_t> at;
        void Tick()
        {
            at.push_back(time().frame_count());
            // Ends the chain after three calls. If a zero delay were served within the same frame,
            // the record would read 1, 1, 1.
            if (at.size() < 3) {
                invoke(&Chain::Tick, 0.0f);
            }
        }
    };
    TestWorld w;
    Chain& c = w.spawn<Chain>();
    c.invoke(&Chain::Tick, 0.0f);
    w.frames(5);
    EXPECT_EQ(c.at, (std::vector<uint64_t>{1, 2, 3}));
}

} // namespace
} // namespace hm::test
