/*
 * Builds triangle meshes and joins them, keeping a bounding box around their vertices. The shape
 * builders push vertices and counter-clockwise triangles into a new mesh, then compute its bounds
 * in one pass. merge goes through append, which transforms and tints each part and grows the
 * bounds as it goes. rewrite later replaces one part's vertices in place, relying on the layout
 * append left: parts lie one after another in the vertex array, and the indices stay as they were.
 */
#include "platform/render/mesh.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/mat3x3.hpp>

namespace hm {

void Bounds::encapsulate(const glm::vec3& p)
{
    // The first point replaces both corners, so whatever min and max held before does not stretch
    // the box.
    if (empty) {
        min = max = p;
        empty = false;
        return;
    }
    min = glm::min(min, p);
    max = glm::max(max, p);
}

void Bounds::encapsulate(const Bounds& b)
{
    // An empty box has no real corners; adding them would pull in points that belong to nothing.
    if (!b.empty) {
        encapsulate(b.min);
        encapsulate(b.max);
    }
}

bool Bounds::contains(const glm::vec3& p) const
{
    return !empty && p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y &&
           p.z <= max.z;
}

Bounds Bounds::transformed(const glm::mat4& m) const
{
    if (empty) {
        return *this;
    }
    // Arvo's method: the new box from the matrix's absolute values, without 8 corners.
    glm::vec3 c = glm::vec3(m * glm::vec4(center(), 1.0f));
    glm::vec3 e = extents();
    glm::vec3 ne{0.0f};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // glm indexes by column first, so m[j][i] is how much source axis j adds to result
            // axis i. Half sizes (1, 2, 3) turned 90 degrees about Y become (3, 2, 1). For other
            // angles the box encloses the turned box and may be larger than its contents need.
            ne[i] += std::abs(m[j][i]) * e[j];
        }
    }
    Bounds out;
    out.encapsulate(c - ne);
    out.encapsulate(c + ne);
    return out;
}

void Mesh::recalculate_bounds()
{
    // Starting from an empty box lets the bounds shrink, which append and rewrite cannot do, as
    // they only add points.
    bounds = Bounds{};
    for (const Vertex& v : vertices) {
        bounds.encapsulate(v.position);
    }
}

// Overwrites the vertices from first on with other's, transformed and tinted anew. The caller
// passes the mesh that was appended at that place and, in was, the transform it had then; only the
// end of the range is checked here. On false nothing has been changed. The old positions stay
// inside the bounds, so after many moves the box can be larger than the mesh.
bool Mesh::rewrite(size_t first, const Mesh& other, const glm::mat4& transform,
                   const glm::mat4& was, Color tint)
{
    const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
    // A negative determinant means the transform mirrors, as a scale of (-1, 1, 1) does. append
    // chose the index order by that sign, and the indices are not touched here, so the sign has to
    // be the same before and after.
    if (mirrored != (glm::determinant(glm::mat3(was)) < 0.0f) ||
        first + other.vertices.size() > vertices.size()) {
        return false; // the winding would have to change too
    }
    const glm::mat3 normal_matrix = glm::inverseTranspose(glm::mat3(transform));
    const glm::vec4 t = tint.vec4();
    for (size_t k = 0; k < other.vertices.size(); ++k) {
        const Vertex& v = other.vertices[k];
        Vertex& out = vertices[first + k];
        out = v;
        out.position = glm::vec3(transform * glm::vec4(v.position, 1.0f));
        const glm::vec3 n = normal_matrix * v.normal;
        const float len = glm::length(n);
        // A normal that comes out with no length cannot be normalised, so the source's own normal
        // is kept instead of dividing by zero.
        out.normal = len > 0.0f ? n / len : v.normal;
        out.color = v.color * t;
        bounds.encapsulate(out.position);
    }
    mark_modified();
    return true;
}

