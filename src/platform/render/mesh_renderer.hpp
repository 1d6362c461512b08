#pragma once
// Draws a mesh with a material at its object's transform. The renderer switch is the
// component's enabled flag. Renderers marked is_static are gathered into instanced batches
// that are rebuilt only when one of them switches or changes mesh or material; one that moves
// in its cell has only its own instance (and vertices) rewritten. The renderer learns of
// changes from the setters and the object's transform, never by looking at every renderer:
// change the mesh and material through set_mesh / set_material / get_material, and call
// mark_changed() after editing a shared mesh or material in place.

#include <memory>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"

namespace hm {

class MeshRenderer : public Component {
  public:
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat, bool static_ = false)
        : mesh(std::move(m)), material(std::move(mat)), is_static(static_)
    {
    }

    /// Read freely; assign with set_mesh.
    std::shared_ptr<Mesh> mesh;
    /// The shared material; many renderers may point at one. Assign with set_material.
    std::shared_ptr<Material> material;
    /// Does not move: drawn from a cached instanced batch.
    bool is_static = false;
    /// Level of detail, for things there are many of (crops, bales): beyond lod_distance
    /// metres from the camera lod_mesh (far fewer triangles) is drawn instead of mesh, and
    /// beyond cull_distance nothing. 0 switches either off. Static renderers are judged by
    /// their batch (a cell of the field), so set these before the first frame drawn with them
    /// (or call mark_changed).
    std::shared_ptr<Mesh> lod_mesh;
    float lod_distance = 0.0f;
    float cull_distance = 0.0f;

    /// This renderer's own material: the first call replaces a shared material by a copy, so
    /// changing it (colour, texture offset) touches no other renderer.
    Material& get_material();
    void set_material(std::shared_ptr<Material> m);
    void set_mesh(std::shared_ptr<Mesh> m);
    /// Its mesh or material was edited in place: batches holding it are rebuilt.
    void mark_changed();

    /// Enabled, active in the hierarchy, with a mesh and a material.
    bool visible() const;
    /// The mesh's bounds in world space (empty without a mesh).
    Bounds world_bounds() const;

    /// Every live renderer (created and not yet destroyed), in creation order.
    static const std::vector<MeshRenderer*>& all();
    /// Grows with each renderer created: orders renderers by creation (0 before on_create).
    uint64_t creation_serial() const { return serial_; }
    /// Bumped whenever a renderer is created, destroyed, enabled or disabled.
    static uint64_t registry_version();

    /// Renderers created, switched or changed since the last take_changes(), each once; and
    /// the addresses of those destroyed since (compared, never followed). Kept only while a
    /// render system listens, so runs without one hold nothing.
    static const std::vector<MeshRenderer*>& changed();
    static const std::vector<const MeshRenderer*>& destroyed();
    static void take_changes();
    /// The render system starts and stops listening.
    static void listen(bool on);

  protected:
    void on_create() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

  private:
    bool own_material_ = false;
    bool registered_ = false;
    bool queued_ = false;      ///< in changed()
    size_t registry_slot_ = 0; ///< place in all()
    size_t changed_slot_ = 0;  ///< place in changed(), while queued_
    uint64_t serial_ = 0;

    friend struct RendererList;
};

} // namespace hm
