// The chase camera's view of a hitched field implement: the smallest keeps the level's view,
// a bigger one stands the camera farther back and higher, by its reach and its width.

#include <array>

#include <gtest/gtest.h>

#include "missions/implement_view.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "support/test_world.hpp"

namespace {

using hm::test::TestWorld;

hm::GameObject& implement(TestWorld& world, glm::vec3 size)
{
    hm::GameObject& m = world.create("Implement");
    m.add<hm::MeshRenderer>(hm::Mesh::box(size), hm::Material::colored(hm::Color::white()));
    return m;
}

TEST(ImplementView, TheSmallestKeepsTheLevelsViewABiggerOneStandsFartherAndHigher)
{
    TestWorld world;
    const std::array<hm::GameObject*, 4> machines = {
        &implement(world, {3.6f, 0.5f, 1.2f}), // reach 1.8: the smallest
        &implement(world, {4.2f, 0.5f, 1.2f}), // a wider boom: reach 2.1
        &implement(world, {3.0f, 0.5f, 2.6f}), // a long one: reach 2.6
        nullptr,                               // none for this slot
    };
    struct Case {
        int slot;
        float distance, height;
    };
    const Case cases[] = {
        {0, 6.5f, 2.75f},
        // 0.3 more reach, and 0.3 more half width, which counts twice as far back.
        {1, 6.5f + 3.0f * 0.3f + 6.0f * 0.3f, 2.75f + 1.2f * 0.3f + 2.0f * 0.3f},
        // Longer but narrower than the smallest: its reach alone.
        {2, 6.5f + 3.0f * 0.8f, 2.75f + 1.2f * 0.8f},
        {3, 6.5f, 2.75f},  // nothing hitched there: the level's view
        {-1, 6.5f, 2.75f}, // out of range
    };
    for (const Case& c : cases) {
        const missions::ImplementView v = missions::view_for(machines, c.slot);
        EXPECT_NEAR(v.distance, c.distance, 1e-3f) << c.slot;
        EXPECT_NEAR(v.height, c.height, 1e-3f) << c.slot;
    }
}

} // namespace
