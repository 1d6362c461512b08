/*
 * Subtracts one closed triangle mesh from another and returns a mesh ready to draw. Both inputs
 * take the same path: vertices move to world space and are welded on a grid, triangles are
 * re-pointed at the welded points, and the surface must pass manifold, closed and
 * self-intersection checks. CGAL then computes the difference with exact numbers, and the faces
 * come back as float triangles with flat normals and planar texture coordinates. A refused input
 * or a failed difference logs its reason and gives nullptr.
 */
#include "platform/services/mesh_subtract.hpp"

// CGAL stays inside this file: it is heavy to compile and nothing else needs to see it.
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/core/log.hpp"
#include "platform/render/mesh.hpp"

namespace hm {

namespace {

using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Point = Kernel::Point_3;
using SurfaceMesh = CGAL::Surface_mesh<Point>;
namespace PMP = CGAL::Polygon_mesh_processing;

// mesh_subtract works with the tolerance it is passed and does not read this value, so a caller
// that wants it must hand it over.
float g_tolerance = 0.00001f;

struct CellKey {
    int64_t x, y, z;
    bool operator==(const CellKey&) const = default;
};

struct CellHash {
    size_t operator()(const CellKey& k) const
    {
        uint64_t h = static_cast<uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(k.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return static_cast<size_t>(h);
    }
};

/// World-space points with the ones closer than the weld distance merged, and the triangles
/// between them (degenerate ones dropped).
struct Soup {
    std::vector<Point> points;
    std::vector<std::array<size_t, 3>> triangles;
};

bool build_soup(const Mesh& mesh, const glm::mat4& world, float tolerance, Soup& out,
                std::string& why)
{
    // The lower bound keeps the divisions below valid for a zero or negative tolerance; points
    // within 1e-7 still weld then.
    const double cell = std::max(static_cast<double>(tolerance), 1e-7);
    std::unordered_map<CellKey, std::vector<size_t>, CellHash> grid;
    std::vector<glm::dvec3> welded;
    std::vector<size_t> remap(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const glm::vec4 w = world * glm::vec4(mesh.vertices[i].position, 1.0f);
        const glm::dvec3 p(w.x, w.y, w.z);
        // The limit of 1e15 cells keeps the cast to int64_t in range and lies below 2^53, so a
        // double can still tell neighbouring cells apart.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) ||
            std::abs(p.x / cell) > 1e15 || std::abs(p.y / cell) > 1e15 ||
            std::abs(p.z / cell) > 1e15) {
            why = "a vertex is not a finite point";
            return false;
        }
        const CellKey key{static_cast<int64_t>(std::floor(p.x / cell)),
                          static_cast<int64_t>(std::floor(p.y / cell)),
                          static_cast<int64_t>(std::floor(p.z / cell))};
        // A cell is as wide as the weld distance, so a match can only lie in this cell or one of
        // its 26 neighbours. With a cell of 0.1, x = 0.09 and x = 0.11 fall in cells 0 and 1, yet
        // are 0.02 apart and weld.
        size_t found = SIZE_MAX;
        for (int64_t dx = -1; dx <= 1 && found == SIZE_MAX; ++dx) {
            for (int64_t dy = -1; dy <= 1 && found == SIZE_MAX; ++dy) {
                for (int64_t dz = -1; dz <= 1 && found == SIZE_MAX; ++dz) {
                    auto it = grid.find({key.x + dx, key.y + dy, key.z + dz});
                    if (it == grid.end()) {
                        continue;
                    }
                    for (size_t j : it->second) {
                        if (glm::length(welded[j] - p) <= cell) {
                            found = j;
                            break;
                        }
                    }
                }
            }
        }
        // The first point of a group stays put and later ones are measured against it, so welds do
        // not chain: of three points in a row spaced 0.8 of a cell, the third starts a new group.
        if (found == SIZE_MAX) {
            found = welded.size();
            welded.push_back(p);
            grid[key].push_back(found);
        }
        remap[i] = found;
    }
    if (mesh.indices.size() % 3 != 0) {
        why = "the index count is not a multiple of three";
        return false;
    }
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        std::array<size_t, 3> tri{};
        for (size_t k = 0; k < 3; ++k) {
            const uint32_t v = mesh.indices[t + k];
            if (v >= remap.size()) {
                why = "an index points past the vertices";
                return false;
            }
            tri[k] = remap[v];
        }
        if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2]) {
            continue; // collapsed by the weld (a pole of a sphere)
        }
        out.triangles.push_back(tri);
    }
    out.points.reserve(welded.size());
    for (const glm::dvec3& p : welded) {
        out.points.emplace_back(p.x, p.y, p.z);
    }
    return true;
}

