#pragma once
// Runtime mesh subtraction: the boolean difference a - b of two closed triangle meshes, each
// placed in the world by its matrix. Exact predicates underneath, so touching and coplanar
// faces come out right. The result is in world space with flat normals.

#include <memory>

#include <glm/mat4x4.hpp>

namespace hm {

class Mesh;

/// a minus b, in world space. Vertices closer than `tolerance` (world units) are welded first,
/// so meshes built with split vertices per face (flat shading) count as closed. Returns
/// nullptr with one log line when either mesh is not a closed surface after welding or the
/// operation fails; the result may be empty when b swallows a.
std::shared_ptr<Mesh> mesh_subtract(const Mesh& a, const glm::mat4& a_world, const Mesh& b,
                                    const glm::mat4& b_world, float tolerance);

namespace csg {
/// The weld distance the scene components use by default (0.00001 unless set).
float global_tolerance();
void set_global_tolerance(float tolerance);
} // namespace csg

} // namespace hm
