// Whether a frame's picture can differ from the last one: the digest of everything the frame
// would draw, so a display that keeps its last picture (the browser's canvas) is not drawn
// again for a screen at rest.

#include <cstring>

#include "platform/core/game_object.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/internal/render_impl.hpp"
#include "platform/render/light.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/render/texture.hpp"

namespace hm {

namespace {

/// FNV-1a over the bytes of the values fed to it.
class Digest {
  public:
    // Feeds the bytes in order, each step folding in the hash so far, so the same values in a
    // different order give a different digest.
    void bytes(const void* data, size_t n)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) {
            h_ = (h_ ^ p[i]) * 1099511628211ull;
        }
    }
    // Hashes the object representation of v: a pointer contributes its address, not what it points
    // to.
    template <class T> void add(const T& v) { bytes(&v, sizeof v); }
    void colour(const Color& c) { add(glm::vec4(c.r, c.g, c.b, c.a)); }
    // The address tells one texture from another and the version catches a change to the same one;
    // null feeds a null pointer and 0.
    void texture(const Texture* t)
    {
        add(t);
        add(t ? t->version() : 0);
    }
    void material(const Material* m)
    {
        add(m);
        if (!m) {
            return;
        }
        colour(m->color);
        colour(m->emission);
        add(m->main_texture_offset());
        add(m->main_texture_scale());
        add(m->render_queue);
        texture(m->main_texture.get());
        const std::string& shader = m->shader_name();
        // Feeds the characters, since the raw bytes of a std::string object can hold a heap
        // address that differs between equal names.
        bytes(shader.data(), shader.size());
    }
    void mesh(const Mesh* m)
    {
        add(m);
        add(m ? m->version() : 0);
    }
    uint64_t value() const { return h_; }

  private:
    uint64_t h_ = 14695981039346656037ull;
};

} // namespace

uint64_t RenderSystem::Impl::picture_key(const std::vector<Camera*>& cams) const
{
    Digest d;
    d.add(drawable_w);
    d.add(drawable_h);
    d.add(MeshRenderer::registry_version());
    // A zero height falls back to 1 instead of dividing by it; 1920 by 1080 gives about 1.78.
    const float aspect =
        drawable_h > 0 ? static_cast<float>(drawable_w) / static_cast<float>(drawable_h) : 1.0f;
    for (const Camera* cam : cams) {
        d.add(cam->projection_matrix(aspect) * cam->view_matrix());
        d.colour(cam->background);
        d.add(cam->clear_color);
    }
    if (const Light* l = Light::main()) {
        d.add(l->go().forward());
        d.colour(l->color);
        d.add(l->intensity);
        d.colour(l->ambient);
    }
    d.add(Atmosphere::fog);
    d.add(Atmosphere::fog_mode);
    d.colour(Atmosphere::fog_color);
    d.add(glm::vec3(Atmosphere::fog_start, Atmosphere::fog_end, Atmosphere::fog_density));
    d.colour(Atmosphere::ambient_light);
    for (const StaticBatch& b : batches) {
        d.add(b.data_version);
        // Instances enter only by count, so an edit that keeps the count must change data_version
        // to alter the key.
        d.add(b.instances.size());
        d.material(b.material.get());
    }
    for (const MeshRenderer* r : moving) {
        // A renderer that is hidden or static feeds only false, so its movement leaves the key
        // alone, while showing or hiding it changes the key.
        const bool shown = !r->is_static && r->visible();
        d.add(shown);
        if (shown) {
            d.add(r->go().world_matrix());
            d.mesh(r->mesh.get());
            d.material(r->material.get());
        }
    }
    // Only the first transient_live entries count; any after them are ignored.
    for (size_t i = 0; i < transient_live; ++i) {
        const Transient& t = *transients[i];
        d.material(&t.material);
        // Vertices are hashed by content, so the cost grows with their number.
        d.bytes(t.mesh.vertices.data(), t.mesh.vertices.size() * sizeof(t.mesh.vertices[0]));
    }
    // Pairs enter in list order, so submitting the same meshes in another order changes the key.
    for (const auto& [mesh, material] : frame_meshes) {
        d.mesh(mesh);
        d.material(material);
    }
    for (const UiSegment& s : ui_segments) {
        d.texture(s.texture);
    }
    return d.value();
}

} // namespace hm