/// A closed, outward-facing surface mesh, or false with the reason.
bool to_surface(const Mesh& mesh, const glm::mat4& world, float tolerance, SurfaceMesh& out,
                std::string& why)
{
    Soup soup;
    if (!build_soup(mesh, world, tolerance, soup, why)) {
        return false;
    }
    if (soup.triangles.empty()) {
        why = "it has no triangles";
        return false;
    }
    // Dropping collapsed triangles can leave points that no triangle uses; they go here, and the
    // triangle indices are renumbered to match.
    PMP::remove_isolated_points_in_polygon_soup(soup.points, soup.triangles);
    // The conversion below requires a soup that passes this test. Neighbouring triangles must also
    // agree in winding, so a closed mesh with one flipped face is refused.
    if (!PMP::is_polygon_soup_a_polygon_mesh(soup.triangles)) {
        why = "its triangles do not form a manifold surface";
        return false;
    }
    PMP::polygon_soup_to_polygon_mesh(soup.points, soup.triangles, out);
    if (!CGAL::is_closed(out)) {
        why = "it is not closed";
        return false;
    }
    if (PMP::does_self_intersect(out)) {
        why = "it intersects itself";
        return false;
    }
    // Orientation has a meaning only for a closed surface, so this follows the closed check. A
    // mirroring matrix turns a mesh inside out; without the reversal its outside would count as
    // the solid part.
    if (!PMP::is_outward_oriented(out)) {
        PMP::reverse_face_orientations(out);
    }
    return true;
}

// Projects along the axis the normal leans on most, which stretches the texture least; one uv unit
// is one world unit. A normal of (0, 1, 0) gives (x, z). On a tie x wins over y, and y over z.
glm::vec2 planar_uv(const glm::vec3& p, const glm::vec3& n)
{
    const glm::vec3 a = glm::abs(n);
    if (a.x >= a.y && a.x >= a.z) {
        return {p.z, p.y};
    }
    if (a.y >= a.z) {
        return {p.x, p.z};
    }
    return {p.x, p.y};
}

} // namespace

namespace csg {
float global_tolerance()
{
    return g_tolerance;
}
void set_global_tolerance(float tolerance)
{
    // A NaN, infinite, zero or negative value restores the default instead of being stored.
    g_tolerance = std::isfinite(tolerance) && tolerance > 0.0f ? tolerance : 0.00001f;
}
} // namespace csg

std::shared_ptr<Mesh> mesh_subtract(const Mesh& a, const glm::mat4& a_world, const Mesh& b,
                                    const glm::mat4& b_world, float tolerance)
{
    // Corefinement cuts the intersection edges into both of its inputs, so it runs on these local
    // surfaces and leaves a and b unchanged.
    SurfaceMesh target;
    SurfaceMesh brush;
    std::string why;
    if (!to_surface(a, a_world, tolerance, target, why)) {
        log_line("Mesh subtraction: the target mesh cannot be used: " + why);
        return nullptr;
    }
    if (!to_surface(b, b_world, tolerance, brush, why)) {
        log_line("Mesh subtraction: the brush mesh cannot be used: " + why);
        return nullptr;
    }
    SurfaceMesh result;
    bool ok = false;
    try {
        ok = PMP::corefine_and_compute_difference(target, brush, result);
    } catch (const std::exception& e) {
        log_line(std::string("Mesh subtraction failed: ") + e.what());
        return nullptr;
    }
    if (!ok) {
        log_line("Mesh subtraction failed: the difference is not a closed surface");
        return nullptr;
    }

    auto mesh = std::make_shared<Mesh>();
    // Triangles share no corners, because each needs its own flat normal: 12 faces give up to 36
    // vertices and 36 indices.
    mesh->vertices.reserve(result.number_of_faces() * 3);
    mesh->indices.reserve(result.number_of_faces() * 3);
    for (auto f : result.faces()) {
        std::array<glm::vec3, 3> p{};
        int k = 0;
        for (auto v : CGAL::vertices_around_face(result.halfedge(f), result)) {
            if (k < 3) {
                const Point& q = result.point(v);
                p[static_cast<size_t>(k)] = glm::vec3(static_cast<float>(CGAL::to_double(q.x())),
                                                      static_cast<float>(CGAL::to_double(q.y())),
                                                      static_cast<float>(CGAL::to_double(q.z())));
            }
            ++k;
        }
        if (k != 3) {
            continue; // corefinement keeps triangles; anything else is not ours to draw
        }
        if (p[0] == p[1] || p[1] == p[2] || p[0] == p[2]) {
            // A sliver whose exact corners round to one float point (where the brush grazes
            // an edge of the target). Its neighbours meet across it once it is gone.
            continue;
        }
        // The corner order of an outward face makes this cross product point out of the solid.
        // Three distinct corners on one line give length zero, and the fixed upward normal then
        // avoids dividing by it.
        const glm::vec3 c = glm::cross(p[1] - p[0], p[2] - p[0]);
        const float len = glm::length(c);
        const glm::vec3 n = len > 0.0f ? c / len : glm::vec3(0.0f, 1.0f, 0.0f);
        for (const glm::vec3& q : p) {
            mesh->indices.push_back(static_cast<uint32_t>(mesh->vertices.size()));
            Vertex vx;
            vx.position = q;
            vx.normal = n;
            vx.uv = planar_uv(q, n);
            mesh->vertices.push_back(vx);
        }
    }
    mesh->recalculate_bounds();
    mesh->mark_modified();
    return mesh;
}

} // namespace hm
