#include "art/shape_builder.hpp"

#include <gtest/gtest.h>

#include <string>

#include <glm/geometric.hpp>

namespace {

using glm::vec3;

/// Every triangle of a convex solid faces away from `inside`, and each vertex normal leans
/// the way its triangle faces: a face wound the wrong way is culled and leaves a hole.
void expect_outward(const hm::Mesh& m, vec3 inside, const std::string& what)
{
    ASSERT_GT(m.triangle_count(), 0u) << what;
    int wrong_winding = 0, wrong_normal = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const hm::Vertex& a = m.vertices[m.indices[i]];
        const hm::Vertex& b = m.vertices[m.indices[i + 1]];
        const hm::Vertex& c = m.vertices[m.indices[i + 2]];
        const vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        const vec3 centre = (a.position + b.position + c.position) / 3.0f;
        wrong_winding += glm::dot(face, centre - inside) <= 0.0f;
        for (const hm::Vertex* v : {&a, &b, &c}) {
            wrong_normal += glm::dot(v->normal, face) <= 0.0f;
        }
    }
    EXPECT_EQ(wrong_winding, 0) << what;
    EXPECT_EQ(wrong_normal, 0) << what;
}

TEST(Shapes, SolidsFaceOutwardWithNormalsThatAgree)
{
    expect_outward(*art::shapes::bevel_box({2.0f, 0.5f, 1.0f}, 0.1f), vec3(0.0f), "bevel box");
    // A bevel wider than the box can hold is kept inside it rather than turning it inside out.
    expect_outward(*art::shapes::bevel_box({0.2f, 0.2f, 0.2f}, 1.0f), vec3(0.0f), "deep bevel");
    const auto hood = art::shapes::rounded_top(1.0f, 0.8f, 0.3f);
    expect_outward(*art::shapes::loft(hood, {{-1.0f}, {0.8f, 1.0f, 0.9f}, {1.0f, 0.9f, 0.8f}}),
                   vec3(0.0f, 0.3f, 0.0f), "hood");
    // Listed clockwise, a profile still gives a solid that faces out.
    expect_outward(*art::shapes::loft({{-1, 0}, {0, 1}, {1, 0}}, {{-0.5f}, {0.5f}}),
                   vec3(0.0f, 0.3f, 0.0f), "clockwise gable");
}

TEST(Shapes, ArchFacesAwayFromItsOwnMaterial)
{
    // Not convex: each face is checked against the middle of the strip beside it.
    const auto guard = art::shapes::arch(1.0f, 1.2f, 10.0f, 170.0f, 0.5f, 8);
    for (size_t i = 0; i + 2 < guard->indices.size(); i += 3) {
        const hm::Vertex& a = guard->vertices[guard->indices[i]];
        const hm::Vertex& b = guard->vertices[guard->indices[i + 1]];
        const hm::Vertex& c = guard->vertices[guard->indices[i + 2]];
        const vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        const vec3 centre = (a.position + b.position + c.position) / 3.0f;
        const vec3 radial = glm::normalize(vec3(0.0f, centre.y, centre.z));
        // Mid-thickness at x = 0, nudged along the arc toward its middle (the top), so the
        // end caps are checked too.
        const vec3 top(0.0f, 1.1f, 0.0f);
        const vec3 material =
            radial * 1.1f + glm::normalize(top - radial * 1.1f + vec3(1e-6f)) * 0.01f;
        EXPECT_GT(glm::dot(face, centre - material), 0.0f) << "triangle " << i / 3;
        EXPECT_GT(glm::dot(a.normal, face), 0.0f) << "triangle " << i / 3;
    }
}

} // namespace
