#pragma once
// Cuts the scene object "Sphere" out of the scene object "Cube" once, before its first frame,
// and shows the result as a new object (the two sources are hidden). Nothing else refers to it.
//
// Scene: objects "Sphere" and "Cube", each with a MeshRenderer holding a closed mesh.

#include <memory>

#include "platform/core/component.hpp"
#include "platform/core/game_object.hpp"

namespace hm {
class Material;
}

class RuntimeCSG : public hm::Component {
  public:
    /// The object made by the subtraction (nullptr until then, or when it failed).
    hm::GameObject* result = nullptr;

  protected:
    void on_start() override;
};

/// One boolean operation between two scene objects' meshes, as the scene components use it.
struct CsgBooleanOperation {
    enum class Operation { Subtract };

    hm::GameObject* brush = nullptr;  ///< what is cut away
    hm::GameObject* target = nullptr; ///< what is cut
    Operation operation = Operation::Subtract;
    /// Given to the result when use_custom_material is on; otherwise the target's material.
    std::shared_ptr<hm::Material> custom_material;
    bool use_custom_material = false;
    /// Switches the two sources' renderers off once the result exists.
    bool hide_source_objects = true;
    /// Our meshes carry one material each, so the result is always a single sub-mesh.
    bool keep_submeshes = true;

    /// Builds the result object (a root of the target's scene, at the world origin, since the
    /// mesh is in world space) and returns it; nullptr with a log line on failure.
    hm::GameObject* Perform() const;
};
