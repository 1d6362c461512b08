// Input edges: a press shows as key_down in exactly one frame, whether it was written between
// frames (a scripted source, a test) or inside a frame (the window's events, a scenario step).

#include <gtest/gtest.h>

#include "support/test_world.hpp"

namespace hm::test {
namespace {

/// What a component sees of one key in each frame.
class KeyWatch : public Component {
  public:
    Key key = Key::Escape;
    std::string seen; // per frame: D down, U up, H held, . nothing; frames separated by spaces

  protected:
    void on_update() override
    {
        const Input& in = input();
        std::string f;
        f += in.key_down(key) ? "D" : "";
        f += in.key_up(key) ? "U" : "";
        f += in.key(key) ? "H" : "";
        // Appended piece by piece: GCC 12 at -O3 misreads "literal" + std::string as an
        // overlapping copy (-Wrestrict).
        if (!seen.empty()) {
            seen += ' ';
        }
        seen += f.empty() ? std::string(".") : f;
    }
};

struct EdgeCase {
    const char* name;
    void (*script)(Input& in, int frame); // called before each frame (frame 1, 2, ...)
    const char* seen;
};

const EdgeCase kEdges[] = {
    {"press, hold, release",
     [](Input& in, int f) {
         if (f == 2) {
             in.press(Key::Escape);
         }
         if (f == 5) {
             in.release(Key::Escape);
         }
     },
     ". DH H H U"},
    {"tap",
     [](Input& in, int f) {
         if (f == 2) {
             in.tap(Key::Escape);
         }
     },
     ". DH U . ."},
    {"press and release between two frames",
     [](Input& in, int f) {
         if (f == 2) {
             in.press(Key::Escape);
             in.release(Key::Escape);
         }
     },
     ". DH U . ."},
    {"pressed again while held",
     [](Input& in, int f) {
         if (f == 2 || f == 3) {
             in.press(Key::Escape);
         }
     },
     ". DH H H H"},
    {"release of a key never pressed",
     [](Input& in, int f) {
         if (f == 2) {
             in.release(Key::Escape);
         }
     },
     ". . . . ."},
};

TEST(InputTest, KeyEdgesLastOneFrame)
{
    for (const EdgeCase& c : kEdges) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        KeyWatch& watch = w.spawn<KeyWatch>();
        for (int f = 1; f <= 5; ++f) {
            c.script(w.engine().input(), f);
            w.frame();
        }
        EXPECT_EQ(watch.seen, c.seen);
    }
}

class PressInUpdate : public Component {
  protected:
    void on_update() override
    {
        if (time().frame_count() == 2) {
            input().press(Key::Enter);
        }
    }
};

TEST(InputTest, APressInsideAFrameShowsForTheRestOfThatFrame)
{
    TestWorld w;
    w.spawn<PressInUpdate>("presser");
    KeyWatch& watch = w.spawn<KeyWatch>("watch"); // updates after the presser
    watch.key = Key::Enter;
    w.frames(4);
    EXPECT_EQ(watch.seen, ". DH H H");
}

TEST(InputTest, BackKeyAndPointer)
{
    TestWorld w;
    Input& in = w.engine().input();
    in.tap(Key::Escape);
    w.frame();
    EXPECT_TRUE(in.back_pressed());
    w.frame();
    EXPECT_FALSE(in.back_pressed());

    in.pointer_event({PointerEvent::Kind::Down, {10, 20}});
    w.frame();
    EXPECT_TRUE(in.pointer_down());
    EXPECT_TRUE(in.pointer_held());
    EXPECT_EQ(in.pointer_position(), glm::vec2(10, 20));
    in.pointer_event({PointerEvent::Kind::Up, {12, 20}});
    w.frame();
    EXPECT_FALSE(in.pointer_down());
    EXPECT_TRUE(in.pointer_up());
    EXPECT_FALSE(in.pointer_held());
    w.frame();
    EXPECT_FALSE(in.pointer_up());
}

TEST(InputTest, FingersAreTrackedApartFromEachOtherAndFromTheMouse)
{
    TestWorld w;
    Input& in = w.engine().input();
    auto find = [&](PointerId id) -> const Pointer* {
        for (const Pointer& p : in.pointers()) {
            if (p.id == id) {
                return &p;
            }
        }
        return nullptr;
    };
    in.pointer_event({PointerEvent::Kind::Move, {5, 5}, 0});
    in.pointer_event({PointerEvent::Kind::Down, {10, 20}, 1});
    w.frame();
    in.pointer_event({PointerEvent::Kind::Down, {300, 40}, 2});
    in.pointer_event({PointerEvent::Kind::Move, {12, 22}, 1});
    w.frame();
    ASSERT_TRUE(find(1) && find(2));
    EXPECT_EQ(find(1)->position, glm::vec2(12, 22));
    EXPECT_FALSE(in.went_down(*find(1))) << "its press showed in the frame before";
    EXPECT_TRUE(in.went_down(*find(2)));
    EXPECT_EQ(find(0)->position, glm::vec2(5, 5)) << "the mouse keeps its own place";
    EXPECT_FALSE(find(0)->held);

    // The first finger lifted: its release shows for one frame, then it is gone; the other
    // is still held.
    in.pointer_event({PointerEvent::Kind::Up, {12, 22}, 1});
    w.frame();
    ASSERT_TRUE(find(1));
    EXPECT_TRUE(in.went_up(*find(1)));
    EXPECT_TRUE(in.pointer_up());
    EXPECT_TRUE(in.pointer_held()) << "the second finger";
    w.frame();
    EXPECT_EQ(find(1), nullptr);
    ASSERT_TRUE(find(2));
    EXPECT_TRUE(find(2)->held);

    // A tap between frames: press and release both show in the next frame.
    in.pointer_event({PointerEvent::Kind::Down, {50, 50}, 3});
    in.pointer_event({PointerEvent::Kind::Up, {50, 50}, 3});
    w.frame();
    ASSERT_TRUE(find(3));
    EXPECT_TRUE(in.went_down(*find(3)) && in.went_up(*find(3)));
    EXPECT_FALSE(find(3)->held);

    // A finger's move or release whose press never came is no pointer.
    in.pointer_event({PointerEvent::Kind::Move, {70, 70}, 9});
    in.pointer_event({PointerEvent::Kind::Up, {70, 70}, 9});
    w.frame();
    EXPECT_EQ(find(9), nullptr);
}

TEST(InputTest, TheFirstScreenToTakeTheBackKeyUsesThePressUp)
{
    TestWorld w;
    Input& in = w.engine().input();
    in.tap(Key::Escape);
    w.frame();
    EXPECT_TRUE(in.take_back());
    EXPECT_FALSE(in.take_back()) << "a second screen in the same frame";
    EXPECT_TRUE(in.back_pressed()) << "the press itself still shows";
    w.frame();
    EXPECT_FALSE(in.take_back());
    in.tap(Key::Escape);
    w.frame();
    EXPECT_TRUE(in.take_back()) << "the next press is new";
}

TEST(InputTest, DriveFromKeysAndAnOverride)
{
    TestWorld w;
    Input& in = w.engine().input();
    in.press(Key::W);
    in.press(Key::Left);
    w.frame();
    DriveInput d = in.drive();
    EXPECT_EQ(d.throttle, 1.0f);
    EXPECT_EQ(d.steer, -1.0f);
    EXPECT_FALSE(d.brake);
    in.set_drive_override({0.5f, -0.5f, true});
    d = in.drive();
    EXPECT_EQ(d.throttle, 1.0f) << "clamped";
    EXPECT_EQ(d.steer, -1.0f);
    EXPECT_TRUE(d.brake);
    in.release(Key::W);
    in.press(Key::S);
    in.clear_drive_override();
    EXPECT_EQ(in.drive().throttle, -1.0f);
}

TEST(InputTest, KeyNames)
{
    EXPECT_EQ(key_from_name("Escape"), Key::Escape);
    EXPECT_EQ(key_from_name("back"), Key::Escape);
    EXPECT_EQ(key_from_name("RETURN"), Key::Enter);
    EXPECT_EQ(key_from_name("f11"), Key::F11);
    EXPECT_EQ(key_from_name("none"), std::nullopt);
    EXPECT_EQ(key_from_name("banana"), std::nullopt);
    for (int k = 1; k < static_cast<int>(Key::Count); ++k) {
        EXPECT_EQ(key_from_name(key_name(static_cast<Key>(k))), static_cast<Key>(k));
    }
}

} // namespace
} // namespace hm::test
