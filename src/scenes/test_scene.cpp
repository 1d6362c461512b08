// The test scene: the three components no game scene carries (the task chain, the mesh
// subtraction and the diagnostic prefs component), placed where a scenario can load, click
// and read them.

#include "scenes/test_scene.hpp"

#include "missions/LevelManager.hpp"
#include "missions/RuntimeCSG.hpp"
#include "platform/core/scene.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/ui/ui_builder.hpp"
#include "progress/PREFS.hpp"

namespace scenes {

namespace {

namespace ui = hm::ui;

void build_test_components(hm::Scene& scene)
{
    auto& camera = scene.create("Camera");
    camera.add<hm::Camera>();
    camera.set_position({0.0f, 2.0f, -6.0f});
    camera.look_at({0.0f, 0.5f, 0.0f});

    // The task chain: one level of three indicators, all named alike as a scene's author may
    // name them. The last one starts shown, so the first advance must switch it off.
    hm::GameObject& chain = scene.create("TaskChain");
    auto& manager = chain.add<LevelManager>();
    hm::GameObject& tasks = scene.create("Tasks");
    InsideLevel level;
    for (int i = 1; i <= 3; ++i) {
        hm::GameObject& indicator = scene.create("Indicator", &tasks);
        indicator.set_active(i == 3);
        level.LevelIndicator.push_back(&indicator);
        level.IndicatorTask.push_back("Task " + std::to_string(i));
        level.LevelEvent.emplace_back();
    }
    manager.TotalLevels.push_back(std::move(level));

    // The mesh subtraction: a sphere cut out of a cube's corner.
    auto cube_look = hm::Material::colored(hm::Color::rgb8(180, 120, 60));
    cube_look->name = "CubeMaterial";
    hm::GameObject& cube = scene.create("Cube");
    cube.add<hm::MeshRenderer>(hm::Mesh::box({1.0f, 1.0f, 1.0f}), cube_look);
    hm::GameObject& sphere = scene.create("Sphere");
    sphere.set_position({0.5f, 0.5f, -0.5f});
    sphere.add<hm::MeshRenderer>(hm::Mesh::sphere(0.6f, 12),
                                 hm::Material::colored(hm::Color::rgb8(60, 120, 180)));
    scene.create("MeshCut").add<RuntimeCSG>();

    // The diagnostic prefs component, and the buttons a tester presses.
    auto& prefs = scene.create("Diagnostics").add<PREFS>();
    hm::GameObject& canvas = ui::canvas(scene, "Canvas");
    ui::button(canvas, "BtnNextTask", "NEXT TASK", ui::bottom(-300, 60, 420, 110),
               [&manager] { manager.UpdateCurrentTask(); });
    ui::button(canvas, "BtnTestPref", "TEST PREF 1", ui::bottom(300, 60, 420, 110),
               [&prefs] { prefs.Func(1); });
}

} // namespace

void register_test_scene(hm::SceneManager& manager)
{
    manager.add({kTestComponentsScene, -1, {}, [](hm::Scene& s, const hm::PreparedScene&) {
                     build_test_components(s);
                 }});
}

} // namespace scenes
