// The SDL backend's fingers: each finger on the screen is a pointer of its own, and fingers
// that hold a control make no pinch zoom.

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/input/sdl_input.hpp"
#include "support/test_world.hpp"

namespace hm::test {
namespace {

struct Fingers : ::testing::Test {
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    /// A finger event as the window system sends it: x, y in 0..1 of the window.
    static void finger(Uint32 type, SDL_FingerID id, float x, float y)
    {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    static void pinch(float spread)
    {
        SDL_Event e{};
        e.type = SDL_MULTIGESTURE;
        e.mgesture.numFingers = 2;
        e.mgesture.dDist = spread;
        SDL_PushEvent(&e);
    }
    /// Reads the queued events into the next frame, as the window does.
    void pump()
    {
        world.engine().input().end_frame();
        sdl.pump(world.engine(), {1000, 500});
        world.engine().input().begin_frame();
    }
    const Pointer* pointer(PointerId id)
    {
        for (const Pointer& p : world.engine().input().pointers()) {
            if (p.id == id) {
                return &p;
            }
        }
        return nullptr;
    }

    TestWorld world;
    SdlInput sdl;
};

TEST_F(Fingers, EachFingerIsAPointerAndAFreedIdIsGivenAgain)
{
    // The window system's finger ids are large and arbitrary; the game's start at 1.
    finger(SDL_FINGERDOWN, 7001, 0.1f, 0.2f);
    finger(SDL_FINGERDOWN, 9042, 0.5f, 0.5f);
    pump();
    ASSERT_TRUE(pointer(1) && pointer(2));
    EXPECT_EQ(pointer(1)->position, glm::vec2(100, 100));
    EXPECT_EQ(pointer(2)->position, glm::vec2(500, 250));
    finger(SDL_FINGERMOTION, 9042, 0.6f, 0.5f);
    finger(SDL_FINGERUP, 7001, 0.1f, 0.2f);
    pump();
    EXPECT_EQ(pointer(2)->position, glm::vec2(600, 250)) << "the move is the second finger's";
    EXPECT_FALSE(pointer(1)->held);
    EXPECT_TRUE(pointer(2)->held);
    // A new finger takes the id the lifted one left.
    finger(SDL_FINGERDOWN, 5, 0.9f, 0.9f);
    pump();
    pump();
    ASSERT_TRUE(pointer(1));
    EXPECT_TRUE(pointer(1)->held);
    EXPECT_EQ(pointer(1)->position, glm::vec2(900, 450));
}

TEST_F(Fingers, APinchZoomsUnlessAFingerHoldsAControl)
{
    Input& in = world.engine().input();
    finger(SDL_FINGERDOWN, 1, 0.1f, 0.5f);
    finger(SDL_FINGERDOWN, 2, 0.9f, 0.5f);
    pinch(0.05f);
    pump();
    EXPECT_GT(in.zoom_steps(), 0.0f) << "two free fingers spreading bring the view closer";

    in.claim(1); // the first finger is on the driving pad
    pinch(0.05f);
    pump();
    EXPECT_FLOAT_EQ(in.zoom_steps(), 0.0f);

    // Lifted and put down again, the finger is free until a control takes it.
    finger(SDL_FINGERUP, 1, 0.1f, 0.5f);
    pump();
    finger(SDL_FINGERDOWN, 1, 0.1f, 0.5f);
    pump();
    pinch(-0.05f);
    pump();
    EXPECT_LT(in.zoom_steps(), 0.0f);
}

} // namespace
} // namespace hm::test