void Mesh::append(const Mesh& other, const glm::mat4& transform, Color tint)
{
    // Taken before any vertex is added, since other's indices count from its own start. With 24
    // vertices already here, its index 3 becomes 27.
    const auto base = static_cast<uint32_t>(vertices.size());
    // The inverse transpose keeps normals perpendicular to their surface under uneven scale, where
    // the plain matrix would tilt them. It can change their length, hence the normalising below.
    const glm::mat3 normal_matrix = glm::inverseTranspose(glm::mat3(transform));
    // A mirroring transform turns the winding inside out; flip it back.
    const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
    const glm::vec4 t = tint.vec4();
    vertices.reserve(vertices.size() + other.vertices.size());
    for (const Vertex& v : other.vertices) {
        Vertex out = v;
        out.position = glm::vec3(transform * glm::vec4(v.position, 1.0f));
        glm::vec3 n = normal_matrix * v.normal;
        float len = glm::length(n);
        out.normal = len > 0.0f ? n / len : v.normal;
        out.color = v.color * t;
        vertices.push_back(out);
        bounds.encapsulate(out.position);
    }
    indices.reserve(indices.size() + other.indices.size());
    // Whole triangles only: of 7 indices the last one is left out. Adding 2 to i, rather than
    // subtracting from the unsigned size, keeps an empty list from wrapping round.
    for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
        uint32_t a = other.indices[i] + base;
        uint32_t b = other.indices[i + 1] + base;
        uint32_t c = other.indices[i + 2] + base;
        if (mirrored) {
            // Swapping two corners reverses the triangle: (0, 1, 2) becomes (0, 2, 1).
            std::swap(b, c);
        }
        indices.insert(indices.end(), {a, b, c});
    }
    mark_modified();
}

namespace {

// Adds a quad a-b-c-d (counter-clockwise seen from the side the normal points to).
void quad(Mesh& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n)
{
    const auto base = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({a, n, {0.0f, 0.0f}});
    m.vertices.push_back({b, n, {1.0f, 0.0f}});
    m.vertices.push_back({c, n, {1.0f, 1.0f}});
    m.vertices.push_back({d, n, {0.0f, 1.0f}});
    // Two triangles share the diagonal a-c. The four vertices belong to this quad alone, so its
    // normal stays flat up to the edges.
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

} // namespace

std::shared_ptr<Mesh> Mesh::box(glm::vec3 size)
{
    auto m = std::make_shared<Mesh>();
    const glm::vec3 h = size * 0.5f;
    // Six faces of 4 vertices and 6 indices each. Corners are not shared between faces, because
    // each face needs its own normal and uv.
    m->vertices.reserve(24);
    m->indices.reserve(36);
    // +X, -X, +Y, -Y, +Z, -Z
    quad(*m, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {h.x, -h.y, h.z}, {1, 0, 0});
    quad(*m, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z}, {-h.x, -h.y, -h.z},
         {-1, 0, 0});
    quad(*m, {-h.x, h.y, -h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {0, 1, 0});
    quad(*m, {-h.x, -h.y, h.z}, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z},
         {0, -1, 0});
    quad(*m, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, -h.y, h.z}, {0, 0, 1});
    quad(*m, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, -h.y, -h.z},
         {0, 0, -1});
    m->recalculate_bounds();
    return m;
}

