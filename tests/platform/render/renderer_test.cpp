// The render system's bookkeeping on the null backend: the renderer switch, static batches,
// grouping, culling, cameras and transient draws.
#include <gtest/gtest.h>

#include "platform/render/camera.hpp"
#include "platform/render/light.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/render/render_system.hpp"
#include "support/test_world.hpp"

namespace hm {
namespace {

// Each test gets a fresh world with a render system, a box mesh and two plain materials. The tests
// share these pointers between objects on purpose, because a common mesh and material is what lets
// renderers fall into one instanced draw or one static batch.
class RenderWorld : public ::testing::Test {
  protected:
    // Declared before rs, whose initialiser calls world.engine(): members are built in declaration
    // order.
    test::TestWorld world;
    // The default options give no window, so the tests read the system's counters and never
    // pixels.
    RenderSystem& rs =
        world.engine().add_system(std::make_unique<RenderSystem>(RenderSystem::Options{}));
    std::shared_ptr<Mesh> box = Mesh::box({1, 1, 1});
    std::shared_ptr<Material> red = Material::colored(Color::red());
    std::shared_ptr<Material> green = Material::colored(Color(0, 1, 0));

    // Puts a camera at z = -10, where its starting rotation looks along +Z, so objects near the
    // origin are in view. Tests that need meshes drawn call this first.
    Camera& camera()
    {
        GameObject& go = world.create("Camera");
        go.set_position({0, 0, -10});
        Camera& c = go.add<Camera>();
        world.settle();
        return c;
    }
    // Every renderer made here uses the same box mesh, so only the material and the static flag
    // decide how draws are grouped. The reference dies with the object: after destroy() and the
    // end of that frame it must not be used.
    MeshRenderer& renderer(glm::vec3 at, std::shared_ptr<Material> m, bool is_static = false)
    {
        GameObject& go = world.create("thing");
        go.set_position(at);
        MeshRenderer& r = go.add<MeshRenderer>(box, std::move(m), is_static);
        world.settle();
        return r;
    }
};

// The counts are read from the last finished frame, so each change needs a world.frame() before
// its check. The two boxes differ in material, which is why they cost two draws.
TEST_F(RenderWorld, RendererSwitchAndObjectActivityDecideWhatIsDrawn)
{
    camera();
    MeshRenderer& a = renderer({0, 0, 0}, red);
    renderer({2, 0, 0}, green);
    world.frame();
    EXPECT_EQ(rs.stats_last_frame().renderers, 2);
    EXPECT_EQ(rs.draw_calls_last_frame(), 2);
    EXPECT_TRUE(rs.headless());
    EXPECT_FALSE(rs.window_open());

    a.set_enabled(false);
    EXPECT_FALSE(a.visible());
    world.frame();
    EXPECT_EQ(rs.stats_last_frame().renderers, 1);
    EXPECT_EQ(rs.draw_calls_last_frame(), 1);

    // The component is switched on again before its object is made inactive, so the drop to one
    // renderer can only come from the object.
    a.set_enabled(true);
    a.go().set_active(false);
    world.frame();
    EXPECT_EQ(rs.stats_last_frame().renderers, 1);

    a.go().set_active(true);
    world.frame();
    EXPECT_EQ(rs.stats_last_frame().renderers, 2);

    a.mesh.reset(); // nothing to draw
    world.frame();
    EXPECT_EQ(rs.stats_last_frame().renderers, 1);
}

// Even indices are green and odd ones red, five of each, so ten boxes make two groups although
// neighbours never share a material.
TEST_F(RenderWorld, SameMeshAndMaterialShareOneInstancedDraw)
{
    camera();
    for (int i = 0; i < 10; ++i) {
        renderer({static_cast<float>(i) - 5.0f, 0, 0}, i % 2 ? red : green);
    }
    world.frame();
    EXPECT_EQ(rs.stats_last_frame().renderers, 10);
    EXPECT_EQ(rs.stats_last_frame().instances, 10);
    EXPECT_EQ(rs.draw_calls_last_frame(), 2);
    // A box has six faces of two triangles, 12 in all. Instancing saves draw calls, not triangles:
    // ten boxes still count 120.
    EXPECT_EQ(rs.stats_last_frame().triangles, 10 * 12);
}

// Follows one field of static boxes through a chain of changes. The steps build on each other, so
// moving or removing one shifts the counts that later steps expect.
TEST_F(RenderWorld, StaticBatchesRebuildOnlyWhenSomethingChanges)
{
    camera();
    std::vector<MeshRenderer*> field;
    // Box i stands at x = i % 5, z = i / 5, so field[3] starts at (3, 0, 0). All twenty share a
    // cell and a material, hence a single batch.
    for (int i = 0; i < 20; ++i) {
        field.push_back(
            &renderer({static_cast<float>(i % 5), 0, static_cast<float>(i / 5)}, red, true));
    }
    world.frame();
    EXPECT_EQ(rs.stats_last_frame().batch_rebuilds, 1);
    EXPECT_EQ(rs.stats_last_frame().static_batches, 1);
    EXPECT_EQ(rs.draw_calls_last_frame(), 1);
    // The counters cover just the last of these three frames. Members of an untouched batch still
    // count as renderers, so 20 stays although nothing was rebuilt.
    world.frames(3);
    EXPECT_EQ(rs.stats_last_frame().batch_rebuilds, 0);
    EXPECT_EQ(rs.stats_last_frame().renderers, 20);

    // A move inside the batch's cell rewrites that member alone; leaving the cell rebuilds
    // the batch it left and the one it joins.
    struct Step {
        // The expected numbers hold for the first frame after the change; renderers_after is a
        // running total, not a difference.
        const char* what;
        std::function<void()> change;
        int renderers_after;
        int rebuilds;
        int updates;
    };
    const Step steps[] = {
        {"moved",
         [&] {
             field[3]->go().set_position({1, 5, 1});
         },
         20, 0, 1},
        {"moved to another cell",
         [&] {
             // A negative x lies in another cell, so two batches are rebuilt. Moving back also
             // costs two, although the batch left behind then has no member.
             field[3]->go().set_position({-3, 0, 3});
         },
         20, 2, 0},
        {"moved back",
         [&] {
             field[3]->go().set_position({3, 0, 0});
         },
         20, 2, 0},
        {"set where it is",
         [&] {
             // Writing the position it already has must not count as a change, or objects that set
             // their place each frame would cause work for nothing.
             field[3]->go().set_position({3, 0, 0});
         },
         20, 0, 0},
        {"switched off", [&] { field[4]->set_enabled(false); }, 19, 1, 0},
        {"switched on", [&] { field[4]->set_enabled(true); }, 20, 1, 0},
        {"object hidden", [&] { field[5]->go().set_active(false); }, 19, 1, 0},
        // Objects go at the end of the frame, after it was drawn: the next frame notices.
        {"destroyed",
         [&] {
             destroy(field[6]->go());
             world.frame();
             // The pointer dangles once the object is gone, and the loop over field further down
             // reads every entry. Later entries move down by one, so field[6] is now the box made
             // eighth.
             field.erase(field.begin() + 6); // gone with its object
         },
         18, 1, 0},
    };
    // Each step is checked over two frames: the first does exactly the expected work, the second
    // none. A change that stayed marked would pass the first check and fail the second.
    for (const Step& s : steps) {
        s.change();
        world.frame();
        EXPECT_EQ(rs.stats_last_frame().batch_rebuilds, s.rebuilds) << s.what;
        EXPECT_EQ(rs.stats_last_frame().batch_updates, s.updates) << s.what;
        EXPECT_EQ(rs.stats_last_frame().renderers, s.renderers_after) << s.what;
        world.frame();
        EXPECT_EQ(rs.stats_last_frame().batch_rebuilds, 0) << s.what;
        EXPECT_EQ(rs.stats_last_frame().batch_updates, 0) << s.what;
    }

    // Plain opaque colours share one baked batch: another colour, or a colour changed in
    // place, rebuilds it; a textured or see-through material needs a batch of its own.
    field[0]->set_material(green);
    world.frame();
    EXPECT_EQ(rs.stats_last_frame().static_batches, 1);
    EXPECT_EQ(rs.stats_last_frame().batch_rebuilds, 1);
    // A shared material edited in place is announced by its renderers.
    red->color = Color(0.5f, 0, 0);
    // Eighteen entries still use red and each reports the edit, but reports for one batch are
    // gathered, so the next frame counts a single rebuild.
    for (MeshRenderer* r : field) {
        if (r->material == red) {
            r->mark_changed();
        }
    }
    world.frame();
    EXPECT_EQ(rs.stats_last_frame().batch_rebuilds, 1);
    world.frame();
    EXPECT_EQ(rs.stats_last_frame().batch_rebuilds, 0);
    auto soil = Material::from_shader("Standard");
    soil->main_texture = textures::checker(Color::black(), Color::white());
    field[1]->set_material(soil);
    auto glass = Material::colored(Color(1, 1, 1, 0.4f));
    field[2]->set_material(glass);
    world.frame();
    // One batch for the plain colours, one for the checker texture and one for the see-through
    // material.
    EXPECT_EQ(rs.stats_last_frame().static_batches, 3);
    EXPECT_EQ(rs.draw_calls_last_frame(), 3);
    // Twenty were made, one is hidden and one destroyed.
    EXPECT_EQ(rs.stats_last_frame().renderers, 18);
}

// Removal must close the gap without reordering: filling it with the last renderer would fail the
// comparison with all().
TEST_F(RenderWorld, RenderersThatGoLeaveTheRestInCreationOrderAndDrawnOnce)
{
    camera();
    std::vector<MeshRenderer*> made;
    for (int i = 0; i < 6; ++i) {
        // Indices 0 and 3 are static, even ones green and odd ones red. So made[1] is a moving red
        // box and made[3] a static one.
        made.push_back(
            &renderer({static_cast<float>(i) - 3.0f, 0, 0}, i % 2 ? red : green, i % 3 == 0));
    }
    world.frame();
    EXPECT_EQ(rs.stats_last_frame().renderers, 6);
    // One static and one moving renderer go, at the end of the frame; one made after them
    // takes its place at the end.
    destroy(made[1]->go());
    destroy(made[3]->go());
    // Both boxes leave at the end of this frame, so the late one is added to a list that has
    // already shrunk. made[1] and made[3] dangle from here on.
    world.frame();
    MeshRenderer& late = renderer({3, 0, 0}, red);
    world.frame();
    const std::vector<MeshRenderer*> left{made[0], made[2], made[4], made[5], &late};
    EXPECT_EQ(MeshRenderer::all(), left);
    EXPECT_EQ(rs.stats_last_frame().renderers, 5);
    // made[0] in its baked batch (one instance), greens 2 and 4, reds 5 and late.
    EXPECT_EQ(rs.stats_last_frame().instances, 5);

    // Whether a renderer is static is read when it reports a change: it then moves between a
    // batch and the per-frame draws, never drawn by both.
    struct Switch {
        bool is_static;
        int instances;
    };
    // As a static box, made[2] is baked together with made[0], and the pair counts as one
    // instance: 1 + 1 green + 2 red = 4. Moving again, it counts by itself, which gives 5.
    for (const Switch& s : {Switch{true, 4}, Switch{false, 5}}) {
        made[2]->is_static = s.is_static;
        made[2]->mark_changed();
        world.frame();
        EXPECT_EQ(rs.stats_last_frame().renderers, 5) << s.is_static;
        EXPECT_EQ(rs.stats_last_frame().instances, s.instances) << s.is_static;
        EXPECT_EQ(rs.stats_last_frame().batch_rebuilds, 1) << s.is_static;
    }
}

// The child is never touched: the change reaches its batch through the parent's transform alone.
TEST_F(RenderWorld, MovingAParentMovesItsStaticChildren)
{
    camera();
    GameObject& parent = world.create("parent");
    GameObject& child = world.create("child", &parent);
    child.add<MeshRenderer>(box, red, true);
    world.settle();
    world.frame();
    // The second frame must be quiet, so that the work counted afterwards belongs to the parent's
    // moves.
    world.frame();
    ASSERT_EQ(rs.stats_last_frame().batch_rebuilds, 0);
    parent.set_position({0, 1, 0});
    world.frame();
    EXPECT_EQ(rs.stats_last_frame().batch_updates, 1);
    parent.set_position({0, 1, 150});
    // The child is its batch's sole member, yet both the cell it left and the one it joined count
    // as rebuilt.
    world.frame();
    EXPECT_EQ(rs.stats_last_frame().batch_rebuilds, 2) << "left its cell";
    world.frame();
    EXPECT_EQ(rs.stats_last_frame().batch_rebuilds + rs.stats_last_frame().batch_updates, 0);
}

// Static and moving plants must agree on triangles, draws and instances at each distance; they
// differ in how culling is counted.
TEST_F(RenderWorld, LevelOfDetailByDistanceForStaticAndMovingRenderers)
{
    // Three plants (a 16-segment sphere each) in one cell, a box for their far look; the camera
    // is put at each distance in turn.
    auto plant = Mesh::sphere(0.5f, 16);
    Camera& cam = camera();
    for (bool is_static : {true, false}) {
        SCOPED_TRACE(is_static ? "static" : "moving");
        std::vector<MeshRenderer*> made;
        for (int i = 0; i < 3; ++i) {
            MeshRenderer& r = renderer({static_cast<float>(i), 0, 0}, red, is_static);
            // Replaces the box that the helper gave it, so the near look and the far look have
            // different triangle counts.
            r.set_mesh(plant);
            r.lod_mesh = box;
            r.lod_distance = 30.0f;
            r.cull_distance = 100.0f;
            made.push_back(&r);
        }
        // Near or far, the three are one instanced draw of one mesh, static or not.
        struct Case {
            float z;
            int triangles;
            int culled;
            int draws;
        };
        // At about 10 units the spheres show, below lod_distance 30. At about 60 the boxes do: 3 *
        // 12 = 36 triangles. About 200 is past cull_distance 100, where a static batch is culled
        // as one and moving plants one by one.
        const Case cases[] = {
            {-10.0f, 3 * static_cast<int>(plant->triangle_count()), 0, 1},
            {-60.0f, 3 * 12, 0, 1},
            {-200.0f, 0, is_static ? 1 : 3, 0},
        };
        for (const Case& c : cases) {
            cam.go().set_position({1, 0, c.z});
            world.frame();
            const RenderStats& s = rs.stats_last_frame();
            EXPECT_EQ(s.triangles, c.triangles) << "camera at " << c.z;
            EXPECT_EQ(s.culled, c.culled) << "camera at " << c.z;
            EXPECT_EQ(s.draw_calls, c.draws) << "camera at " << c.z;
            // Static plants count as three instances here, unlike boxes baked into one mesh, which
            // count as one.
            EXPECT_EQ(s.instances, 3 * c.draws) << "camera at " << c.z;
        }
        if (is_static) {
            // A plant that grows in place changes its instance alone.
            made[1]->go().set_local_scale({1.0f, 1.5f, 1.0f});
            world.frame();
            EXPECT_EQ(rs.stats_last_frame().batch_updates, 1);
            EXPECT_EQ(rs.stats_last_frame().batch_rebuilds, 0);
        }
        for (MeshRenderer* r : made) {
            destroy(r->go());
        }
        // Destroyed plants leave at the end of a frame; without this one the static plants would
        // be counted with the moving ones.
        world.frame();
    }
}

TEST_F(RenderWorld, WhatTheCameraCannotSeeIsCulled)
{
    camera(); // at z = -10 looking along +Z
    renderer({0, 0, 0}, red);
    renderer({0, 0, -30}, red);  // behind
    renderer({500, 0, 5}, red);  // far off to the side
    renderer({0, 0, 5000}, red); // beyond the far clip
    world.frame();
    EXPECT_EQ(rs.stats_last_frame().renderers, 1);
    // Culled objects are left out of renderers, so the two counters add up to the four boxes made.
    EXPECT_EQ(rs.stats_last_frame().culled, 3);
}

TEST_F(RenderWorld, NoCameraDrawsNoMeshes)
{
    renderer({0, 0, 0}, red);
    world.frame();
    EXPECT_EQ(rs.stats_last_frame().renderers, 0);
    EXPECT_EQ(rs.draw_calls_last_frame(), 0);
}

// The dust draws differ only in their matrix, so five merge into one. White is a second material
// and a second draw.
TEST_F(RenderWorld, TransientDrawsLastOneFrameAndMergePerMaterial)
{
    camera();
    Material dust(Color(0.8f, 0.7f, 0.5f, 0.6f));
    for (int i = 0; i < 5; ++i) {
        rs.draw_transient(*box, dust,
                          glm::translate(glm::mat4(1.0f), glm::vec3(static_cast<float>(i), 0, 0)));
    }
    rs.draw_transient(*box, Material(Color::white()), glm::mat4(1.0f));
    world.frame();
    EXPECT_EQ(rs.draw_calls_last_frame(), 2);
    EXPECT_EQ(rs.stats_last_frame().triangles, 6 * 12);
    // Nothing is submitted again before this frame, so the earlier draws must be gone.
    world.frame();
    EXPECT_EQ(rs.draw_calls_last_frame(), 0);
}

// No camera is made: the UI is drawn without one, and no mesh adds to the draw count.
TEST_F(RenderWorld, UiItemsCountAsDrawsAndAreClearedEachFrame)
{
    UiQuad q;
    q.rect = {10, 10, 100, 20};
    rs.ui().quad(q);
    rs.ui().text({"Hello", {10, 40, 200, 30}, 20.0f});
    rs.ui().rect({0, 0, 0, 10}, Color::red()); // empty: skipped
    // The zero-width rect is still counted on submission and in ui_items; it is skipped only when
    // geometry is made.
    EXPECT_EQ(rs.ui().quad_count(), 2u);
    EXPECT_EQ(rs.ui().text_count(), 1u);
    world.frame();
    EXPECT_EQ(rs.stats_last_frame().ui_items, 3);
    EXPECT_EQ(rs.draw_calls_last_frame(), 1); // one batch: colour quads and glyphs share a draw
    EXPECT_TRUE(rs.ui().empty());
    EXPECT_EQ(rs.stats_last_frame().ui_rebuilds, 1);

    // The same list again keeps last frame's geometry; an item that moved or changed in place
    // has just its vertices rewritten; one of another length, or that appears, builds it anew.
    struct Frame {
        const char* text;
        float quad_x;
        float empty_w;
        int rebuilds;
        int updates;
    };
    // Each row is compared with the frame before it, the first with the frame drawn above. "olleH"
    // has as many glyphs as "Hello", so its vertices are rewritten; "Hello!" has one more and
    // forces a rebuild, as does the empty rect gaining a width of 5.
    const Frame frames[] = {
        {"Hello", 10, 0, 0, 0},  {"Hello", 10, 0, 0, 0},  {"Hello", 30, 0, 0, 1},
        {"olleH", 30, 0, 0, 1},  {"Hello!", 30, 0, 1, 0}, {"Hello!", 30, 5, 1, 0},
        {"Hello!", 10, 5, 0, 1},
    };
    for (const Frame& f : frames) {
        q.rect.x = f.quad_x;
        // The list was cleared by the last frame, so all three items are submitted again, in the
        // same order.
        rs.ui().quad(q);
        rs.ui().text({f.text, {10, 40, 200, 30}, 20.0f});
        rs.ui().rect({0, 0, f.empty_w, 10}, Color::red());
        world.frame();
        EXPECT_EQ(rs.stats_last_frame().ui_rebuilds, f.rebuilds) << f.text << " " << f.quad_x;
        EXPECT_EQ(rs.stats_last_frame().ui_updates, f.updates) << f.text << " " << f.quad_x;
        EXPECT_EQ(rs.stats_last_frame().ui_items, 3) << f.text;
        EXPECT_EQ(rs.draw_calls_last_frame(), 1) << f.text;
    }
}

TEST_F(RenderWorld, UiDrawsBreakOnlyWhereTextureOrClipChanges)
{
    // The quads hold raw pointers, so both textures must live until the last frame is drawn.
    auto a = Texture::solid(Color::red());
    auto b = Texture::solid(Color(0, 0, 1));
    auto quad = [&](const Texture* t, glm::vec4 clip = {0, 0, -1, -1}) {
        UiQuad q;
        q.rect = {0, 0, 10, 10};
        q.texture = t;
        q.clip = clip;
        rs.ui().quad(q);
    };
    struct Case {
        const char* what;
        std::function<void()> fill;
        int draws;
    };
    // Plain quads fit into a draw with any one texture, so mixing them with a costs nothing. Order
    // is kept: a, b, a needs three draws, since joining the two a quads would change what covers
    // what.
    const Case cases[] = {
        {"plain quads and text",
         [&] {
             quad(nullptr);
             rs.ui().text({"a", {0, 0, 50, 20}});
             quad(nullptr);
         },
         1},
        {"one texture among plain quads",
         [&] {
             quad(nullptr);
             quad(a.get());
             quad(nullptr);
             quad(a.get());
         },
         1},
        {"two textures interleaved",
         [&] {
             quad(a.get());
             quad(b.get());
             quad(a.get());
         },
         3},
        {"a clip rect starts a new draw",
         [&] {
             quad(nullptr);
             quad(nullptr, {0, 0, 5, 5});
             quad(nullptr, {0, 0, 5, 5});
         },
         2},
        {"zero fill and clear colour draw nothing",
         [&] {
             UiQuad q;
             q.rect = {0, 0, 10, 10};
             q.fill_method = kUiFillRadial360;
             q.fill_amount = 0.0f;
             rs.ui().quad(q);
             rs.ui().rect({0, 0, 10, 10}, Color::clear());
         },
         0},
    };
    for (const Case& c : cases) {
        c.fill();
        world.frame();
        EXPECT_EQ(rs.draw_calls_last_frame(), c.draws) << c.what;
    }
}

TEST_F(RenderWorld, GetMaterialMakesAPrivateCopy)
{
    MeshRenderer& a = renderer({0, 0, 0}, red);
    MeshRenderer& b = renderer({1, 0, 0}, red);
    a.get_material().color = Color::black();
    EXPECT_EQ(red->color, Color::red());
    EXPECT_EQ(b.material->color, Color::red());
    EXPECT_EQ(a.material->color, Color::black());
    Material* own = &a.get_material();
    // A fresh copy on every call would lose edits made through an earlier reference.
    EXPECT_EQ(own, &a.get_material()); // copied once
    a.set_material(green);
    // A new shared material ends the private copy, so the next call has to copy green and not hand
    // out the shared object.
    EXPECT_EQ(&a.get_material() == green.get(), false);
}

// These settings are static and outlive any one world, so a scene's fog would carry over into the
// next scene without the reset.
TEST_F(RenderWorld, AtmosphereGoesBackToDefaultsWhenTheSceneUnloads)
{
    Atmosphere::fog = true;
    Atmosphere::fog_end = 12.0f;
    // The new scene's load function is empty, so the defaults can only come from the scene change
    // itself.
    world.engine().scenes().add({"Other", -1, {}, [](Scene&, const PreparedScene&) {}});
    world.load_now("Other");
    EXPECT_FALSE(Atmosphere::fog);
    EXPECT_EQ(Atmosphere::fog_end, 250.0f);
}

// A tag beats depth, and a camera that is disabled or on an inactive object is passed over
// whatever its tag or depth.
TEST(Camera, MainPrefersTheTaggedCameraThenTheDeepest)
{
    test::TestWorld world;
    EXPECT_EQ(Camera::main(), nullptr);
    Camera& low = world.spawn<Camera>("low");
    Camera& high = world.spawn<Camera>("high");
    high.depth = 5;
    EXPECT_EQ(Camera::main(), &high);
    high.set_enabled(false);
    EXPECT_EQ(Camera::main(), &low);
    high.set_enabled(true);
    low.go().set_tag("Camera");
    EXPECT_EQ(Camera::main(), &low);
    low.go().set_active(false);
    EXPECT_EQ(Camera::main(), &high);
    destroy(high.go());
    // Lets the destroyed camera go. The tagged one is still inactive, so no camera is left to
    // choose.
    world.frame();
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST(Camera, WorldToScreenAndScreenRayAgree)
{
    test::TestWorld world;
    Camera& cam = world.spawn<Camera>("cam");
    cam.go().set_position({3, 4, -10});
    cam.go().look_at({0, 0, 0});
    const glm::vec3 centre = cam.world_to_screen({0, 0, 0});
    // The camera looks straight at the origin, so it lands in the middle of the screen, and z is
    // the distance: sqrt(9 + 16 + 100), about 11.18.
    EXPECT_NEAR(centre.x, 640.0f, 0.01f);
    EXPECT_NEAR(centre.y, 360.0f, 0.01f);
    EXPECT_NEAR(centre.z, glm::length(glm::vec3(3, 4, -10)), 1e-3f);
    // Up in the world is up on the screen (smaller y), right is right.
    cam.go().set_position({0, 0, -10});
    // The identity rotation, w first, looks along +Z. From z = -10 the point at z = -20 is
    // therefore behind and gets a negative z.
    cam.go().set_rotation(glm::quat(1, 0, 0, 0));
    EXPECT_LT(cam.world_to_screen({0, 1, 0}).y, 360.0f);
    EXPECT_GT(cam.world_to_screen({1, 0, 0}).x, 640.0f);
    EXPECT_LT(cam.world_to_screen({0, 0, -20}).z, 0.0f); // behind
    // Any point along a pixel's ray must project back to that pixel. The off-centre pixels would
    // expose a flipped axis, which the middle one cannot.
    for (glm::vec2 px : {glm::vec2(100, 50), glm::vec2(1200, 700), glm::vec2(640, 360)}) {
        const Ray ray = cam.screen_ray(px);
        const glm::vec3 p = ray.point(7.0f);
        const glm::vec3 back = cam.world_to_screen(p);
        EXPECT_NEAR(back.x, px.x, 0.05f);
        EXPECT_NEAR(back.y, px.y, 0.05f);
    }
}

// Creation order decides between enabled lights, and a disabled one is passed over.
TEST(Light, MainIsTheFirstEnabledLight)
{
    test::TestWorld world;
    EXPECT_EQ(Light::main(), nullptr);
    Light& a = world.spawn<Light>("sun");
    Light& b = world.spawn<Light>("moon");
    EXPECT_EQ(Light::main(), &a);
    a.set_enabled(false);
    EXPECT_EQ(Light::main(), &b);
}

} // namespace
} // namespace hm
