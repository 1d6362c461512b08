// The player's zoom of the level camera: wheel, pinch and keys, kept per job.

#include <cmath>

#include <gtest/gtest.h>

#include "hud/camera_zoom.hpp"
#include "platform/physics/chase_camera.hpp"
#include "support/test_world.hpp"

namespace {

struct ZoomRig {
    hm::test::TestWorld w;
    hm::ChaseCamera* camera = nullptr;
    hud::CameraZoom* zoom = nullptr;

    explicit ZoomRig(int job)
    {
        hm::GameObject& cam = w.create("Camera");
        camera = &cam.add<hm::ChaseCamera>();
        zoom = &cam.add<hud::CameraZoom>();
        zoom->camera = camera;
        zoom->job = job;
        w.settle();
        w.frame();
    }
};

TEST(CameraZoom, WheelAndKeysZoomAndTheChoiceIsKeptPerJob)
{
    {
        ZoomRig r(4);
        EXPECT_FLOAT_EQ(r.camera->zoom, 1.0f); // nothing saved: the job's own view
        // Two notches away from the view (wheel pulled back) move it out.
        r.w.engine().input().zoom(-2.0f);
        r.w.frame();
        const float out = r.camera->zoom;
        EXPECT_NEAR(out, 1.0f / (0.88f * 0.88f), 1e-3f);
        EXPECT_FLOAT_EQ(r.w.prefs().get_float(hud::CameraZoom::key_of(4), 0.0f), out);
        // Holding + brings it in, holding - takes it out again; both stop at the limits.
        r.w.engine().input().press(hm::Key::Plus);
        r.w.seconds(0.5f);
        EXPECT_LT(r.camera->zoom, out);
        r.w.seconds(10.0f);
        EXPECT_FLOAT_EQ(r.camera->zoom, r.camera->min_zoom);
        r.w.engine().input().release(hm::Key::Plus);
        r.w.engine().input().press(hm::Key::Minus);
        r.w.seconds(10.0f);
        EXPECT_FLOAT_EQ(r.camera->zoom, r.camera->max_zoom);
        r.w.engine().input().release(hm::Key::Minus);

        // A new level of the same job starts at the saved zoom; another job at its own.
        hm::GameObject& again = r.w.create("Camera2");
        auto& cam2 = again.add<hm::ChaseCamera>();
        auto& z2 = again.add<hud::CameraZoom>();
        z2.camera = &cam2;
        z2.job = 4;
        hm::GameObject& other = r.w.create("Camera3");
        auto& cam3 = other.add<hm::ChaseCamera>();
        auto& z3 = other.add<hud::CameraZoom>();
        z3.camera = &cam3;
        z3.job = 0;
        r.w.prefs().set_float(hud::CameraZoom::key_of(0), NAN); // a damaged save
        r.w.frame();
        EXPECT_FLOAT_EQ(cam2.zoom, r.camera->max_zoom);
        EXPECT_FLOAT_EQ(cam3.zoom, 1.0f);
    }
}

} // namespace
