// Rendering throughput on a farm-sized scene: a ground plane, a 40 x 40 field of boxes, 200
// trees and 4 tractors (2,041 meshes), one directional light, fog, no shadows, the camera
// orbiting the field once every 10 seconds. 2 s of warm-up, then 10 s measured.
//
//   render meshes=2041 frames=N seconds=S fps=X
//
// Runs in a window of 1280 x 720 with vsync off; starts its own Xvfb when DISPLAY is unset.
// Options: --warmup S, --seconds S, --screenshot FILE (the last frame, after the run).

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/core/engine.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/light.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/render/render_system.hpp"
#include "platform/render/virtual_display.hpp"

namespace {

using namespace hm;

// Filled by main from the command line; both times are in seconds.
struct Options {
    double warmup = 2.0;
    double measured = 10.0;
    std::string screenshot; // written after the measured run
};

// Runs once, when main processes the pending load. The renderers share a handful of meshes and
// materials through shared pointers. The mesh count is 1 ground + 1,600 beds + 200 x 2 tree parts
// + 4 x 10 tractor parts = 2,041, so adding an object changes the printed figure and makes older
// results incomparable.
void build_scene(Scene& scene)
{
    // Ground.
    GameObject& ground = scene.create("Ground");
    ground.add<MeshRenderer>(Mesh::plane(200.0f, 200.0f),
                             Material::colored(Color::rgb8(96, 140, 70)), true);

    // The field: 40 x 40 beds of 2 x 0.5 x 2 in four earth colours, alternating.
    auto bed = Mesh::box({2.0f, 0.5f, 2.0f});
    const std::shared_ptr<Material> earth[4] = {
        Material::colored(Color::rgb8(110, 78, 50)), Material::colored(Color::rgb8(134, 98, 62)),
        Material::colored(Color::rgb8(92, 66, 44)), Material::colored(Color::rgb8(150, 116, 76))};
    GameObject& field = scene.create("Field");
    // Beds are 2 units wide, so this pitch leaves a 0.2 gap between neighbours.
    constexpr float kPitch = 2.2f;
    for (int z = 0; z < 40; ++z) {
        for (int x = 0; x < 40; ++x) {
            GameObject& b = scene.create("Bed", &field);
            // 19.5 is the middle of the indices 0 to 39, which centres the field on the origin: x
            // = 0 lands at -42.9 and x = 39 at 42.9.
            b.set_local_position({(static_cast<float>(x) - 19.5f) * kPitch, 0.25f,
                                  (static_cast<float>(z) - 19.5f) * kPitch});
            // The sum makes diagonal stripes, so beds next to each other in a row or column differ
            // in material: x = 1, z = 2 takes earth[3], and x = 2, z = 2 takes earth[0].
            b.add<MeshRenderer>(bed, earth[(x + z) % 4], true);
        }
    }

    // Trees around the field: trunk and crown.
    auto trunk = Mesh::cylinder(0.3f, 3.0f);
    auto crown = Mesh::sphere(1.5f);
    auto bark = Material::colored(Color::rgb8(100, 70, 40));
    auto leaves = Material::colored(Color::rgb8(50, 110, 45));
    // A fixed seed puts the trees in the same places on every run, which keeps runs comparable.
    uint32_t seed = 12345;
    auto next = [&seed] {
        // The unsigned product wraps modulo 2^32, which is well defined and part of how the
        // sequence works.
        seed = seed * 1664525u + 1013904223u;
        // Keeps the upper 24 bits, which a float holds exactly, and divides by 2^24, so the result
        // is at least 0 and below 1.
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 200; ++i) {
        // Each tree takes two draws, angle first and then radius; one more draw here would move
        // every later tree.
        const float angle = next() * 6.2831853f;
        const float radius = 58.0f + next() * 38.0f;
        GameObject& tree = scene.create("Tree");
        tree.set_position({std::cos(angle) * radius, 0.0f, std::sin(angle) * radius});
        GameObject& t = scene.create("Trunk", &tree);
        t.set_local_position({0.0f, 1.5f, 0.0f});
        t.add<MeshRenderer>(trunk, bark, true);
        GameObject& c = scene.create("Crown", &tree);
        c.set_local_position({0.0f, 4.0f, 0.0f});
        c.add<MeshRenderer>(crown, leaves, true);
    }

    // Tractors: six boxes and four wheels each, parked at the field's corners.
    auto chassis = Mesh::box({1.6f, 0.6f, 3.2f});
    auto hood = Mesh::box({1.2f, 0.7f, 1.4f});
    auto cab = Mesh::box({1.4f, 1.4f, 1.3f});
    auto roof = Mesh::box({1.6f, 0.12f, 1.5f});
    auto exhaust = Mesh::box({0.12f, 0.8f, 0.12f});
    auto hitch = Mesh::box({0.8f, 0.3f, 0.5f});
    auto big_wheel = Mesh::cylinder(0.8f, 0.5f);
    auto small_wheel = Mesh::cylinder(0.5f, 0.4f);
    auto paint = Material::colored(Color::rgb8(200, 40, 30));
    auto dark = Material::colored(Color::rgb8(40, 40, 40));
    auto glass = Material::colored(Color::rgb8(150, 190, 210));
    // The field's outer edge is at 42.9 + 1 = 43.9, so 48 puts the tractors' centres just beyond
    // its corners.
    const glm::vec3 corners[4] = {{-48, 0, -48}, {48, 0, -48}, {-48, 0, 48}, {48, 0, 48}};
    for (int i = 0; i < 4; ++i) {
        GameObject& tractor = scene.create("Tractor");
        tractor.set_position(corners[i]);
        tractor.set_euler_angles({0.0f, 45.0f + 90.0f * static_cast<float>(i), 0.0f});
        // One piece of a tractor, placed relative to the tractor object; `wheel` picks both the
        // object's name and the extra turn below.
        struct Part {
            std::shared_ptr<Mesh> mesh;
            std::shared_ptr<Material> material;
            glm::vec3 at;
            bool wheel;
        };
        const Part parts[] = {{chassis, paint, {0, 0.9f, 0}, false},
                              {hood, paint, {0, 1.5f, 0.8f}, false},
                              {cab, glass, {0, 1.9f, -0.8f}, false},
                              {roof, paint, {0, 2.66f, -0.8f}, false},
                              {exhaust, dark, {0.4f, 2.2f, 1.2f}, false},
                              {hitch, dark, {0, 0.6f, -1.8f}, false},
                              {big_wheel, dark, {-1.0f, 0.8f, -0.9f}, true},
                              {big_wheel, dark, {1.0f, 0.8f, -0.9f}, true},
                              {small_wheel, dark, {-0.9f, 0.5f, 1.1f}, true},
                              {small_wheel, dark, {0.9f, 0.5f, 1.1f}, true}};
        for (const Part& p : parts) {
            GameObject& g = scene.create(p.wheel ? "Wheel" : "Body", &tractor);
            g.set_local_position(p.at);
            if (p.wheel) {
                // The tree trunks use the same kind of cylinder unturned and stand upright, so a
                // quarter turn about z lays a wheel's axis across the tractor.
                g.set_local_euler_angles({0.0f, 0.0f, 90.0f});
            }
            g.add<MeshRenderer>(p.mesh, p.material, false);
        }
    }

    GameObject& sun = scene.create("Directional Light");
    sun.set_euler_angles({50.0f, -30.0f, 0.0f});
    sun.add<Light>();
    // These are statics, not part of the scene, so they stay set until something else changes
    // them.
    Atmosphere::fog = true;
    Atmosphere::fog_color = Color::rgb8(170, 195, 215);
    Atmosphere::fog_start = 40.0f;
    Atmosphere::fog_end = 220.0f;

    GameObject& cam = scene.create("Camera");
    cam.set_tag("Camera");
    Camera& c = cam.add<Camera>();
    c.field_of_view = 60.0f;
    c.far_clip = 400.0f;
    // Matching the fog colour lets distant objects fade into the background. The fog colour must
    // already be set when this reads it.
    c.background = Atmosphere::fog_color;
}

// Works out the position from the total time instead of adding a step per frame, so the path is
// the same at any frame rate. At t = 2.5 the angle is a quarter turn and the camera is at about
// (0, 25, 60). A measured run of 10 seconds covers one full orbit, wherever the warm-up ended.
void place_camera(double t)
{
    Camera* cam = Camera::main();
    if (!cam) {
        return;
    }
    const double angle = t / 10.0 * 6.283185307179586;
    cam->go().set_position({static_cast<float>(std::cos(angle) * 60.0), 25.0f,
                            static_cast<float>(std::sin(angle) * 60.0)});
    // Must follow the move, since the direction depends on the new position.
    cam->go().look_at({0.0f, 0.0f, 0.0f});
}

} // namespace

