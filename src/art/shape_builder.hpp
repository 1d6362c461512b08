#pragma once
// Inside src/art only: the pieces the models are merged from. Unit primitives are made once
// and scaled per part; shaped pieces (bevelled boxes, lofted hoods, arches) are made per model
// and kept alive by the builder until the merge.

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/color.hpp"
#include "platform/render/mesh.hpp"

namespace art::shapes {

/// The paints the farm's props and its machines share.
inline constexpr hm::Color kSteel = hm::Color::rgb8(90, 92, 98);
inline constexpr hm::Color kDark = hm::Color::rgb8(35, 35, 38);
inline constexpr hm::Color kWood = hm::Color::rgb8(120, 85, 50);
inline constexpr hm::Color kTimber = hm::Color::rgb8(150, 108, 66);
inline constexpr hm::Color kStraw = hm::Color::rgb8(225, 195, 110);

/// A part's place: moved to `p`, turned by `rot_deg` (yaw, then pitch, then roll), scaled.
inline glm::mat4 at(glm::vec3 p, glm::vec3 rot_deg = glm::vec3(0.0f),
                    glm::vec3 scale = glm::vec3(1.0f))
{
    glm::mat4 m = glm::translate(glm::mat4(1.0f), p);
    m = glm::rotate(m, glm::radians(rot_deg.y), glm::vec3(0, 1, 0));
    m = glm::rotate(m, glm::radians(rot_deg.x), glm::vec3(1, 0, 0));
    m = glm::rotate(m, glm::radians(rot_deg.z), glm::vec3(0, 0, 1));
    return glm::scale(m, scale);
}

const hm::Mesh& unit_box();
const hm::Mesh& unit_cylinder();
const hm::Mesh& unit_sphere();
/// For things a field holds by the thousand (cotton bushes and bolls).
const hm::Mesh& unit_sphere_low();
const hm::Mesh& unit_cylinder_low();

/// One cross-section of a loft: the profile scaled by (sx, sy), raised by dy, at depth z.
struct Section {
    float z;
    float sx = 1.0f;
    float sy = 1.0f;
    float dy = 0.0f;
};

/// A solid through `sections` (at least two, z rising) of one convex profile in the XY plane,
/// counter-clockwise seen from +Z; capped at both ends. Neighbouring side faces closer than 35
/// degrees share their normals (a rounded hood reads round), sharper ones keep their own (a
/// bevel catches the light as a line).
std::shared_ptr<hm::Mesh> loft(const std::vector<glm::vec2>& profile,
                               const std::vector<Section>& sections);
/// A box of `size` with its edges and corners cut by `bevel`.
std::shared_ptr<hm::Mesh> bevel_box(glm::vec3 size, float bevel);
/// A profile `w` wide, from y = 0 to `h`, its top corners rounded with radius `r`.
std::vector<glm::vec2> rounded_top(float w, float h, float r, int steps = 4);
/// A curved strip round the X axis (a mud guard over a wheel): radii `inner`..`outer`, from
/// angle `from` to `to` in degrees (0 along +Z, 90 straight up), `width` along X.
std::shared_ptr<hm::Mesh> arch(float inner, float outer, float from, float to, float width,
                               int segments);

struct Builder {
    std::vector<hm::MeshPart> parts;
    std::vector<std::shared_ptr<hm::Mesh>> kept; // shaped pieces, alive until done()

    void box(glm::vec3 p, glm::vec3 size, hm::Color c, glm::vec3 rot = glm::vec3(0.0f))
    {
        parts.push_back({&unit_box(), at(p, rot, size), c});
    }
    /// A cylinder along Y unless rotated.
    void cylinder(glm::vec3 p, float radius, float height, hm::Color c,
                  glm::vec3 rot = glm::vec3(0.0f))
    {
        parts.push_back(
            {&unit_cylinder(), at(p, rot, glm::vec3(radius * 2.0f, height, radius * 2.0f)), c});
    }
    void sphere(glm::vec3 p, glm::vec3 size, hm::Color c)
    {
        parts.push_back({&unit_sphere(), at(p, {}, size), c});
    }
    void low_sphere(glm::vec3 p, glm::vec3 size, hm::Color c)
    {
        parts.push_back({&unit_sphere_low(), at(p, {}, size), c});
    }
    void low_cylinder(glm::vec3 p, float radius, float height, hm::Color c,
                      glm::vec3 rot = glm::vec3(0.0f))
    {
        parts.push_back(
            {&unit_cylinder_low(), at(p, rot, {radius * 2.0f, height, radius * 2.0f}), c});
    }
    /// A shaped piece made for this model, placed as it is.
    void shaped(std::shared_ptr<hm::Mesh> mesh, glm::vec3 p, hm::Color c,
                glm::vec3 rot = glm::vec3(0.0f))
    {
        parts.push_back({mesh.get(), at(p, rot), c});
        kept.push_back(std::move(mesh));
    }
    void bevelled(glm::vec3 p, glm::vec3 size, float bevel, hm::Color c,
                  glm::vec3 rot = glm::vec3(0.0f))
    {
        shaped(bevel_box(size, bevel), p, c, rot);
    }
    std::shared_ptr<hm::Mesh> done() const { return hm::Mesh::merge(parts); }
};

/// A model made by `Make` once per key and shared while anything holds it: a field's dozens of
/// trees are a few models, and every tractor carries the five implements. Each maker keeps its
/// own table, so two makers with the same key type never hand out each other's models.
template <auto Make, typename Key> std::shared_ptr<hm::Mesh> shared_model(const Key& key)
{
    static std::mutex lock;
    static std::map<Key, std::weak_ptr<hm::Mesh>> made;
    const std::lock_guard<std::mutex> hold(lock);
    std::weak_ptr<hm::Mesh>& slot = made[key];
    std::shared_ptr<hm::Mesh> mesh = slot.lock();
    if (!mesh) {
        mesh = Make(key);
        slot = mesh;
    }
    return mesh;
}

} // namespace art::shapes
