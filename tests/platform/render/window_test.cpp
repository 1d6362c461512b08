// A real window under Xvfb with Mesa's software OpenGL: a known scene is drawn, captured and
// read back. The test starts its own Xvfb when DISPLAY is unset.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include "platform/render/camera.hpp"
#include "platform/render/light.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/render/render_system.hpp"
#include "platform/render/virtual_display.hpp"
#include "support/temp_dir.hpp"
#include "support/test_world.hpp"

namespace hm {
namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    Color at(int x, int y) const
    {
        const size_t i =
            (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return Color::rgb8(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]);
    }
};

Image read_png(const std::filesystem::path& file)
{
    Image img;
    png_image p{};
    p.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&p, file.c_str())) {
        return img;
    }
    p.format = PNG_FORMAT_RGBA;
    img.width = static_cast<int>(p.width);
    img.height = static_cast<int>(p.height);
    img.rgba.resize(PNG_IMAGE_SIZE(p));
    if (!png_image_finish_read(&p, nullptr, img.rgba.data(), 0, nullptr)) {
        img = Image{};
    }
    return img;
}

float difference(Color a, Color b)
{
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") && !VirtualDisplay::xvfb_installed()) {
            GTEST_SKIP() << "Xvfb is not installed and there is no DISPLAY";
        }
        std::string error;
        display_ = VirtualDisplay::start_if_needed(&error);
        ASSERT_TRUE(error.empty()) << error;
        ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        RenderSystem::Options o;
        o.headless = false;
        o.width = 640;
        o.height = 360;
        o.vsync = false;
        o.title = "render test";
        rs_ = &world_.engine().add_system(std::make_unique<RenderSystem>(o));
        ASSERT_TRUE(rs_->window_open()) << "no OpenGL 3.3 window";
    }

    std::unique_ptr<VirtualDisplay> display_;
    test::TestWorld world_;
    RenderSystem* rs_ = nullptr;
};

