/*
 * Checks generated meshes and the operations that join, move and measure them. One parameterised
 * test runs over a table of shapes and compares counts, bounds, normals and winding with figures
 * worked out by hand. The other tests build a mesh from such shapes with merge, append or rewrite,
 * then look at the vertices, indices, bounds and version that result. Winding and normals are
 * checked together throughout, since a face whose corners run the wrong way round disagrees with
 * its normals.
 */
#include "platform/render/mesh.hpp"

#include <cmath>
#include <functional>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace hm {
namespace {

// One row of the shape table. The mesh is made by a function, so it is built inside the test that
// checks it and not while the table is set up.
struct Shape {
    std::string name;
    std::function<std::shared_ptr<Mesh>()> make;
    size_t vertices;
    size_t triangles;
    glm::vec3 min, max;
    bool closed; // normals point away from the centre
};

class MeshShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(MeshShapes, CountsBoundsAndNormals)
{
    const Shape& s = GetParam();
    auto m = s.make();
    EXPECT_EQ(m->vertices.size(), s.vertices);
    EXPECT_EQ(m->triangle_count(), s.triangles);
    // The three asserts guard the loops further down: whole triples, bounds that hold something,
    // and indices inside the vertex array. A failure here stops the test before it reads past an
    // end.
    ASSERT_EQ(m->indices.size() % 3, 0u);
    ASSERT_FALSE(m->bounds.empty);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(m->bounds.min[i], s.min[i], 1e-4f) << "axis " << i;
        EXPECT_NEAR(m->bounds.max[i], s.max[i], 1e-4f) << "axis " << i;
    }
    for (uint32_t i : m->indices) {
        ASSERT_LT(i, m->vertices.size());
    }
    for (const Vertex& v : m->vertices) {
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
        if (s.closed) {
            // For a shape around its centre, an outward normal and the direction from the centre
            // to the vertex point the same way. The small negative limit leaves room for rounding.
            EXPECT_GE(glm::dot(v.normal, v.position - m->bounds.center()), -1e-4f);
        }
    }
    // Every triangle's winding agrees with its vertices' normals (the face is not inside out).
    for (size_t i = 0; i < m->indices.size(); i += 3) {
        const Vertex& a = m->vertices[m->indices[i]];
        const Vertex& b = m->vertices[m->indices[i + 1]];
        const Vertex& c = m->vertices[m->indices[i + 2]];
        // The cross product points out of the side from which a, b, c run counter-clockwise.
        // Swapping two corners turns it round, and the dot product with the summed normals goes
        // negative.
        const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        ASSERT_GT(glm::length(face), 0.0f) << "degenerate triangle " << i / 3;
        EXPECT_GT(glm::dot(face, a.normal + b.normal + c.normal), 0.0f) << "triangle " << i / 3;
    }
}

// Seams and hard edges repeat vertices, which explains the counts. The cylinder with 8 segments
// has 9 columns of 2 side vertices, 18, and 9 for each cap; its sides take 16 triangles and its
// caps 8 each. A plane of 4 cells a side has 5 * 5 = 25 vertices and 4 * 4 * 2 = 32 triangles. The
// cylinder asked for 1 segment gets 3: its corners lie at 0, 120 and 240 degrees, so x runs from
// -0.5 to 1 and z reaches 0.866 either way.
INSTANTIATE_TEST_SUITE_P(
    Generators, MeshShapes,
    ::testing::Values(
        Shape{"box",
              [] {
                  // Each of the 6 faces has 4 corners of its own, 24 in all, so that every face
                  // can have a flat normal. The sizes are full lengths: 0.5 high gives y from
                  // -0.25 to 0.25.
                  return Mesh::box({2.0f, 0.5f, 4.0f});
              },
              24,
              12,
              {-1, -0.25f, -2},
              {1, 0.25f, 2},
              true},
        Shape{"cylinder",
              [] { return Mesh::cylinder(0.3f, 3.0f, 8); },
              18 + 2 * 9,
              16 + 16,
              {-0.3f, -1.5f, -0.3f},
              {0.3f, 1.5f, 0.3f},
              true},
        // 16 around, 8 rings: 17 x 9 vertices; the two pole rows have one triangle per column.
        Shape{"sphere",
              [] { return Mesh::sphere(1.5f, 16); },
              17 * 9,
              16 * 8 * 2 - 32,
              {-1.5f, -1.5f, -1.5f},
              {1.5f, 1.5f, 1.5f},
              true},
        Shape{"plane",
              [] { return Mesh::plane(200.0f, 100.0f, 4); },
              25,
              32,
              {-100, 0, -50},
              {100, 0, 50},
              false},
        Shape{
            "grid_with_height",
            [] { return Mesh::grid(10.0f, 10.0f, 5, 5, [](float x, float) { return x * 0.1f; }); },
            36,
            50,
            {-5, -0.5f, -5},
            {5, 0.5f, 5},
            false},
        Shape{"cylinder_clamps_segments",
              [] { return Mesh::cylinder(1.0f, 1.0f, 1); },
              8 + 2 * 4,
              6 + 6,
              {-0.5f, -0.5f, -0.866026f},
              {1, 0.5f, 0.866026f},
              true}),
    [](const auto& info) { return info.param.name; });

