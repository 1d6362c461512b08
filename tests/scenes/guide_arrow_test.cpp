// The guidance arrow the player follows, seen through each camera of a level: wherever the
// camera stands, the HUD's panels never cover it and it stays over the tractor.

#include <algorithm>
#include <array>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "missions/UIScript.hpp"
#include "platform/physics/chase_camera.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/ui/canvas_group.hpp"
#include "platform/ui/ui_system.hpp"
#include "progress/General.hpp"
#include "scenes/scenes.hpp"
#include "support/test_world.hpp"

namespace {

using hm::test::object_at;
using hm::test::TestWorld;

/// The window-pixel box around what the camera shows of a renderer's mesh (the corners of its
/// own box, placed as the object is); nullopt when any of it is behind the camera.
std::optional<glm::vec4> screen_box(const hm::Camera& cam, const hm::MeshRenderer& r)
{
    const hm::Bounds& b = r.mesh->bounds;
    const glm::mat4 to_world = r.go().world_matrix();
    glm::vec2 lo{1e9f}, hi{-1e9f};
    for (int i = 0; i < 8; ++i) {
        const glm::vec4 corner{i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y,
                               i & 4 ? b.max.z : b.min.z, 1.0f};
        const glm::vec3 s = cam.world_to_screen(glm::vec3(to_world * corner));
        if (s.z <= 0.0f) {
            return std::nullopt;
        }
        lo = glm::min(lo, glm::vec2(s));
        hi = glm::max(hi, glm::vec2(s));
    }
    return glm::vec4(lo, hi - lo);
}

bool meet(const glm::vec4& a, const glm::vec4& b)
{
    return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}

TEST(GuideArrow, NoHudPanelCoversItFromAnyCameraAndItStaysOverTheTractor)
{
    struct Case {
        hm::CameraMode mode;
        float zoom;
        int w, h;
        int tractor = 0;
    };
    const Case cases[] = {
        {hm::CameraMode::Orbit, 1.0f, 1280, 720},    {hm::CameraMode::Orbit, 0.6f, 1280, 720},
        {hm::CameraMode::Orbit, 0.6f, 1280, 720, 3}, {hm::CameraMode::Orbit, 2.0f, 1280, 720},
        {hm::CameraMode::Orbit, 1.0f, 800, 600},     {hm::CameraMode::Orbit, 0.8f, 1280, 720, 3},
        {hm::CameraMode::Orbit, 1.0f, 800, 600, 3},  {hm::CameraMode::Chase, 0.6f, 1280, 720},
        {hm::CameraMode::Chase, 1.0f, 800, 600},     {hm::CameraMode::TopDown, 1.0f, 1280, 720},
    };
    for (const Case& c : cases) {
        const std::string what = fmt::format("camera {} zoom {} at {}x{}, tractor {}",
                                             static_cast<int>(c.mode), c.zoom, c.w, c.h, c.tractor);
        TestWorld world;
        auto& ui = world.engine().add_system(std::make_unique<hm::UiSystem>());
        world.engine().screen().resize(c.w, c.h);
        std::string error;
        ASSERT_TRUE(scenes::register_all(world.engine().scenes(), error)) << error;
        General::CurrentLevel = 0;
        world.prefs().set_int("SelectedVehicle", c.tractor);
        world.load_now("GamePlay");
        world.seconds(1.0f);
        UIScript::instance.get()->BtnOk(); // the step list shows once the objective goes
        hm::GameObject* arrow = object_at("Arrow");
        hm::GameObject* hud = object_at("Canvas/HUD");
        hm::GameObject* cam_obj = object_at("Camera");
        ASSERT_TRUE(arrow && hud && cam_obj) << what;
        auto* chase = cam_obj->get<hm::ChaseCamera>();
        chase->mode = c.mode;
        chase->zoom = c.zoom;
        const auto* renderer = arrow->get<hm::MeshRenderer>();
        const auto* cam = cam_obj->get<hm::Camera>();
        world.seconds(2.0f); // the camera glides to its new place
        const hm::GameObject* tractor = chase->target();
        ASSERT_NE(tractor, nullptr) << what;
        float cab = 0.0f; // the top of the tractor over its origin
        for (const auto* r : tractor->get_all_in_children<hm::MeshRenderer>()) {
            cab = std::max(cab, r->world_bounds().max.y - tractor->position().y);
        }
        int covered = 0, frames = 0;
        std::string first;
        // Long enough for the orbit to go once round the tractor (25 degrees a second).
        for (; frames < 750; ++frames) {
            world.frame();
            const glm::vec3 over = arrow->position() - tractor->position();
            ASSERT_LT(glm::length(glm::vec2(over.x, over.z)), 2.5f)
                << what << ": the arrow left the tractor, frame " << frames;
            ASSERT_GT(arrow->get<hm::MeshRenderer>()->world_bounds().min.y - tractor->position().y,
                      cab)
                << what << ": the arrow sank into the tractor, frame " << frames;
            const auto box = screen_box(*cam, *renderer);
            ASSERT_TRUE(box) << what << ": the arrow is behind the camera, frame " << frames;
            for (hm::GameObject* panel : hud->children()) {
                const auto rect = panel->active_in_hierarchy() ? ui.rect_of(*panel) : std::nullopt;
                // A panel left over the arrow must let it show through.
                const auto* group = panel->get<hm::CanvasGroup>();
                const bool see_through = group && group->alpha <= 0.5f;
                if (rect && meet(*box, *rect) && !see_through) {
                    if (covered++ == 0) {
                        first = fmt::format(
                            "frame {}: {} {:.0f},{:.0f} {:.0f}x{:.0f} over the arrow at "
                            "{:.0f},{:.0f} {:.0f}x{:.0f}",
                            frames, panel->name(), rect->x, rect->y, rect->z, rect->w, box->x,
                            box->y, box->z, box->w);
                    }
                    break;
                }
            }
        }
        EXPECT_EQ(covered, 0) << what << ": the HUD covers the arrow in " << covered << " of "
                              << frames << " frames, first " << first;
        // Back behind the tractor at the usual distance: every panel is solid again.
        chase->mode = hm::CameraMode::Chase;
        chase->zoom = 1.0f;
        world.seconds(2.0f);
        for (hm::GameObject* panel : hud->children()) {
            const auto* group = panel->get<hm::CanvasGroup>();
            EXPECT_TRUE(!group || group->alpha == 1.0f) << what << ": " << panel->name();
        }
    }
}

} // namespace