std::shared_ptr<Mesh> Mesh::cylinder(float radius, float height, int segments)
{
    // Fewer than 3 sides enclose no volume, and 0 would divide by zero in the step below.
    segments = std::max(segments, 3);
    auto m = std::make_shared<Mesh>();
    const float h = height * 0.5f;
    const float step = glm::two_pi<float>() / static_cast<float>(segments);
    // Sides: segments + 1 columns so the seam has its own uv.
    for (int i = 0; i <= segments; ++i) {
        const float a = step * static_cast<float>(i);
        const glm::vec3 n{std::cos(a), 0.0f, std::sin(a)};
        const float u = static_cast<float>(i) / static_cast<float>(segments);
        m->vertices.push_back({n * radius + glm::vec3(0, -h, 0), n, {u, 0.0f}});
        m->vertices.push_back({n * radius + glm::vec3(0, h, 0), n, {u, 1.0f}});
    }
    for (int i = 0; i < segments; ++i) {
        // Column i holds its bottom vertex at 2i and its top one at 2i + 1, so b to b + 3 are the
        // four corners of one side. The extra seam column means the last side needs no
        // wrap-around.
        const auto b = static_cast<uint32_t>(i * 2);
        // Counter-clockwise from outside: angle grows towards +Z from +X, seen from outside
        // that runs right to left, so bottom(i), top(i), top(i+1) is the outward order.
        m->indices.insert(m->indices.end(), {b, b + 1, b + 3, b, b + 3, b + 2});
    }
    for (int cap = 0; cap < 2; ++cap) {
        const float y = cap == 0 ? h : -h;
        const glm::vec3 n{0.0f, cap == 0 ? 1.0f : -1.0f, 0.0f};
        // Read before the centre is pushed, so it is the centre's own index and the rim starts at
        // centre + 1. Each cap has its own rim, as the side vertices carry outward normals.
        const auto centre = static_cast<uint32_t>(m->vertices.size());
        m->vertices.push_back({{0.0f, y, 0.0f}, n, {0.5f, 0.5f}});
        for (int i = 0; i < segments; ++i) {
            const float a = step * static_cast<float>(i);
            const float c = std::cos(a);
            const float s = std::sin(a);
            m->vertices.push_back(
                {{c * radius, y, s * radius}, n, {0.5f + c * 0.5f, 0.5f + s * 0.5f}});
        }
        for (int i = 0; i < segments; ++i) {
            const uint32_t a = centre + 1 + static_cast<uint32_t>(i);
            // The modulo closes the ring: with 8 segments the last triangle joins rim vertex 7 to
            // 0.
            const uint32_t b = centre + 1 + static_cast<uint32_t>((i + 1) % segments);
            // The caps face opposite ways, so their triangles run in opposite orders.
            if (cap == 0) {
                m->indices.insert(m->indices.end(), {centre, b, a});
            } else {
                m->indices.insert(m->indices.end(), {centre, a, b});
            }
        }
    }
    m->recalculate_bounds();
    return m;
}

std::shared_ptr<Mesh> Mesh::sphere(float radius, int segments)
{
    segments = std::max(segments, 4);
    // Half as many rings as segments keeps the angular steps equal both ways: 8 segments give 4
    // rings, so 5 rows of 9 vertices.
    const int rings = std::max(segments / 2, 2);
    auto m = std::make_shared<Mesh>();
    for (int r = 0; r <= rings; ++r) {
        const float v = static_cast<float>(r) / static_cast<float>(rings);
        const float phi = v * glm::pi<float>(); // 0 at the top
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(segments);
            const float theta = u * glm::two_pi<float>();
            const glm::vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi),
                              std::sin(phi) * std::sin(theta)};
            m->vertices.push_back({n * radius, n, {u, 1.0f - v}});
        }
    }
    // A row includes the repeated seam column, so a + row is the vertex directly below a.
    const auto row = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = static_cast<uint32_t>(r) * row + static_cast<uint32_t>(s);
            const uint32_t b = a + row;
            // Degenerate triangles at the poles are skipped.
            if (r != 0) {
                m->indices.insert(m->indices.end(), {a, a + 1, b});
            }
            if (r != rings - 1) {
                m->indices.insert(m->indices.end(), {a + 1, b + 1, b});
            }
        }
    }
    m->recalculate_bounds();
    return m;
}

