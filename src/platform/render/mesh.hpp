#pragma once
// Meshes built in code: boxes, cylinders, spheres, planes and grids, and compound low-poly
// models merged from them. Each triangle a, b, c has cross(b - a, c - a) pointing out of the
// surface (clockwise seen from outside, in the +Y up, +Z forward frame the game uses).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/color.hpp"

namespace hm {

class Mesh;

struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec2 uv{0.0f};
    /// Multiplied with the material colour; lets one merged mesh carry several colours.
    glm::vec4 color{1.0f};
};

/// Axis-aligned box; empty until a point is added.
struct Bounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    bool empty = true;

    void encapsulate(const glm::vec3& p);
    void encapsulate(const Bounds& b);
    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 size() const { return max - min; }
    glm::vec3 extents() const { return (max - min) * 0.5f; }
    bool contains(const glm::vec3& p) const;
    /// The box around this one after a transform.
    Bounds transformed(const glm::mat4& m) const;
};

/// One piece of a compound model: a mesh, where it sits, and a tint baked into its vertices.
struct MeshPart {
    const Mesh* mesh = nullptr;
    glm::mat4 transform{1.0f};
    Color tint = Color::white();
};

class Mesh {
  public:
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    /// Kept up to date by the generators, append and recalculate_bounds().
    Bounds bounds;

    size_t triangle_count() const { return indices.size() / 3; }
    /// Recomputes `bounds` from the vertices.
    void recalculate_bounds();
    /// Call after editing vertices or indices by hand, so the GPU copy is refreshed.
    void mark_modified() { version_ = next_version(); }
    /// Unique across all instances, so a GPU cache keyed by address never mistakes a new one
    /// for an old one that lived there.
    uint64_t version() const { return version_; }

    /// Adds another mesh's triangles, moved by `transform` (normals too) and tinted.
    void append(const Mesh& other, const glm::mat4& transform = glm::mat4(1.0f),
                Color tint = Color::white());
    /// Rewrites vertices [first, first + other's count) as append() wrote them, for another
    /// transform of the same sub-mesh (indices stay; the bounds only grow). False, touching
    /// nothing, when they do not fit or the transform's handedness differs from `was`.
    bool rewrite(size_t first, const Mesh& other, const glm::mat4& transform, const glm::mat4& was,
                 Color tint = Color::white());

    /// A box of this size centred on the origin; 24 vertices, flat faces.
    static std::shared_ptr<Mesh> box(glm::vec3 size);
    /// A cylinder along +Y centred on the origin, capped, flat caps and smooth sides.
    static std::shared_ptr<Mesh> cylinder(float radius, float height, int segments = 16);
    /// A UV sphere centred on the origin with `segments` around and segments/2 rings.
    static std::shared_ptr<Mesh> sphere(float radius, int segments = 16);
    /// A flat rectangle in the XZ plane at y = 0 facing +Y, centred on the origin; uv 0..1.
    static std::shared_ptr<Mesh> plane(float width, float depth, int divisions = 1);
    /// A grid of cells_x by cells_z quads in the XZ plane centred on the origin, optionally
    /// lifted by `height(x, z)`; uv runs 0..cells so a repeating texture tiles once per cell.
    static std::shared_ptr<Mesh> grid(float width, float depth, int cells_x, int cells_z,
                                      const std::function<float(float x, float z)>& height = {});
    /// One mesh from many parts (a tractor from boxes and cylinders).
    static std::shared_ptr<Mesh> merge(const std::vector<MeshPart>& parts);

  private:
    static uint64_t next_version();
    uint64_t version_ = next_version();
};

} // namespace hm