TEST(Mesh, PlaneFacesUpWithUnitUvs)
{
    auto m = Mesh::plane(4.0f, 4.0f, 2);
    for (const Vertex& v : m->vertices) {
        EXPECT_EQ(v.normal, glm::vec3(0, 1, 0));
        EXPECT_GE(v.uv.x, 0.0f);
        EXPECT_LE(v.uv.x, 1.0f);
    }
}

TEST(Mesh, MergeMovesTintsAndCountsParts)
{
    auto body = Mesh::box({2, 1, 4});
    auto wheel = Mesh::cylinder(0.5f, 0.3f, 12);
    // The right-hand matrix acts first: the wheel is turned about Z, which lays its Y axis along
    // X, and then moved to its place. In the other order the offset would be turned as well.
    const glm::mat4 at_wheel = glm::translate(glm::mat4(1.0f), {1.2f, -0.5f, 1.5f}) *
                               glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), {0, 0, 1});
    auto tractor = Mesh::merge(
        {{body.get(), glm::mat4(1.0f), Color::red()}, {wheel.get(), at_wheel, Color::black()}});
    EXPECT_EQ(tractor->vertices.size(), body->vertices.size() + wheel->vertices.size());
    EXPECT_EQ(tractor->indices.size(), body->indices.size() + wheel->indices.size());
    // Parts are laid down in the order given, so the first vertex belongs to the red body and the
    // last to the black wheel.
    EXPECT_EQ(tractor->vertices.front().color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(tractor->vertices.back().color, glm::vec4(0, 0, 0, 1));
    // The rotated wheel lies along X: its axis reaches 1.2 +- 0.15, its rim 1.5 +- 0.5 in Z.
    EXPECT_NEAR(tractor->bounds.max.x, 1.35f, 1e-4f);
    EXPECT_NEAR(tractor->bounds.max.z, 2.0f, 1e-4f);
    // The wheel hangs lower than the body: -0.5 - 0.5 = -1, where the box ends at -0.5.
    EXPECT_NEAR(tractor->bounds.min.y, -1.0f, 1e-4f);
    // Indices of the second part point past the first part's vertices.
    EXPECT_GE(tractor->indices.back(), body->vertices.size());
}

TEST(Mesh, AppendWithMirrorKeepsFacesOutward)
{
    auto box = Mesh::box({1, 1, 1});
    Mesh m;
    // Scaling X by -1 turns each triangle's corner order round. Append has to swap the order back,
    // or the faces would look inward while their normals still point out.
    m.append(*box, glm::scale(glm::mat4(1.0f), {-1.0f, 1.0f, 1.0f}));
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        const Vertex& a = m.vertices[m.indices[i]];
        const glm::vec3 face = glm::cross(m.vertices[m.indices[i + 1]].position - a.position,
                                          m.vertices[m.indices[i + 2]].position - a.position);
        EXPECT_GT(glm::dot(face, a.normal), 0.0f);
        EXPECT_GT(glm::dot(a.normal, a.position), 0.0f);
    }
}