TEST_F(WindowTest, SceneAndUiShowInTheScreenshot)
{
    EXPECT_EQ(world_.engine().screen().width, rs_->drawable_size().x);
    EXPECT_EQ(world_.engine().screen().height, rs_->drawable_size().y);
    const Color sky = Color::rgb8(40, 60, 160);
    GameObject& cam = world_.create("Camera");
    cam.set_position({3, 0, -6});
    cam.set_tag("Camera");
    cam.add<Camera>().background = sky;
    GameObject& sun = world_.create("Sun");
    sun.set_euler_angles({50, -30, 0});
    sun.add<Light>();
    // Two static boxes sharing mesh, material and batch cell (baked into one mesh) and a
    // moving sphere between them.
    auto box_mesh = Mesh::box({1.5f, 1.5f, 1.5f});
    auto red = Material::colored(Color::rgb8(220, 30, 30));
    for (float x : {0.5f, 5.5f}) {
        GameObject& box = world_.create("Box");
        box.set_position({x, 0, 0});
        box.set_euler_angles({0, 30, 0});
        box.add<MeshRenderer>(box_mesh, red, true);
    }
    GameObject& ball = world_.create("Ball");
    ball.set_position({3, 0, 0});
    ball.add<MeshRenderer>(Mesh::sphere(0.8f), Material::colored(Color::rgb8(30, 200, 40)));
    world_.settle();

    UiQuad quad;
    quad.rect = {20, 20, 80, 40};
    quad.color = Color::white();
    rs_->ui().quad(quad);
    // Filled images: half of a bar from the left, a quarter clockwise from the top.
    UiQuad bar;
    bar.rect = {400, 20, 200, 20};
    bar.color = Color::rgb8(0, 255, 255);
    bar.fill_method = kUiFillHorizontal;
    bar.fill_amount = 0.5f;
    rs_->ui().quad(bar);
    UiQuad dial;
    dial.rect = {500, 250, 100, 100};
    dial.color = Color::rgb8(255, 0, 255);
    dial.fill_method = kUiFillRadial360;
    dial.fill_origin = 2;
    dial.fill_amount = 0.25f;
    rs_->ui().quad(dial);
    // A rounded panel and an image: each run of the UI is drawn by a program made for what it
    // holds, so both must still show.
    UiQuad panel;
    panel.rect = {120, 60, 100, 56};
    panel.color = Color::rgb8(0, 200, 100);
    panel.corner_radius = 28;
    rs_->ui().quad(panel);
    const auto orange = Texture::solid(Color::rgb8(255, 128, 0));
    UiQuad image;
    image.rect = {250, 60, 56, 56};
    image.texture = orange.get();
    rs_->ui().quad(image);
    UiText text;
    text.text = "HARVEST";
    text.rect = {20, 280, 300, 60};
    text.size = 40;
    text.color = Color::rgb8(255, 230, 0);
    rs_->ui().text(text);
    world_.frame();
    EXPECT_GE(rs_->draw_calls_last_frame(), 2);
    EXPECT_FALSE(rs_->gl_renderer().empty());

    const hm::test::TempDir dir("render");
    ASSERT_FALSE(dir.path().empty());
    const auto file = dir.path() / "frame.png";
    ASSERT_TRUE(rs_->screenshot(file));
    const Image img = read_png(file);
    if (const char* keep = std::getenv("HM_KEEP_SCREENSHOT")) {
        std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::remove(file);
    ASSERT_EQ(img.width, rs_->drawable_size().x);
    ASSERT_EQ(img.height, rs_->drawable_size().y);

    // Background in a corner, untouched.
    EXPECT_LT(difference(img.at(img.width - 4, 4), sky), 0.05f);
    // The boxes left and right: lit red; the ball in the middle: green.
    Camera* main = Camera::main();
    ASSERT_NE(main, nullptr);
    for (float x : {0.5f, 5.5f}) {
        const glm::vec3 px = main->world_to_screen({x, 0, 0});
        const Color c = img.at(static_cast<int>(px.x), static_cast<int>(px.y));
        EXPECT_GT(difference(c, sky), 0.5f) << x;
        EXPECT_GT(c.r, c.g + 0.3f) << x;
    }
    const Color mid = img.at(img.width / 2, img.height / 2);
    EXPECT_GT(mid.g, mid.r + 0.3f);
    EXPECT_GT(mid.g, mid.b + 0.3f);
    // The white quad.
    EXPECT_LT(difference(img.at(60, 40), Color::white()), 0.05f);
    const Color cyan = Color::rgb8(0, 255, 255);
    const Color magenta = Color::rgb8(255, 0, 255);
    EXPECT_LT(difference(img.at(450, 30), cyan), 0.05f);
    EXPECT_LT(difference(img.at(550, 30), sky), 0.05f);
    EXPECT_LT(difference(img.at(575, 275), magenta), 0.05f); // upper right quarter
    for (glm::ivec2 p : {glm::ivec2(525, 275), glm::ivec2(525, 325), glm::ivec2(575, 325)}) {
        EXPECT_GT(difference(img.at(p.x, p.y), magenta), 0.5f) << p.x << "," << p.y;
    }
    EXPECT_LT(difference(img.at(170, 88), panel.color), 0.05f);
    EXPECT_LT(difference(img.at(121, 61), sky), 0.05f) << "the panel's corner is cut";
    EXPECT_LT(difference(img.at(278, 88), Color::rgb8(255, 128, 0)), 0.05f);
    // The text: plenty of yellow-ish pixels inside its rect, none of it outside.
    int lit = 0;
    for (int y = 280; y < 340; ++y) {
        for (int x = 20; x < 320; ++x) {
            const Color c = img.at(x, y);
            if (c.r > 0.6f && c.g > 0.5f && c.b < 0.4f) {
                ++lit;
            }
        }
    }
    EXPECT_GT(lit, 300);
    EXPECT_LT(difference(img.at(400, 310), sky), 0.05f);
}

TEST_F(WindowTest, ABakedBatchWhoseVerticesOnlyTheGpuHoldsIsMergedAgainWhenAMemberMoves)
{
    const Color sky = Color::rgb8(40, 60, 160);
    GameObject& cam = world_.create("Camera");
    cam.set_position({3, 0, -6});
    cam.set_tag("Camera");
    cam.add<Camera>().background = sky;
    auto box_mesh = Mesh::box({1.0f, 1.0f, 1.0f});
    auto red = Material::colored(Color::rgb8(220, 30, 30));
    GameObject* boxes[2] = {};
    for (int i = 0; i < 2; ++i) {
        boxes[i] = &world_.create("Box");
        boxes[i]->set_position({i == 0 ? 0.0f : 6.0f, 0, 0});
        boxes[i]->add<MeshRenderer>(box_mesh, red, true);
    }
    world_.settle();
    world_.frame(); // merged, uploaded, and the merged vertices let go

    // The first move finds no vertices to rewrite: the batch is merged again, and keeps them,
    // so the next move rewrites the member in place.
    boxes[1]->set_position({4.5f, 1.0f, 0});
    world_.frame();
    EXPECT_EQ(rs_->stats_last_frame().batch_rebuilds, 1);
    EXPECT_EQ(rs_->stats_last_frame().batch_updates, 0);
    boxes[1]->set_position({3.0f, 0, 0});
    world_.frame();
    EXPECT_EQ(rs_->stats_last_frame().batch_rebuilds, 0);
    EXPECT_EQ(rs_->stats_last_frame().batch_updates, 1);

    const hm::test::TempDir dir("render-baked");
    const auto file = dir.path() / "frame.png";
    ASSERT_TRUE(rs_->screenshot(file));
    const Image img = read_png(file);
    ASSERT_EQ(img.width, rs_->drawable_size().x);
    Camera* main = Camera::main();
    ASSERT_NE(main, nullptr);
    auto seen = [&](glm::vec3 p) {
        const glm::vec3 px = main->world_to_screen(p);
        return img.at(static_cast<int>(px.x), static_cast<int>(px.y));
    };
    for (glm::vec3 at : {glm::vec3(0, 0, 0), glm::vec3(3, 0, 0)}) {
        EXPECT_GT(seen(at).r, seen(at).b + 0.3f) << "a box at x " << at.x;
    }
    for (glm::vec3 gone : {glm::vec3(6, 0, 0), glm::vec3(4.5f, 1.0f, 0)}) {
        EXPECT_LT(difference(seen(gone), sky), 0.05f) << "no box left at x " << gone.x;
    }
}

// The two ways the game comes to a context that holds nothing of its own: a window opened
// again, and a context the browser took away and gave back empty while the window stayed.
enum class NewContext { WindowOpenedAgain, LostAndGivenBack };

class NewContextTest : public WindowTest, public ::testing::WithParamInterface<NewContext> {};

TEST_P(NewContextTest, DrawsTheSameFrame)
{
    // Something of every kind the GPU holds: mesh programs lit and textured, a baked batch
    // whose vertices only the GPU keeps, an instanced batch (crops with a far look), a moving
    // renderer's streamed instances, a texture painted by region (the map), and UI text,
    // rounded panels and images. None of it may be drawn from the old context's ids.
    GameObject& cam = world_.create("Camera");
    cam.set_position({3, 2, -7});
    cam.set_euler_angles({10, 0, 0});
    cam.set_tag("Camera");
    cam.add<Camera>().background = Color::rgb8(40, 60, 160);
    GameObject& sun = world_.create("Sun");
    sun.set_euler_angles({50, -30, 0});
    sun.add<Light>();
    auto box_mesh = Mesh::box({1.2f, 1.2f, 1.2f});
    auto red = Material::colored(Color::rgb8(220, 30, 30));
    for (float x : {-0.5f, 6.5f}) {
        world_.create("Box").add<MeshRenderer>(box_mesh, red, true).go().set_position({x, 0, 0});
    }
    auto crop_mesh = Mesh::cylinder(0.2f, 0.8f);
    auto crop_far = Mesh::box({0.4f, 0.8f, 0.4f});
    auto green = Material::colored(Color::rgb8(60, 180, 40));
    for (int i = 0; i < 6; ++i) {
        GameObject& crop = world_.create("Crop");
        crop.set_position({static_cast<float>(i), -0.6f, 2.0f});
        auto& r = crop.add<MeshRenderer>(crop_mesh, green, true);
        r.lod_mesh = crop_far;
        r.lod_distance = 40.0f;
    }
    auto checker = Material::colored(Color::white());
    checker->main_texture = textures::checker(Color::rgb8(250, 250, 250), Color::rgb8(20, 20, 20));
    GameObject& ground = world_.create("Ground");
    ground.set_position({3, -1, 3});
    ground.add<MeshRenderer>(Mesh::plane(12, 8), checker, true);
    GameObject& ball = world_.create("Ball");
    ball.set_position({3, 0.5f, 0});
    ball.add<MeshRenderer>(Mesh::sphere(0.7f), Material::colored(Color::rgb8(240, 200, 30)));
    world_.settle();

    auto map = Texture::make(32, 32, [](int, int) { return Color::rgb8(30, 90, 30); });
    map->smooth = false;
    auto draw_ui = [&] {
        UiQuad panel;
        panel.rect = {20, 20, 120, 60};
        panel.color = Color::rgb8(0, 200, 100);
        panel.corner_radius = 20;
        rs_->ui().quad(panel);
        UiQuad picture;
        picture.rect = {500, 20, 128, 128};
        picture.texture = map.get();
        rs_->ui().quad(picture);
        UiText text;
        text.text = "FIELD 7";
        text.rect = {20, 280, 300, 60};
        text.size = 40;
        text.color = Color::rgb8(255, 230, 0);
        rs_->ui().text(text);
    };
    draw_ui();
    world_.frame();
    // The map is painted where the tractor went after its first upload: only that region goes
    // to the GPU then, and the whole picture must come back in the new context.
    for (int y = 8; y < 16; ++y) {
        for (int x = 4; x < 20; ++x) {
            map->set_pixel(x, y, Color::rgb8(200, 150, 60));
        }
    }
    map->mark_modified({4, 8, 20, 16});
    draw_ui();
    world_.frame();
    const hm::test::TempDir dir("render-reopen");
    ASSERT_TRUE(rs_->screenshot(dir.path() / "before.png"));

    if (GetParam() == NewContext::WindowOpenedAgain) {
        ASSERT_TRUE(rs_->reopen_window());
    } else {
        rs_->context_lost();
        rs_->context_lost(); // the page and the frame may both say so
        ASSERT_TRUE(rs_->context_is_lost());
        // The game plays on with nothing drawn, its UI the same as before (so only a context
        // given back can tell the UI's upload is gone), and no frame to read back.
        for (int i = 0; i < 3; ++i) {
            draw_ui();
            world_.frame();
        }
        EXPECT_FALSE(rs_->screenshot(dir.path() / "lost.png"));
        rs_->context_restored();
        ASSERT_FALSE(rs_->context_is_lost());
    }
    ASSERT_TRUE(rs_->window_open());
    draw_ui();
    world_.frame();
    ASSERT_TRUE(rs_->screenshot(dir.path() / "after.png"));

    const Image before = read_png(dir.path() / "before.png");
    const Image after = read_png(dir.path() / "after.png");
    ASSERT_GT(before.width, 0);
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    int differing = 0;
    int first_x = -1, first_y = -1;
    for (int y = 0; y < before.height; ++y) {
        for (int x = 0; x < before.width; ++x) {
            if (difference(before.at(x, y), after.at(x, y)) > 0.02f) {
                if (differing++ == 0) {
                    first_x = x;
                    first_y = y;
                }
            }
        }
    }
    EXPECT_EQ(differing, 0) << "first at " << first_x << "," << first_y;
    // And the frame is the scene, not two equally empty pictures.
    EXPECT_GT(difference(before.at(548, 68), Color::rgb8(30, 90, 30)), 0.5f) << "painted map";
    Camera* main = Camera::main();
    ASSERT_NE(main, nullptr);
    const glm::vec3 box = main->world_to_screen({-0.5f, 0, 0});
    const Color c = before.at(static_cast<int>(box.x), static_cast<int>(box.y));
    EXPECT_GT(c.r, c.b + 0.3f) << "the baked box";
}

INSTANTIATE_TEST_SUITE_P(WindowTest, NewContextTest,
                         ::testing::Values(NewContext::WindowOpenedAgain,
                                           NewContext::LostAndGivenBack),
                         [](const ::testing::TestParamInfo<NewContext>& info) {
                             return info.param == NewContext::WindowOpenedAgain
                                        ? "WindowOpenedAgain"
                                        : "LostAndGivenBack";
                         });

TEST_F(WindowTest, WindowEventsReachInputAndPlatform)
{
    world_.frame(); // the window's own first events (pointer entering) go by
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 30;
    e.button.y = 40;
    SDL_PushEvent(&e);
    world_.frame();
    EXPECT_TRUE(world_.engine().input().back_pressed());
    EXPECT_TRUE(world_.engine().input().pointer_down());
    EXPECT_NEAR(world_.engine().input().pointer_position().x,
                30.0f * world_.engine().screen().dpi_scale, 0.01f);

    bool focused = true;
    rs_->on_focus_changed = [&](bool f) { focused = f; };
    e = SDL_Event{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    world_.frame();
    EXPECT_FALSE(focused);
    EXPECT_TRUE(world_.engine().platform().quit_requested());
}

TEST_F(WindowTest, WhatIsHeldWhenTheWindowGoesIsLetGoInTheNextOne)
{
    world_.frame(); // the window's own first events go by
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_w;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 7;
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.5f;
    SDL_PushEvent(&e);
    world_.frame();
    Input& input = world_.engine().input();
    ASSERT_TRUE(input.key(Key::W));
    ASSERT_TRUE(input.pointer_held());
    ASSERT_GT(input.drive().throttle, 0.0f);

    // No release comes from a window that is gone: the tractor would drive on by itself.
    ASSERT_TRUE(rs_->reopen_window());
    world_.frame();
    EXPECT_FALSE(input.key(Key::W));
    EXPECT_FALSE(input.pointer_held());
    EXPECT_EQ(input.drive().throttle, 0.0f);
    // A finger in the new window is given the first finger id again.
    e = SDL_Event{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 9;
    SDL_PushEvent(&e);
    world_.frame();
    ASSERT_EQ(input.pointers().size(), 2u);
    EXPECT_EQ(input.pointers().back().id, 1u);
    EXPECT_TRUE(input.pointers().back().held);
}

TEST_F(WindowTest, AFrameThatWouldDrawTheSamePictureIsNotDrawnAgain)
{
    GameObject& cam = world_.create("Camera");
    cam.set_position({3, 0, -6});
    cam.set_tag("Camera");
    cam.add<Camera>();
    world_.create("Sun").add<Light>();
    world_.create("Box").add<MeshRenderer>(Mesh::box({1, 1, 1}),
                                           Material::colored(Color::rgb8(200, 40, 40)), true);
    GameObject& ball = world_.create("Ball");
    ball.set_position({3, 0, 0});
    auto& ball_renderer =
        ball.add<MeshRenderer>(Mesh::sphere(0.8f), Material::colored(Color::rgb8(30, 200, 40)));
    world_.settle();
    std::string label = "FIELD";
    // One frame with the UI a screen would submit; whether it drew.
    auto frame = [&] {
        UiText text;
        text.text = label;
        text.rect = {20, 20, 300, 60};
        text.size = 40;
        rs_->ui().text(text);
        world_.frame();
        return rs_->drew_last_frame();
    };
    EXPECT_TRUE(frame());
    EXPECT_TRUE(frame()) << "every frame draws until asked otherwise";
    rs_->set_skip_unchanged(true);
    EXPECT_TRUE(frame()) << "the first frame after the switch draws";
    EXPECT_FALSE(frame());
    EXPECT_FALSE(frame()) << "a screen at rest is not drawn again";

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"the ball moves",
         [&] {
             ball.set_position({3, 0.5f, 0});
         }},
        {"the ball's colour", [&] { ball_renderer.get_material().color = Color::white(); }},
        {"the ball is hidden", [&] { ball.set_active(false); }},
        {"the camera turns",
         [&] {
             cam.set_euler_angles({0, 5, 0});
         }},
        {"the fog comes", [] { Atmosphere::fog = true; }},
        {"a text changes", [&] { label = "FIELD 50%"; }},
    };
    for (const Change& c : changes) {
        c.make();
        EXPECT_TRUE(frame()) << c.what << ": drawn";
        EXPECT_FALSE(frame()) << c.what << ": then at rest again";
    }
    Atmosphere::reset();
    EXPECT_TRUE(frame());

    // A held frame draws nothing, whatever changed; the change shows with the next one.
    label = "FIELD 60%";
    rs_->hold_next_frame();
    EXPECT_FALSE(frame());
    EXPECT_TRUE(frame());
    EXPECT_FALSE(frame());

    // A context given back is empty: its first frame draws.
    rs_->context_lost();
    EXPECT_FALSE(frame());
    rs_->context_restored();
    EXPECT_TRUE(frame());
}

TEST_F(WindowTest, ScreenshotBeforeAnyFrameOrToABadPathFails)
{
    EXPECT_FALSE(rs_->screenshot(std::filesystem::temp_directory_path() / "hm_never.png"));
    world_.frame();
    EXPECT_FALSE(rs_->screenshot("/nonexistent-dir/shot.png"));
}

} // namespace
} // namespace hm

