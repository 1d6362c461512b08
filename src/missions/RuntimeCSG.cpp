/*
 * Runs one mesh subtraction when the component starts. on_start describes the cut in a
 * CsgBooleanOperation, and Perform checks the two objects, subtracts their meshes in world space
 * and puts the outcome on a new object. The tolerance is global state that Perform reads back, so
 * it has to be set first.
 */
#include "missions/RuntimeCSG.hpp"

#include "platform/core/log.hpp"
#include "platform/core/scene.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/services/mesh_subtract.hpp"

void RuntimeCSG::on_start()
{
    hm::csg::set_global_tolerance(0.00001f);
    CsgBooleanOperation op;
    op.brush = hm::GameObject::find("Sphere");
    op.target = hm::GameObject::find("Cube");
    op.operation = CsgBooleanOperation::Operation::Subtract;
    op.custom_material = hm::Material::from_shader("Standard");
    op.use_custom_material = false;
    op.hide_source_objects = true;
    op.keep_submeshes = true;
    result = op.Perform();
    if (result) {
        hm::log_line(result->name());
    }
}

hm::GameObject* CsgBooleanOperation::Perform() const
{
    // A missing object, renderer or mesh ends in the same early return, so the code below can
    // dereference all of them.
    auto* brush_look = brush ? brush->get<hm::MeshRenderer>() : nullptr;
    auto* target_look = target ? target->get<hm::MeshRenderer>() : nullptr;
    if (!brush_look || !brush_look->mesh || !target_look || !target_look->mesh) {
        hm::log_line("RuntimeCSG: needs the objects \"Sphere\" and \"Cube\" with a mesh each; "
                     "nothing was cut");
        return nullptr;
    }
    std::shared_ptr<hm::Mesh> mesh =
        hm::mesh_subtract(*target_look->mesh, target->world_matrix(), *brush_look->mesh,
                          brush->world_matrix(), hm::csg::global_tolerance());
    if (!mesh) {
        return nullptr; // the subtraction has logged why
    }

    hm::GameObject& out = target->scene().create(target->name() + "_Subtract_" + brush->name());
    std::shared_ptr<hm::Material> material =
        use_custom_material ? custom_material : target_look->material;
    // Reached when the chosen material is null, for instance a target without one. The custom
    // material then serves even with use_custom_material off.
    if (!material) {
        material = custom_material ? custom_material : hm::Material::from_shader("Standard");
    }
    out.add<hm::MeshRenderer>(std::move(mesh), std::move(material));
    // Hiding waits until the result exists, so a failed cut leaves both sources visible.
    if (hide_source_objects) {
        brush_look->set_enabled(false);
        target_look->set_enabled(false);
    }
    return &out;
}