TEST(Mesh, RewriteGivesWhatAFreshAppendGives)
{
    auto box = Mesh::box({1, 2, 1});
    auto cyl = Mesh::cylinder(0.5f, 1.0f, 8);
    const glm::mat4 first = glm::translate(glm::mat4(1.0f), {5, 0, 0});
    // The uneven scale matters: normals under it do not turn as positions do, so a rewrite that
    // treated both alike would fail the comparison of normals.
    const glm::mat4 then = glm::translate(glm::mat4(1.0f), {6, 1, 0}) *
                           glm::rotate(glm::mat4(1.0f), 0.7f, glm::vec3(0, 1, 0)) *
                           glm::scale(glm::mat4(1.0f), {1, 0.4f, 1});
    Mesh moved;
    moved.append(*box);
    moved.append(*cyl, first, Color::red());
    const uint64_t before = moved.version();
    // The box comes first in the mesh, so its vertex count is where the cylinder starts. The new
    // placement is passed before the one the vertices have now.
    ASSERT_TRUE(moved.rewrite(box->vertices.size(), *cyl, then, first, Color::red()));
    EXPECT_NE(moved.version(), before);

    Mesh fresh;
    fresh.append(*box);
    fresh.append(*cyl, then, Color::red());
    ASSERT_EQ(moved.vertices.size(), fresh.vertices.size());
    for (size_t i = 0; i < fresh.vertices.size(); ++i) {
        EXPECT_NEAR(glm::distance(moved.vertices[i].position, fresh.vertices[i].position), 0.0f,
                    1e-5f);
        EXPECT_NEAR(glm::distance(moved.vertices[i].normal, fresh.vertices[i].normal), 0.0f, 1e-5f);
        EXPECT_EQ(moved.vertices[i].color, fresh.vertices[i].color);
    }
    // A rewrite changes vertices in place; the index list must come out exactly as a fresh append
    // makes it.
    EXPECT_EQ(moved.indices, fresh.indices);
    // The rewritten bounds need only cover the fresh ones. They may be larger, as room for the old
    // placement can remain in them.
    EXPECT_LE(moved.bounds.min.y, fresh.bounds.min.y);
    EXPECT_GE(moved.bounds.max.x, fresh.bounds.max.x);

    // A mirror needs the winding turned, and a sub-mesh past the end does not fit: both refused.
    const glm::mat4 mirror = glm::scale(glm::mat4(1.0f), {-1, 1, 1});
    EXPECT_FALSE(moved.rewrite(box->vertices.size(), *cyl, mirror, then));
    // Starting at the last vertex leaves room for one, and the cylinder has more.
    EXPECT_FALSE(moved.rewrite(moved.vertices.size() - 1, *cyl, then, then));
}

TEST(Mesh, VersionsAreUniqueAndChangeOnEdit)
{
    auto a = Mesh::box({1, 1, 1});
    auto b = Mesh::box({1, 1, 1});
    // Equal shapes still get different versions, so a version identifies one state of one mesh and
    // can't be mistaken for another mesh's.
    EXPECT_NE(a->version(), b->version());
    const uint64_t before = a->version();
    a->append(*b);
    EXPECT_NE(a->version(), before);
}

TEST(Bounds, TransformedCoversRotatedBox)
{
    Bounds b;
    b.encapsulate(glm::vec3(-1, -1, -1));
    b.encapsulate(glm::vec3(1, 1, 1));
    const Bounds r = b.transformed(glm::translate(glm::mat4(1.0f), {10, 0, 0}) *
                                   glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), {0, 1, 0}));
    // A corner at (1, 1) in the XZ plane turned by 45 degrees lands on an axis at a distance of
    // sqrt(2), about 1.414. Turning just the min and max corners would miss this; all the corners
    // count.
    EXPECT_NEAR(r.max.x, 10.0f + std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(r.min.z, -std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(r.max.y, 1.0f, 1e-4f);
    // Bounds that hold nothing stay empty under a transform, instead of becoming a box around
    // stray numbers.
    EXPECT_TRUE(Bounds{}.transformed(glm::mat4(2.0f)).empty);
}

} // namespace
} // namespace hm
