/*
 * Checks mesh_subtract, which cuts a brush mesh out of a target mesh, by properties of the result
 * instead of its exact triangles: volume, closedness, normals and bounds. Three helpers measure
 * these from the index and vertex arrays, reading the indices three at a time. Each input mesh
 * comes with its own matrix into world space. Unusable input gives a null result, while a cut that
 * leaves nothing is a success with an empty mesh.
 */
#include "platform/services/mesh_subtract.hpp"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/mesh.hpp"
#include "support/test_world.hpp"

namespace hm {
namespace {

/// Signed volume by the divergence theorem (positive for outward-facing triangles).
double volume(const Mesh& m)
{
    double v = 0.0;
    // Written as t + 2 < size so that an empty mesh gives no pass and an incomplete last triple is
    // not read.
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const glm::dvec3 a = m.vertices[m.indices[t]].position;
        const glm::dvec3 b = m.vertices[m.indices[t + 1]].position;
        const glm::dvec3 c = m.vertices[m.indices[t + 2]].position;
        // Signed volume of the tetrahedron between the triangle and the origin. Corners (1,0,0),
        // (0,1,0) and (0,0,1) give 1/6. Over a closed mesh the parts outside it cancel, so it does
        // not matter where the origin lies.
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return v;
}

/// Every edge, by its end positions, is used once in each direction.
bool closed(const Mesh& m)
{
    using P = std::tuple<float, float, float>;
    // Corners are matched by position because flat-shaded faces do not share vertices. The match
    // is exact, so neighbouring triangles must hold equal floats, not merely close ones.
    auto key = [&](uint32_t i) {
        const glm::vec3 p = m.vertices[i].position;
        return P{p.x, p.y, p.z};
    };
    std::map<std::pair<P, P>, int> edges;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            const P a = key(m.indices[t + static_cast<size_t>(k)]);
            const P b = key(m.indices[t + static_cast<size_t>((k + 1) % 3)]);
            edges[{a, b}] += 1;
        }
    }
    for (const auto& [e, n] : edges) {
        // An edge from a to b needs exactly one partner from b to a. No partner means a hole; a
        // count above one means doubled faces or flipped winding.
        auto back = edges.find({e.second, e.first});
        if (n != 1 || back == edges.end() || back->second != 1) {
            return false;
        }
    }
    // An empty mesh does not count as closed.
    return !edges.empty();
}

/// The normals are the faces' own, pointing out.
bool flat_outward_normals(const Mesh& m)
{
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Vertex& a = m.vertices[m.indices[t]];
        const Vertex& b = m.vertices[m.indices[t + 1]];
        const Vertex& c = m.vertices[m.indices[t + 2]];
        const glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        // The cross product's length is twice the triangle's area. For a sliver near zero it gives
        // no usable direction, and normalizing it would divide by almost nothing.
        if (glm::length(n) < 1e-9f) {
            continue;
        }
        const glm::vec3 u = glm::normalize(n);
        for (const Vertex* v : {&a, &b, &c}) {
            // A dot product of 0.999 allows about 2.6 degrees between the stored unit normal and
            // the face.
            if (glm::dot(v->normal, u) < 0.999f) {
                return false;
            }
        }
    }
    return true;
}

TEST(MeshSubtract, SphereFromCubeLeavesTheCubeMinusTheOverlap)
{
    test::TestWorld world;
    auto cube = Mesh::box({2.0f, 2.0f, 2.0f});
    auto sphere = Mesh::sphere(0.8f, 16);
    const double cube_v = 8.0;
    // The volume is measured since a faceted sphere differs from a round one. The round value is
    // 4/3 * pi * 0.8^3, about 2.145, and the check below allows 0.15 for the facets.
    const double sphere_v = volume(*sphere); // the faceted sphere's own volume
    ASSERT_NEAR(sphere_v, 4.0 / 3.0 * 3.14159265 * 0.512, 0.15);

    struct Case {
        const char* what;
        glm::mat4 sphere_at;
        double expected;
        double tolerance;
    };
    const glm::mat4 id(1.0f);
    // The cube reaches from -1 to 1, so a sphere of radius 0.8 at its centre stays wholly inside.
    // Centred on a face, half of it lies in the cube; at x = 5 it begins at 4.2 and touches
    // nothing.
    const Case cases[] = {
        {"inside: a hollow", id, cube_v - sphere_v, 1e-4},
        // Centred on a corner: an eighth of the sphere is cut away (the facets are nearly
        // symmetric about the cube's faces).
        {"on a corner", glm::translate(id, {1.0f, 1.0f, 1.0f}), cube_v - sphere_v / 8.0, 0.01},
        {"on a face", glm::translate(id, {0.0f, 1.0f, 0.0f}), cube_v - sphere_v / 2.0, 0.02},
        {"apart", glm::translate(id, {5.0f, 0.0f, 0.0f}), cube_v, 1e-4},
    };
    for (const Case& c : cases) {
        auto result = mesh_subtract(*cube, id, *sphere, c.sphere_at, 0.00001f);
        ASSERT_TRUE(result) << c.what;
        EXPECT_TRUE(closed(*result)) << c.what;
        EXPECT_NEAR(volume(*result), c.expected, c.tolerance) << c.what;
        EXPECT_TRUE(flat_outward_normals(*result)) << c.what;
        // Each triangle has three vertices of its own, which flat normals require at shared
        // corners.
        EXPECT_EQ(result->indices.size(), result->vertices.size()) << c.what;
        // The result may not reach beyond the target, although the sphere on the corner extends to
        // x = 1.8.
        EXPECT_LE(result->bounds.max.x, 1.0f + 1e-4f) << c.what;
    }
}