// Lays the grid out around the origin in X and Z, calling height once per vertex with those local
// coordinates. A width of 10 in 4 cells puts columns at -5, -2.5, 0, 2.5 and 5. The uv counts
// cells, so here u runs from 0 to 4 and a repeating texture tiles once per cell.
std::shared_ptr<Mesh> Mesh::grid(float width, float depth, int cells_x, int cells_z,
                                 const std::function<float(float x, float z)>& height)
{
    cells_x = std::max(cells_x, 1);
    cells_z = std::max(cells_z, 1);
    auto m = std::make_shared<Mesh>();
    const float x0 = -width * 0.5f;
    const float z0 = -depth * 0.5f;
    const float dx = width / static_cast<float>(cells_x);
    const float dz = depth / static_cast<float>(cells_z);
    m->vertices.reserve(static_cast<size_t>((cells_x + 1) * (cells_z + 1)));
    for (int j = 0; j <= cells_z; ++j) {
        for (int i = 0; i <= cells_x; ++i) {
            const float x = x0 + dx * static_cast<float>(i);
            const float z = z0 + dz * static_cast<float>(j);
            const float y = height ? height(x, z) : 0.0f;
            m->vertices.push_back(
                {{x, y, z}, {0.0f, 1.0f, 0.0f}, {static_cast<float>(i), static_cast<float>(j)}});
        }
    }
    const auto row = static_cast<uint32_t>(cells_x + 1);
    for (int j = 0; j < cells_z; ++j) {
        for (int i = 0; i < cells_x; ++i) {
            const uint32_t a = static_cast<uint32_t>(j) * row + static_cast<uint32_t>(i);
            const uint32_t b = a + row; // one step towards +Z
            // Seen from above (+Y) with +X right and +Z forward, a, b, b+1 runs counter-clockwise.
            m->indices.insert(m->indices.end(), {a, b, b + 1, a, b + 1, a + 1});
        }
    }
    if (height) {
        // Smooth normals from the heights around each vertex.
        for (int j = 0; j <= cells_z; ++j) {
            for (int i = 0; i <= cells_x; ++i) {
                auto at = [&](int ii, int jj) {
                    // At the border the missing neighbour is replaced by the vertex itself, giving
                    // a one-sided slope. The shorter step does no harm, since only the direction
                    // survives normalising.
                    ii = std::clamp(ii, 0, cells_x);
                    jj = std::clamp(jj, 0, cells_z);
                    return m->vertices[static_cast<size_t>(jj) * row + static_cast<size_t>(ii)]
                        .position;
                };
                const glm::vec3 sx = at(i + 1, j) - at(i - 1, j);
                const glm::vec3 sz = at(i, j + 1) - at(i, j - 1);
                // The order sz, sx makes the normal point up. Where height equals x it comes out
                // as about (-0.71, 0.71, 0). Only positions are read, so normals already written
                // do not affect later ones.
                m->vertices[static_cast<size_t>(j) * row + static_cast<size_t>(i)].normal =
                    glm::normalize(glm::cross(sz, sx));
            }
        }
    }
    m->recalculate_bounds();
    return m;
}

std::shared_ptr<Mesh> Mesh::plane(float width, float depth, int divisions)
{
    // grid clamps its own cell counts, but the division below needs the same lower limit.
    divisions = std::max(divisions, 1);
    auto m = grid(width, depth, divisions, divisions);
    const float n = static_cast<float>(divisions);
    for (Vertex& v : m->vertices) {
        // Turns grid's per-cell uv into one 0 to 1 span over the whole plane: with 4 divisions the
        // far corner goes from 4 to 1.
        v.uv /= n;
    }
    return m;
}

std::shared_ptr<Mesh> Mesh::merge(const std::vector<MeshPart>& parts)
{
    auto m = std::make_shared<Mesh>();
    // Sizes are summed first so the arrays are allocated once, not regrown for each part. Parts
    // without a mesh are skipped in both passes, and an empty list gives an empty mesh.
    size_t nv = 0;
    size_t ni = 0;
    for (const MeshPart& p : parts) {
        if (p.mesh) {
            nv += p.mesh->vertices.size();
            ni += p.mesh->indices.size();
        }
    }
    m->vertices.reserve(nv);
    m->indices.reserve(ni);
    for (const MeshPart& p : parts) {
        if (p.mesh) {
            m->append(*p.mesh, p.transform, p.tint);
        }
    }
    return m;
}

} // namespace hm

namespace hm {
uint64_t Mesh::next_version()
{
    // One counter serves all meshes, so two of them do not draw the same number, even from
    // different threads. The first value handed out is 1, which leaves 0 free to mean not uploaded
    // yet.
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}
} // namespace hm