namespace hm {
namespace {

// The sun's shadow in a drawn frame: a post stands on a floor in a low sun; a floor point
// behind it, on the line away from the sun, is darker than one beside it out in the light, at
// each quality with shadows; with them off the two points are alike, so the darkening is the
// shadow's and not the floor's own shading.
TEST_F(WindowTest, AShadowedPointIsDarkerThanALitOne)
{
    GameObject& cam = world_.create("Camera");
    cam.set_position({10, 8, 2.5f}); // from the side, so the post hides neither point
    cam.look_at({0, 0, 2.5f});
    cam.set_tag("Camera");
    cam.add<Camera>().background = Color::rgb8(140, 180, 220);
    GameObject& sun = world_.create("Sun");
    sun.set_euler_angles({35, 0, 0}); // shining down and towards +z
    sun.add<Light>();
    GameObject& floor = world_.create("Floor");
    floor.add<MeshRenderer>(Mesh::plane(40, 40), Material::colored(Color::rgb8(180, 170, 150)),
                            true);
    GameObject& post = world_.create("Post");
    post.set_position({0, 1.5f, 0});
    post.add<MeshRenderer>(Mesh::box({1.0f, 3.0f, 1.0f}),
                           Material::colored(Color::rgb8(200, 60, 40)));
    world_.settle();
    // The post's shadow falls along +z from its foot: 3 m tall at 35 degrees reaches ~4.3 m.
    const glm::vec3 shadowed{0.0f, 0.0f, 2.5f};
    const glm::vec3 lit{3.0f, 0.0f, 2.5f};
    Camera* main = Camera::main();
    ASSERT_NE(main, nullptr);
    const hm::test::TempDir dir("render-shadow");
    auto brightness = [&](ShadowQuality q, const char* name) {
        rs_->set_shadow_quality(q);
        world_.frame();
        world_.frame();
        const auto file = dir.path() / name;
        EXPECT_TRUE(rs_->screenshot(file));
        const Image img = read_png(file);
        auto at = [&](const glm::vec3& p) {
            const glm::vec3 px = main->world_to_screen(p);
            const Color c = img.at(static_cast<int>(px.x), static_cast<int>(px.y));
            return c.r + c.g + c.b;
        };
        return std::pair{at(shadowed), at(lit)};
    };
    for (ShadowQuality q : {ShadowQuality::Low, ShadowQuality::High}) {
        const auto [dark, light] = brightness(q, q == ShadowQuality::Low ? "low.png" : "high.png");
        EXPECT_LT(dark, light * 0.8f) << "quality " << static_cast<int>(q);
    }
    const auto [dark, light] = brightness(ShadowQuality::Off, "off.png");
    EXPECT_NEAR(dark, light, 0.06f) << "no shadows, one floor";
}

} // namespace
} // namespace hm