TEST(MeshSubtract, WorksInWorldSpace)
{
    test::TestWorld world;
    auto cube = Mesh::box({1.0f, 1.0f, 1.0f});
    // The target scaled to 4 x 2 x 2 and moved; the brush a box through it along x.
    const glm::mat4 a =
        glm::scale(glm::translate(glm::mat4(1.0f), {10.0f, 0.0f, 0.0f}), {4.0f, 2.0f, 2.0f});
    // Along x the brush spans 7 to 13 and the target 8 to 12, so it sticks out by one at both ends
    // and no end faces coincide.
    const glm::mat4 b =
        glm::scale(glm::translate(glm::mat4(1.0f), {10.0f, 0.0f, 0.0f}), {6.0f, 1.0f, 1.0f});
    auto result = mesh_subtract(*cube, a, *cube, b, 0.00001f);
    ASSERT_TRUE(result);
    EXPECT_TRUE(closed(*result));
    EXPECT_NEAR(volume(*result), 16.0 - 4.0, 1e-4); // a tube: 4x2x2 minus 4x1x1
    // A centre at 10 shows that the result's vertices are in world space; in the cube's own space
    // it would be 0.
    EXPECT_NEAR(result->bounds.center().x, 10.0f, 1e-4f);
}

TEST(MeshSubtract, OpenOrBrokenInputFailsWithALogLine)
{
    test::TestWorld world;
    auto cube = Mesh::box({2.0f, 2.0f, 2.0f});
    auto plane = Mesh::plane(3.0f, 3.0f);
    const glm::mat4 id(1.0f);
    // The plane is a single sheet. Its border edges have no partner, so it encloses no volume that
    // could be cut away.
    EXPECT_EQ(mesh_subtract(*cube, id, *plane, id, 0.00001f), nullptr);
    EXPECT_TRUE(
        world.log().contains("Mesh subtraction: the brush mesh cannot be used: it is not closed"));
    EXPECT_EQ(mesh_subtract(*plane, id, *cube, id, 0.00001f), nullptr);
    EXPECT_TRUE(
        world.log().contains("Mesh subtraction: the target mesh cannot be used: it is not closed"));

    // Works on a copy so that the cube stays usable as the brush. Three indices are added to form
    // a whole triangle, which leaves the out-of-range 9999 as the thing to refuse.
    Mesh broken = *cube;
    broken.indices.push_back(9999);
    broken.indices.push_back(0);
    broken.indices.push_back(1);
    EXPECT_EQ(mesh_subtract(broken, id, *cube, id, 0.00001f), nullptr);
    Mesh empty;
    EXPECT_EQ(mesh_subtract(empty, id, *cube, id, 0.00001f), nullptr);
    // This constructor fills the diagonal, which is enough to turn each transformed coordinate
    // into NaN.
    const glm::mat4 nan_matrix(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(mesh_subtract(*cube, nan_matrix, *cube, id, 0.00001f), nullptr);
}

TEST(MeshSubtract, ABrushSwallowingTheTargetLeavesNothing)
{
    test::TestWorld world;
    auto small = Mesh::box({1.0f, 1.0f, 1.0f});
    auto big = Mesh::box({3.0f, 3.0f, 3.0f});
    auto result = mesh_subtract(*small, glm::mat4(1.0f), *big, glm::mat4(1.0f), 0.00001f);
    // The target, 0.5 to each side, lies within the brush, 1.5 to each side. Nothing being left is
    // a valid answer, so the pointer must not be null.
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->indices.empty());
}

} // namespace
} // namespace hm
