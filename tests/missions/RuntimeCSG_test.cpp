/*
 * Places a cube and a sphere in a world, lets RuntimeCSG run for one frame and inspects the object
 * it leaves in its result field. The component finds its sources by the object names "Cube" and
 * "Sphere", so those names are part of the setup. Without both meshes it logs a line and the
 * result stays null.
 */
#include <gtest/gtest.h>

#include "missions/RuntimeCSG.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/services/mesh_subtract.hpp"
#include "support/test_world.hpp"

using hm::test::TestWorld;

TEST(RuntimeCSG, CutsTheSphereOutOfTheCubeAndHidesBoth)
{
    TestWorld world;
    // A coarse value is set first, so the later check proves that the component sets its own
    // tolerance.
    hm::csg::set_global_tolerance(0.5f);
    hm::GameObject& cube = world.create("Cube");
    auto cube_material = hm::Material::colored(hm::Color::rgb8(200, 40, 40));
    auto& cube_look = cube.add<hm::MeshRenderer>(hm::Mesh::box({2.0f, 2.0f, 2.0f}), cube_material);
    hm::GameObject& sphere = world.create("Sphere");
    // The cube reaches from -1 to 1 and the sphere sits on one corner with radius 0.8. The other
    // corners survive, which is why the outer box keeps its size.
    sphere.set_position({1.0f, 1.0f, 1.0f}); // bites a corner off the cube
    auto& sphere_look = sphere.add<hm::MeshRenderer>(hm::Mesh::sphere(0.8f, 16),
                                                     hm::Material::from_shader("Standard"));
    auto& csg = world.spawn<RuntimeCSG>("CSG");
    world.frame();

    EXPECT_FLOAT_EQ(hm::csg::global_tolerance(), 0.00001f);
    ASSERT_NE(csg.result, nullptr);
    EXPECT_TRUE(world.log().contains(csg.result->name()));
    auto* look = csg.result->get<hm::MeshRenderer>();
    ASSERT_NE(look, nullptr);
    EXPECT_TRUE(look->visible()) << "the result renders";
    EXPECT_EQ(look->material, cube_material) << "the custom material is not used";
    ASSERT_NE(look->mesh, nullptr);
    // The cut adds the sphere's inside: more triangles than the cube's 12, same outer box.
    EXPECT_GT(look->mesh->triangle_count(), 12u);
    const hm::Bounds b = look->mesh->bounds;
    EXPECT_NEAR(b.min.x, -1.0f, 1e-4f);
    EXPECT_NEAR(b.max.y, 1.0f, 1e-4f);
    // No vertex lies inside the sphere.
    for (const hm::Vertex& v : look->mesh->vertices) {
        // The sphere is made of flat faces that dip slightly inside its true radius, so vertices
        // on the cut may lie a little nearer than 0.8. The 5 percent slack accepts distances from
        // 0.76.
        EXPECT_GE(glm::length(v.position - glm::vec3(1.0f)), 0.8f * 0.95f);
    }
    EXPECT_FALSE(cube_look.enabled());
    EXPECT_FALSE(sphere_look.enabled());
}

TEST(RuntimeCSG, MissingSourcesLeaveALogLineAndNoResult)
{
    TestWorld world;
    world.create("Cube").add<hm::MeshRenderer>(hm::Mesh::box({1.0f, 1.0f, 1.0f}),
                                               hm::Material::from_shader("Standard"));
    auto& csg = world.spawn<RuntimeCSG>("CSG");
    world.frame();
    EXPECT_EQ(csg.result, nullptr);
    EXPECT_TRUE(world.log().contains(
        "RuntimeCSG: needs the objects \"Sphere\" and \"Cube\" with a mesh each; nothing was cut"));
}