namespace hm {
namespace {

// A picture painted in place (the minimap: only the changed rows go up) right after text was
// drawn reaches its own texture, not the font's that the text left bound: the new paint shows.
TEST_F(WindowTest, APicturePaintedAfterTextShowsItsNewPaint)
{
    auto map = std::make_shared<Texture>(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            map->set_pixel(x, y, Color::rgb8(30, 90, 30));
        }
    }
    map->mark_modified();
    auto draw = [&] {
        UiText text;
        text.text = "FIELD";
        text.rect = {20, 100, 400, 80};
        text.size = 60;
        text.color = Color::rgb8(255, 230, 0);
        rs_->ui().text(text);
        UiQuad picture;
        picture.rect = {500, 200, 128, 128};
        picture.texture = map.get();
        rs_->ui().quad(picture);
        world_.frame();
    };
    draw();
    draw();
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            map->set_pixel(x, y, Color::rgb8(200, 150, 60));
        }
    }
    map->mark_modified({0, 0, 16, 16});
    draw();
    const hm::test::TempDir dir("render-painted");
    ASSERT_TRUE(rs_->screenshot(dir.path() / "painted.png"));
    const Image img = read_png(dir.path() / "painted.png");
    EXPECT_LT(difference(img.at(520, 220), Color::rgb8(200, 150, 60)), 0.08f) << "new paint";
    EXPECT_LT(difference(img.at(610, 310), Color::rgb8(30, 90, 30)), 0.08f) << "old paint";
}

} // namespace
} // namespace hm
