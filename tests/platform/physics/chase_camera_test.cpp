#include <gtest/gtest.h>

#include "physics_fixture.hpp"
#include "platform/physics/chase_camera.hpp"

namespace hm::test {
namespace {

struct CameraScene {
    TestWorld w;
    std::vector<GameObject*> tractors;
    int saved = 0;
    bool told = true;

    /// `told`: the game names tractor `saved`; otherwise the camera is told nothing.
    explicit CameraScene(int saved_vehicle, bool tell = true) : saved(saved_vehicle), told(tell)
    {
        GameObject& ground = w.create("Ground");
        ground.set_position({0, -0.5f, 0});
        ground.add<BoxCollider>(glm::vec3(400, 1, 400));
        for (int i = 0; i < 4; ++i) {
            GameObject& t = w.create("Tractor" + std::to_string(i));
            t.set_position({20.0f * static_cast<float>(i), 1.0f, 0});
            t.add<CameraConfig>();
            tractors.push_back(&t);
        }
    }
    ChaseCamera& camera()
    {
        GameObject& cam = w.create("Camera");
        auto& c = cam.add<ChaseCamera>();
        c.tractorArr = tractors;
        if (told) {
            c.selected_vehicle = [this] { return saved; };
        }
        w.settle();
        return c;
    }
};

TEST(ChaseCamera, FollowsTheNamedVehicleOnCreateAndAfterEveryHandOver)
{
    struct Case {
        int saved;
        bool stored;
        int followed;
    };
    // Out-of-range numbers (a tampered or old store) fall back to tractor 0.
    const Case cases[] = {{2, true, 2}, {0, false, 0}, {3, true, 3},
                          {4, true, 0}, {-1, true, 0}, {99, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        CameraScene s(c.saved, c.stored);
        ChaseCamera& cam = s.camera();
        EXPECT_EQ(cam.target(), s.tractors[static_cast<size_t>(c.followed)]);
        cam.set_vehicle(s.tractors[1]);
        EXPECT_EQ(cam.target(), s.tractors[static_cast<size_t>(c.followed)]);
        s.w.frames(3);
        EXPECT_EQ(cam.target(), s.tractors[static_cast<size_t>(c.followed)]);
    }
    // The game is asked again at each hand-over.
    {
        CameraScene s(1);
        ChaseCamera& cam = s.camera();
        s.saved = 3;
        cam.set_vehicle(s.tractors[0]);
        EXPECT_EQ(cam.target(), s.tractors[3]);
    }
    // With no list of its own it follows what it is handed.
    CameraScene s(0);
    s.tractors.clear();
    ChaseCamera& cam = s.camera();
    EXPECT_EQ(cam.target(), nullptr);
    GameObject& other = s.w.create("Other");
    cam.set_vehicle(&other);
    EXPECT_EQ(cam.target(), &other);
}

TEST(ChaseCamera, SitsBehindAtTheConfiguredDistanceAndHeightAndFollowsSmoothly)
{
    CameraScene s(1);
    GameObject& t = *s.tractors[1];
    ChaseCamera& cam = s.camera();
    const glm::vec3 p = t.position();
    EXPECT_NEAR(glm::distance(cam.go().position(), p + glm::vec3(0, 2.75f, -6.5f)), 0.0f, 1e-3f);

    s.w.frame(); // the first frame stands behind the tractor at once; from then on it glides
    // A bale job sets 10.5 / 3: the camera moves there over time, not in one frame.
    t.get<CameraConfig>()->distance = 10.5f;
    t.get<CameraConfig>()->height = 3.0f;
    const glm::vec3 wanted = p + glm::vec3(0, 3.0f, -10.5f);
    const float before = glm::distance(cam.go().position(), wanted);
    s.w.frame();
    const float one = glm::distance(cam.go().position(), wanted);
    EXPECT_LT(one, before);
    EXPECT_GT(one, 0.5f * before);
    s.w.seconds(4.0f);
    EXPECT_LT(glm::distance(cam.go().position(), wanted), 0.01f);
    // It looks at the tractor.
    const glm::vec3 to_target =
        glm::normalize(t.position() + glm::vec3(0, cam.look_height, 0) - cam.go().position());
    EXPECT_GT(glm::dot(cam.go().forward(), to_target), 0.999f);

    // Placed far away (level start, reset): the camera jumps instead of gliding across.
    t.set_position(p + glm::vec3(200, 0, 0));
    s.w.frame();
    EXPECT_LT(glm::distance(cam.go().position(), p + glm::vec3(200, 3.0f, -10.5f)), 0.01f);
    t.set_position(p);
    s.w.frame();

    // Turned round, the tractor takes the camera round behind it.
    t.set_euler_angles({0, 90, 0});
    s.w.seconds(5.0f);
    EXPECT_LT(glm::distance(cam.go().position(), p + glm::vec3(-10.5f, 3.0f, 0)), 0.05f);
}

TEST(ChaseCamera, TheFirstFrameWithItsTractorStandsBehindIt)
{
    // The level's tractor is shown and placed at its start after the camera was made, closer
    // than the snap distance: the first frame still stands behind it, not on the way there.
    CameraScene s(0);
    GameObject& t = *s.tractors[0];
    t.set_active(false);
    ChaseCamera& cam = s.camera();
    t.set_position({12.0f, 1.0f, 15.0f});
    t.set_active(true);
    s.w.frame();
    EXPECT_LT(glm::distance(cam.go().position(), t.position() + glm::vec3(0, 2.75f, -6.5f)), 0.01f);
    // From then on it glides.
    t.set_position({12.0f, 1.0f, 25.0f});
    s.w.frame();
    EXPECT_GT(glm::distance(cam.go().position(), t.position() + glm::vec3(0, 2.75f, -6.5f)), 1.0f);
}

TEST(ChaseCamera, ZoomScalesDistanceAndHeightWithinItsLimits)
{
    CameraScene s(0);
    ChaseCamera& cam = s.camera();
    const glm::vec3 p = s.tractors[0]->position();
    struct Case {
        float factor;
        float zoom;
    };
    // Out, out past the limit, in past the other limit, and nonsense left alone.
    const Case cases[] = {{2.0f, 2.0f}, {4.0f, 3.0f},  {0.01f, 0.6f},
                          {0.0f, 0.6f}, {-2.0f, 0.6f}, {NAN, 0.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        cam.zoom_by(c.factor);
        EXPECT_FLOAT_EQ(cam.zoom, c.zoom);
        cam.snap();
        EXPECT_LT(
            glm::distance(cam.go().position(), p + glm::vec3(0, 2.75f * c.zoom, -6.5f * c.zoom)),
            0.01f);
    }
}

TEST(ChaseCamera, AScreenTallerThanWideStandsTheViewFartherBack)
{
    struct Case {
        int w, h;
        float pull;
    };
    // On its side and square: as configured; upright: back by the root of its shape, capped.
    const Case cases[] = {
        {1280, 720, 1.0f}, {720, 720, 1.0f}, {390, 844, 1.4711f}, {300, 1000, 1.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        CameraScene s(0);
        s.w.engine().screen().resize(c.w, c.h);
        ChaseCamera& cam = s.camera();
        cam.zoom_by(1.5f);
        cam.snap();
        const float k = 1.5f * c.pull;
        const glm::vec3 p = s.tractors[0]->position();
        EXPECT_NEAR(cam.upright_pull(), c.pull, 1e-3f);
        EXPECT_LT(glm::distance(cam.go().position(), p + glm::vec3(0, 2.75f * k, -6.5f * k)),
                  0.02f);
    }
}

TEST(ChaseCamera, NeverGoesThroughTheGround)
{
    CameraScene s(0);
    GameObject& hill = s.w.create("Hill");
    hill.set_position({0, 1.5f, -6.5f});
    hill.add<BoxCollider>(glm::vec3(6, 3, 6)); // top at y = 3, right where the camera sits
    ChaseCamera& cam = s.camera();
    EXPECT_GE(cam.go().position().y, 3.0f + cam.ground_clearance - 1e-3f);
    s.tractors[0]->get<CameraConfig>()->height = -5.0f;
    s.tractors[0]->get<CameraConfig>()->distance = 30.0f; // beyond the hill: the flat ground
    for (int i = 0; i < 200; ++i) {
        s.w.frame();
        ASSERT_GE(cam.go().position().y, cam.ground_clearance - 1e-3f);
    }
}

TEST(ChaseCamera, TheTopDownViewStandsNorthUpHoweverTheTractorFaces)
{
    // The level's map is drawn north up: the view from above agrees with it, where it turned
    // with the tractor and showed the map's left on the screen's right once facing south.
    for (const float yaw : {0.0f, 90.0f, 180.0f, 270.0f, 135.0f}) {
        CameraScene s(0);
        s.tractors[0]->set_euler_angles({0.0f, yaw, 0.0f});
        ChaseCamera& cam = s.camera();
        cam.cycle_mode();
        cam.snap();
        EXPECT_LT(cam.go().forward().y, -0.99f) << yaw;
        EXPECT_GT(cam.go().up().z, 0.9f) << yaw << ": north up the screen";
        const glm::vec3 f = s.tractors[0]->forward();
        const glm::vec3 over = cam.go().position() - s.tractors[0]->position();
        EXPECT_GT(glm::dot(glm::vec2(over.x, over.z), glm::vec2(f.x, f.z)), 0.0f)
            << yaw << ": over the way ahead";
    }
}

TEST(ChaseCamera, CyclesChaseTopDownOrbit)
{
    CameraScene s(0);
    ChaseCamera& cam = s.camera();
    EXPECT_EQ(cam.mode, CameraMode::Chase);
    EXPECT_EQ(cam.cycle_mode(), CameraMode::TopDown);
    cam.snap();
    const glm::vec3 p = s.tractors[0]->position();
    // High over the ground ahead of the tractor, looking down at it, the way on up the screen.
    EXPECT_NEAR(cam.go().position().y, p.y + cam.top_down_height, 1e-3f);
    EXPECT_GE(cam.top_down_height, 50.0f);
    EXPECT_LT(cam.go().forward().y, -0.99f);
    EXPECT_GT(cam.go().up().z, 0.9f);
    EXPECT_EQ(cam.cycle_mode(), CameraMode::Orbit);
    cam.snap();
    const glm::vec3 a = cam.go().position();
    s.w.seconds(1.0f);
    const glm::vec3 b = cam.go().position();
    EXPECT_GT(glm::distance(a, b), 1.0f); // it circles
    EXPECT_NEAR(glm::distance(glm::vec2(b.x, b.z), glm::vec2(p.x, p.z)), 6.5f, 0.3f);
    EXPECT_EQ(cam.cycle_mode(), CameraMode::Chase);
}

} // namespace
} // namespace hm::test