int main(int argc, char** argv)
{
    Options opt;
    // An unknown option, or one without its value, is skipped silently; atof turns text that is
    // not a number into 0.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc) {
            opt.measured = std::atof(argv[++i]);
        } else if (a == "--warmup" && i + 1 < argc) {
            opt.warmup = std::atof(argv[++i]);
        } else if (a == "--screenshot" && i + 1 < argc) {
            opt.screenshot = argv[++i];
        }
    }
    std::string error;
    // Declared before the engine so that it is destroyed after it: the display has to outlive the
    // window.
    auto display = VirtualDisplay::start_if_needed(&error);
    if (!error.empty()) {
        std::fprintf(stderr, "render bench: %s\n", error.c_str());
        return 1;
    }

    Engine engine;
    engine.log().set_echo(false);
    RenderSystem::Options ro;
    ro.headless = false;
    ro.width = 1280;
    ro.height = 720;
    // With vsync on, the frame rate would be held to the display's refresh rate.
    ro.vsync = false;
    ro.title = "Harrowmere render bench";
    RenderSystem& rs = engine.add_system(std::make_unique<RenderSystem>(ro));
    if (!rs.window_open()) {
        std::fprintf(stderr, "render bench: no OpenGL window\n");
        return 1;
    }
    engine.scenes().add({"Bench", -1, {}, [](Scene& s, const PreparedScene&) { build_scene(s); }});
    engine.scenes().load("Bench");
    // Carries out the load now instead of at the end of the first frame, so the mesh count below
    // sees the built scene.
    engine.scenes().process_pending();
    const size_t meshes = MeshRenderer::all().size();

    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    auto last = start;
    long frames = 0;
    // Negative means still warming up; afterwards it holds the time at which measuring began.
    double measured_start = -1.0;
    for (;;) {
        // One clock reading serves both the total time and the frame's delta, so the two agree.
        const auto now = clock::now();
        const double t = std::chrono::duration<double>(now - start).count();
        const float dt = static_cast<float>(std::chrono::duration<double>(now - last).count());
        last = now;
        if (measured_start < 0.0 && t >= opt.warmup) {
            measured_start = t;
            // Drops the warm-up frames; the frame drawn later in this pass is the first one
            // counted.
            frames = 0;
        }
        // Tested before the next frame is drawn, so the count and the time cover the same finished
        // frames. The division uses the real elapsed time, which runs slightly over the request:
        // 600 frames in 10.01 s print as 59.9 fps.
        if (measured_start >= 0.0 && t - measured_start >= opt.measured) {
            const double seconds = t - measured_start;
            std::printf("render meshes=%zu frames=%ld seconds=%.2f fps=%.1f\n", meshes, frames,
                        seconds, static_cast<double>(frames) / seconds);
            std::fflush(stdout);
            // Comes after the result is taken, so writing the image costs the measurement nothing.
            // A failure is only reported; the exit code stays 0.
            if (!opt.screenshot.empty() && !rs.screenshot(opt.screenshot)) {
                std::fprintf(stderr, "render bench: cannot write %s\n", opt.screenshot.c_str());
            }
            // Goes to stderr, which leaves the result line alone on stdout.
            std::fprintf(stderr, "renderer: %s, draw calls per frame: %d, triangles: %d\n",
                         rs.gl_renderer().c_str(), rs.draw_calls_last_frame(),
                         rs.stats_last_frame().triangles);
            break;
        }
        place_camera(t);
        engine.frame(dt);
        ++frames;
        // Quitting early ends the run with no result line, still with exit code 0.
        if (engine.platform().quit_requested()) {
            break;
        }
    }
    engine.shutdown();
    return 0;
}
