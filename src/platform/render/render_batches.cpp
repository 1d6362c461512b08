// Static batches (cut into cells and culled by the view), dynamic instancing groups, and the
// draw calls of each camera.
#include "platform/render/internal/render_impl.hpp"

namespace hm {

using namespace render_detail;

namespace render_detail {

std::array<Plane, 6> frustum_planes(const glm::mat4& m)
{
    std::array<Plane, 6> p{};
    const glm::vec4 r0{m[0][0], m[1][0], m[2][0], m[3][0]};
    const glm::vec4 r1{m[0][1], m[1][1], m[2][1], m[3][1]};
    const glm::vec4 r2{m[0][2], m[1][2], m[2][2], m[3][2]};
    const glm::vec4 r3{m[0][3], m[1][3], m[2][3], m[3][3]};
    const glm::vec4 planes[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) {
        p[static_cast<size_t>(i)] = {glm::vec3(planes[i]), planes[i].w};
    }
    return p;
}

float distance_to(const glm::vec3& p, const Bounds& b)
{
    if (b.empty) {
        return 0.0f;
    }
    return glm::distance(p, glm::clamp(p, b.min, b.max));
}

bool outside(const std::array<Plane, 6>& planes, const Bounds& b)
{
    if (b.empty) {
        return true;
    }
    const glm::vec3 c = b.center();
    const glm::vec3 e = b.extents();
    for (const Plane& p : planes) {
        const float r = e.x * std::abs(p.n.x) + e.y * std::abs(p.n.y) + e.z * std::abs(p.n.z);
        if (glm::dot(p.n, c) + p.d < -r) {
            return true;
        }
    }
    return false;
}

} // namespace render_detail

namespace {

// Static batches are cut into cells of this many units so that the parts out of view are culled.
// Props and flat marks cost a draw call per cell and next to nothing per triangle, so their
// cells are large (a field's to-do marks in 16 m cells were 27 calls of a few quads each);
// things with a level of detail take their look from the distance of the whole batch, so
// their cells stay small.
constexpr float kStaticCell = 64.0f;
constexpr float kDetailedCell = 16.0f;
constexpr size_t kMaxMergedVertices = 1u << 20;

/// A merged mesh that gains a member (a worked patch's mark) would otherwise be reallocated at
/// each re-merge: it grows by half again, so a run of joins allocates a few times, not each time.
template <class V> void reserve_growing(V& v, size_t n)
{
    if (n > v.capacity()) {
        v.reserve(std::max(n, v.capacity() + v.capacity() / 2));
    }
}

// Untextured opaque materials can share one baked mesh per cell: their colour goes into the
// vertices, leaving the shader and the emission to tell them apart. 0: not mixable.
uint32_t mixed_style(const Material& m)
{
    if (m.main_texture || m.transparent()) {
        return 0;
    }
    auto byte = [](float v) {
        return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return 1u | (m.unlit() ? 2u : 0u) | (byte(m.emission.r) << 8) | (byte(m.emission.g) << 16) |
           (byte(m.emission.b) << 24);
}

} // namespace

void RenderSystem::Impl::rebuild_batch(StaticBatch& b)
{
    b.instances.clear();
    b.first_vertex.clear();
    b.bounds = Bounds{};
    b.mesh.reset();
    b.material.reset();
    for (size_t i = 0; i < b.members.size(); ++i) {
        MeshRenderer* r = b.members[i];
        if (!b.mesh) {
            b.mesh = r->mesh;
            b.material = r->material;
        }
        const glm::mat4& m = r->go().world_matrix();
        b.instances.push_back(m);
        b.bounds.encapsulate(r->mesh->bounds.transformed(m));
        if (auto it = tracked.find(r); it != tracked.end()) {
            it->second.member = static_cast<int>(i);
        }
    }
    auto take_merged = [&] {
        if (!b.merged) {
            b.merged = b.spare_merged ? std::move(b.spare_merged) : std::make_unique<Mesh>();
        }
    };
    if (b.mixed) {
        take_merged();
        b.merged->vertices.clear();
        b.merged->indices.clear();
        b.merged->bounds = Bounds{};
        size_t nv = 0;
        size_t ni = 0;
        for (MeshRenderer* r : b.members) {
            nv += r->mesh->vertices.size();
            ni += r->mesh->indices.size();
        }
        reserve_growing(b.merged->vertices, nv);
        reserve_growing(b.merged->indices, ni);
        for (size_t i = 0; i < b.members.size(); ++i) {
            b.first_vertex.push_back(b.merged->vertices.size());
            b.merged->append(*b.members[i]->mesh, b.instances[i],
                             b.members[i]->material->color.with_alpha(1.0f));
        }
        if (b.material) {
            b.mixed_material.set_shader_name(b.material->shader_name());
            b.mixed_material.emission = b.material->emission;
        }
    } else if (b.mesh && b.members.size() > 1 && !b.key.lod && b.key.cull_distance <= 0.0f &&
               b.mesh->vertices.size() * b.members.size() <= kMaxMergedVertices) {
        // The same Mesh object is refilled, so its GPU copy is updated in place.
        take_merged();
        b.merged->vertices.clear();
        b.merged->indices.clear();
        b.merged->bounds = Bounds{};
        reserve_growing(b.merged->vertices, b.mesh->vertices.size() * b.members.size());
        reserve_growing(b.merged->indices, b.mesh->indices.size() * b.members.size());
        for (const glm::mat4& m : b.instances) {
            b.first_vertex.push_back(b.merged->vertices.size());
            b.merged->append(*b.mesh, m);
        }
    } else if (b.merged) {
        b.spare_merged = std::move(b.merged);
    }
    b.merged_on_gpu_only = false;
    b.dirty = false;
    ++b.data_version;
    ++building.batch_rebuilds;
}

int RenderSystem::Impl::batch_for(const StaticKey& key)
{
    auto [it, fresh] = batch_index.try_emplace(key, static_cast<int>(batches.size()));
    if (fresh) {
        batches.emplace_back();
        batches.back().key = key;
        batches.back().mixed = key.style != 0;
    }
    return it->second;
}

void RenderSystem::Impl::mark_dirty(int batch)
{
    StaticBatch& b = batches[static_cast<size_t>(batch)];
    b.dirty = true;
    if (!b.listed) {
        b.listed = true;
        dirty_list.push_back(batch);
    }
}

bool RenderSystem::Impl::move_member(StaticBatch& b, int member, const MeshRenderer& r)
{
    if (b.dirty || member < 0 || static_cast<size_t>(member) >= b.members.size() ||
        b.members[static_cast<size_t>(member)] != &r) {
        return false;
    }
    const auto i = static_cast<size_t>(member);
    const glm::mat4& m = r.go().world_matrix();
    if (b.merged && b.merged_on_gpu_only) {
        b.keeps_merged = true; // merged again, and kept for the next move
        return false;
    }
    if (b.merged) {
        const Color tint = b.mixed ? r.material->color.with_alpha(1.0f) : Color::white();
        if (i >= b.first_vertex.size() ||
            !b.merged->rewrite(b.first_vertex[i], *r.mesh, m, b.instances[i], tint)) {
            return false;
        }
    }
    b.instances[i] = m;
    // The bounds only grow while members move: still right for culling, if a little loose.
    b.bounds.encapsulate(r.mesh->bounds.transformed(m));
    ++b.data_version;
    ++building.batch_updates;
    return true;
}

RenderSystem::Impl::StaticKey RenderSystem::Impl::static_key(const MeshRenderer& r) const
{
    const Mesh* mesh = r.mesh.get();
    const Material* mat = r.material.get();
    const bool detailed = r.lod_mesh || r.cull_distance > 0.0f;
    const uint32_t style = mat && !detailed ? mixed_style(*mat) : 0;
    const glm::vec3 p = r.go().position();
    const float cell = detailed ? kDetailedCell : kStaticCell;
    return StaticKey{style ? nullptr : mesh,
                     style ? nullptr : mat,
                     static_cast<int>(std::floor(p.x / cell)),
                     static_cast<int>(std::floor(p.z / cell)),
                     style,
                     r.lod_distance > 0.0f ? r.lod_mesh.get() : nullptr,
                     r.lod_distance,
                     r.cull_distance};
}

void RenderSystem::Impl::plan_batches()
{
    struct Need {
        size_t members = 0;
        size_t vertices = 0; ///< merged, when the batch would bake its members
        size_t indices = 0;
    };
    std::vector<Need> needs(batches.size());
    size_t statics = 0;
    for (MeshRenderer* r : MeshRenderer::all()) {
        if (!r->is_static || !r->mesh || !r->material) {
            continue;
        }
        ++statics;
        const int batch = batch_for(static_key(*r));
        if (static_cast<size_t>(batch) == needs.size()) {
            batches.back().dirty = false; // empty until a member is shown
            needs.emplace_back();
        }
        Need& n = needs[static_cast<size_t>(batch)];
        ++n.members;
        n.vertices += r->mesh->vertices.size();
        n.indices += r->mesh->indices.size();
    }
    joined.reserve(statics);
    dirty_list.reserve(batches.size());
    moving.reserve(MeshRenderer::all().size());
    moving_set.reserve(MeshRenderer::all().size());
    // The moving renderers' instancing groups, each with room for all its renderers, in both
    // looks; the frame's draw lists with room for every batch and group and then some.
    std::vector<size_t> group_needs(dyn.size());
    for (const MeshRenderer* r : moving) {
        if (!r->material) {
            continue;
        }
        for (const Mesh* look : {r->mesh.get(), r->lod_mesh.get()}) {
            if (!look) {
                continue;
            }
            auto [it, fresh] = dynamic_groups.try_emplace({look, r->material.get()}, dyn.size());
            if (fresh) {
                dyn.push_back({look, r->material.get(), {}, {}});
                group_needs.push_back(0);
            }
            ++group_needs[it->second];
        }
    }
    for (size_t i = 0; i < dyn.size(); ++i) {
        dyn[i].matrices.reserve(group_needs[i]);
    }
    constexpr size_t kFrameDrawsRoom = 256; // transients, particles, renderers made in play
    dynamic_instances.reserve(moving.size() + kFrameDrawsRoom);
    draws.reserve(batches.size() + dyn.size() + kFrameDrawsRoom);
    for (size_t i = 0; i < batches.size(); ++i) {
        StaticBatch& b = batches[i];
        const Need& n = needs[i];
        b.members.reserve(n.members);
        b.instances.reserve(n.members);
        b.first_vertex.reserve(n.members);
        // Baked batches (see rebuild_batch): mixed ones always, one mesh's copies when small.
        const bool may_merge = b.mixed || (!b.key.lod && b.key.cull_distance <= 0.0f &&
                                           n.members > 1 && n.vertices <= kMaxMergedVertices);
        if (may_merge) {
            std::unique_ptr<Mesh>& m = b.merged ? b.merged : b.spare_merged;
            if (!m) {
                m = std::make_unique<Mesh>();
            }
            reserve_growing(m->vertices, n.vertices);
            reserve_growing(m->indices, n.indices);
        }
    }
}

void RenderSystem::Impl::track(MeshRenderer& rr)
{
    MeshRenderer* r = &rr;
    if (!r->is_static) {
        auto it = tracked.find(r);
        if (it != tracked.end()) {
            if (it->second.batch >= 0) {
                mark_dirty(it->second.batch);
            }
            tracked.erase(it);
        }
        return;
    }
    const bool vis = r->visible();
    auto found = tracked.find(r);
    if (!vis && found != tracked.end() && !found->second.visible && found->second.batch < 0) {
        return;
    }
    // A hidden renderer gets its (empty) entry too, when the level loads: showing it later (a
    // worked patch's mark) then finds its entry and allocates nothing.
    Tracked& t = found != tracked.end() ? found->second : tracked[r];
    const uint64_t tv = vis ? r->go().transform_version() : 0;
    const Mesh* mesh = vis ? r->mesh.get() : nullptr;
    const uint64_t mv = mesh ? mesh->version() : 0;
    const Material* mat = vis ? r->material.get() : nullptr;
    // Things with a level of detail keep batches of their own, judged by distance as a whole.
    const bool detailed = r->lod_mesh || r->cull_distance > 0.0f;
    const uint32_t style = mat && !detailed ? mixed_style(*mat) : 0;
    const Color color = style ? mat->color : Color::white();
    const Color emission = style ? mat->emission : Color::black();
    const bool same_look =
        vis == t.visible && mesh == t.mesh && mv == t.mesh_version && mat == t.material &&
        color == t.color && emission == t.emission &&
        (t.batch < 0 || batches[static_cast<size_t>(t.batch)].key.style == style);
    if (same_look && tv == t.transform_version) {
        return;
    }
    const glm::vec3 p = vis ? r->go().position() : glm::vec3(0.0f);
    const float cell = detailed ? kDetailedCell : kStaticCell;
    const int cx = static_cast<int>(std::floor(p.x / cell));
    const int cz = static_cast<int>(std::floor(p.z / cell));
    if (same_look && vis && t.batch >= 0) {
        // Moved (a tween, say) but still in its cell: rewrite only its own part.
        StaticBatch& b = batches[static_cast<size_t>(t.batch)];
        if (b.key.cx == cx && b.key.cz == cz && move_member(b, t.member, *r)) {
            t.transform_version = tv;
            return;
        }
    }
    if (t.batch >= 0) {
        mark_dirty(t.batch);
    }
    t = Tracked{vis, tv, mesh, mv, mat, color, emission, -1, -1};
    if (vis) {
        t.batch = batch_for(static_key(*r));
        mark_dirty(t.batch);
        joined.push_back(r);
    }
}

void RenderSystem::Impl::sort_into_moving(MeshRenderer& r)
{
    if (r.is_static) {
        if (moving_set.erase(&r) > 0) {
            std::erase(moving, &r);
        }
        return;
    }
    if (!moving_set.insert(&r)) {
        return;
    }
    // Mostly new renderers, which go at the end.
    auto later = [](const MeshRenderer* a, const MeshRenderer* b) {
        return a->creation_serial() < b->creation_serial();
    };
    moving.insert(std::upper_bound(moving.begin(), moving.end(), &r, later), &r);
}

void RenderSystem::Impl::update_static_batches()
{
    // Renderers that went: their batches lose them.
    bool moving_went = false;
    for (const MeshRenderer* r : MeshRenderer::destroyed()) {
        if (auto it = tracked.find(r); it != tracked.end()) {
            if (it->second.batch >= 0) {
                mark_dirty(it->second.batch);
            }
            tracked.erase(it);
        }
        moving_went = moving_set.erase(r) > 0 || moving_went;
    }
    if (moving_went) {
        // Before the new ones are sorted in: a new renderer may have a destroyed one's address.
        std::erase_if(moving, [&](const MeshRenderer* r) { return !moving_set.contains(r); });
    }
    if (reseed) {
        reseed = false;
        moving.clear();
        moving_set.clear();
        for (MeshRenderer* r : MeshRenderer::all()) {
            track(*r);
            sort_into_moving(*r);
        }
        plan_batches();
    } else {
        for (MeshRenderer* r : MeshRenderer::changed()) {
            track(*r);
            sort_into_moving(*r);
        }
        for (GameObject* o : GameObject::moved_watched()) {
            for (const auto& c : o->components()) {
                if (auto* r = dynamic_cast<MeshRenderer*>(c.get()); r && r->is_static) {
                    track(*r);
                }
            }
        }
    }
    MeshRenderer::take_changes();
    GameObject::take_moved_watched();

    // Only the batches marked since the last rebuild are looked at, never every batch of the
    // field.
    if (dirty_list.empty()) {
        return;
    }
    std::sort(dirty_list.begin(), dirty_list.end()); // the same order as the batches
    // A dirty batch keeps the members still tracked in it and takes those that joined, so
    // only its own members are looked at, never every tracked renderer of the scene.
    auto tracked_in = [&](const MeshRenderer* r, int batch) {
        auto it = tracked.find(r);
        return it != tracked.end() && it->second.batch == batch;
    };
    for (int i : dirty_list) {
        StaticBatch& b = batches[static_cast<size_t>(i)];
        if (b.dirty) {
            std::erase_if(b.members, [&](const MeshRenderer* r) { return !tracked_in(r, i); });
        }
    }
    for (MeshRenderer* r : joined) {
        auto it = tracked.find(r);
        if (it != tracked.end() && it->second.batch >= 0) {
            batches[static_cast<size_t>(it->second.batch)].members.push_back(r);
        }
    }
    joined.clear();
    for (int i : dirty_list) {
        StaticBatch& b = batches[static_cast<size_t>(i)];
        b.listed = false;
        if (b.dirty) {
            // Address order keeps the instance order stable from one rebuild to the next; a
            // renderer that left and came back in one frame is listed once.
            std::sort(b.members.begin(), b.members.end());
            b.members.erase(std::unique(b.members.begin(), b.members.end()), b.members.end());
            rebuild_batch(b);
        }
    }
    dirty_list.clear();
}

void RenderSystem::Impl::collect(const Camera& cam, const std::array<Plane, 6>& planes)
{
    draws.clear();
    dynamic_instances.clear();
    for (auto& g : dyn) {
        g.matrices.clear();
        g.bounds = Bounds{};
    }
    const glm::vec3 eye = cam.go().position();
    auto sort_key = [&](const Bounds& b, const Material& m) {
        // Opaque: small things first, so the ground is drawn last and its hidden fragments
        // fail the depth test; transparent: far to near.
        if (m.transparent()) {
            return -glm::distance(eye, b.center());
        }
        return glm::length(b.extents()) + glm::distance(eye, b.center()) * 0.01f;
    };
    for (size_t i = 0; i < batches.size(); ++i) {
        StaticBatch& b = batches[i];
        if (b.instances.empty() || !b.mesh || !b.material) {
            continue;
        }
        const float away =
            b.key.lod || b.key.cull_distance > 0.0f ? distance_to(eye, b.bounds) : 0.0f;
        if ((b.key.cull_distance > 0.0f && away > b.key.cull_distance) ||
            outside(planes, b.bounds)) {
            ++building.culled;
            continue;
        }
        const bool far = b.key.lod && away > b.key.lod_distance;
        ++building.static_batches;
        building.renderers += static_cast<int>(b.instances.size());
        if (b.merged) {
            draws.push_back({b.merged.get(), b.mixed ? &b.mixed_material : b.material.get(),
                             static_cast<int>(i), 0, 1, sort_key(b.bounds, *b.material)});
        } else {
            draws.push_back({far ? b.key.lod : b.mesh.get(), b.material.get(), static_cast<int>(i),
                             0, b.instances.size(), sort_key(b.bounds, *b.material)});
        }
    }
    for (MeshRenderer* r : moving) {
        if (r->is_static || !r->visible()) {
            continue;
        }
        const glm::mat4& m = r->go().world_matrix();
        const Bounds wb = r->mesh->bounds.transformed(m);
        const bool detailed = r->lod_mesh || r->cull_distance > 0.0f;
        const float away = detailed ? distance_to(eye, wb) : 0.0f;
        if ((r->cull_distance > 0.0f && away > r->cull_distance) || outside(planes, wb)) {
            ++building.culled;
            continue;
        }
        ++building.renderers;
        const Mesh* look = r->lod_mesh && r->lod_distance > 0.0f && away > r->lod_distance
                               ? r->lod_mesh.get()
                               : r->mesh.get();
        const std::pair<const Mesh*, const Material*> key{look, r->material.get()};
        auto [it, fresh] = dynamic_groups.try_emplace(key, dyn.size());
        if (fresh) {
            dyn.push_back({key.first, key.second, {}, {}});
        }
        DynGroup& g = dyn[it->second];
        g.matrices.push_back(m);
        g.bounds.encapsulate(wb);
    }
    // Transients and frame meshes are one mesh each, in world space: drawn once, no group.
    auto draw_world_mesh = [&](const Mesh& mesh, const Material& material) {
        if (mesh.indices.empty()) {
            return;
        }
        if (outside(planes, mesh.bounds)) {
            ++building.culled;
            return;
        }
        draws.push_back(
            {&mesh, &material, -1, dynamic_instances.size(), 1, sort_key(mesh.bounds, material)});
        dynamic_instances.push_back(glm::mat4(1.0f));
    };
    for (auto& t : transients) {
        if (t->used) {
            draw_world_mesh(t->mesh, t->material);
        }
    }
    for (const auto& [mesh, material] : frame_meshes) {
        draw_world_mesh(*mesh, *material);
    }
    for (DynGroup& g : dyn) {
        if (g.matrices.empty()) {
            continue;
        }
        const size_t first = dynamic_instances.size();
        dynamic_instances.insert(dynamic_instances.end(), g.matrices.begin(), g.matrices.end());
        draws.push_back(
            {g.mesh, g.material, -1, first, g.matrices.size(), sort_key(g.bounds, *g.material)});
    }
    // A total order (ties broken by batch and first instance), so std::sort gives the same
    // result every frame without the buffer std::stable_sort allocates.
    std::sort(draws.begin(), draws.end(), [](const Draw& a, const Draw& b) {
        const bool ta = a.material->transparent();
        const bool tb = b.material->transparent();
        if (ta != tb) {
            return tb; // opaque first
        }
        if (a.sort != b.sort) {
            return a.sort < b.sort;
        }
        if (a.batch != b.batch) {
            return a.batch < b.batch;
        }
        return a.first < b.first;
    });
    for (const Draw& d : draws) {
        ++building.draw_calls;
        building.instances += static_cast<int>(d.count);
        building.triangles += static_cast<int>(d.mesh->triangle_count() * d.count);
    }
}

void RenderSystem::Impl::issue(const Draw& d)
{
    const Material& mat = *d.material;
    const bool textured = mat.main_texture != nullptr;
    const bool baked = d.batch >= 0 && batches[static_cast<size_t>(d.batch)].merged != nullptr;
    const int variant = ((mat.unlit() ? 0 : 1) | (textured ? 2 : 0)) + static_cast<int>(fog.w) * 4 +
                        (mat.transparent() ? 0 : 12);
    Program& p = program(variant);
    glUseProgram(p.id);
    if (p.baked_set != static_cast<int>(baked)) {
        glUniform1i(p.baked, baked ? 1 : 0);
        p.baked_set = baked ? 1 : 0;
    }
    if (p.camera_stamp != camera_stamp) {
        glUniformMatrix4fv(p.view_proj, 1, GL_FALSE, glm::value_ptr(view_proj));
        glUniform3fv(p.camera_pos, 1, glm::value_ptr(camera_pos));
        glUniform3fv(p.camera_forward, 1, glm::value_ptr(camera_forward));
        glUniform3fv(p.light_dir, 1, glm::value_ptr(light_dir));
        glUniform3fv(p.light_color, 1, glm::value_ptr(light_color));
        glUniform3fv(p.ambient, 1, glm::value_ptr(ambient));
        glUniform4fv(p.fog, 1, glm::value_ptr(fog));
        glUniform3fv(p.fog_color, 1, glm::value_ptr(fog_color));
        p.camera_stamp = camera_stamp;
    }
    const glm::vec4 color = mat.color.vec4();
    glUniform4fv(p.color, 1, glm::value_ptr(color));
    glUniform3f(p.emission, mat.emission.r, mat.emission.g, mat.emission.b);
    const glm::vec2 s = mat.main_texture_scale();
    const glm::vec2 o = mat.main_texture_offset();
    glUniform4f(p.uv_transform, s.x, s.y, o.x, o.y);
    if (textured) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture_id(mat.main_texture.get()));
    }
    StaticBatch* baked_batch = baked ? &batches[static_cast<size_t>(d.batch)] : nullptr;
    if (baked_batch && baked_batch->merged_on_gpu_only) {
        auto held = gpu_meshes.find(d.mesh);
        if (held == gpu_meshes.end() || held->second.version != d.mesh->version()) {
            rebuild_batch(*baked_batch); // the GPU's copy was let go while out of view
        }
    }
    GpuMesh& gm = upload(*d.mesh);
    if (baked_batch && !baked_batch->keeps_merged && !baked_batch->merged_on_gpu_only) {
        // The indices stay: they count the batch's triangles.
        std::vector<Vertex>().swap(baked_batch->merged->vertices);
        baked_batch->merged_on_gpu_only = true;
    }
    glBindVertexArray(gm.vao);
    GLuint buffer = stream_buffer;
    size_t offset = d.first * sizeof(glm::mat4);
    if (d.batch >= 0) {
        StaticBatch& b = batches[static_cast<size_t>(d.batch)];
        if (!b.buffer) {
            glGenBuffers(1, &b.buffer);
        }
        if (b.uploaded_version != b.data_version) {
            glBindBuffer(GL_ARRAY_BUFFER, b.buffer);
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(b.instances.size() * sizeof(glm::mat4)),
                         b.instances.data(), GL_STATIC_DRAW);
            b.uploaded_version = b.data_version;
        }
        buffer = b.buffer;
        offset = 0;
    }
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (GLuint i = 0; i < 4; ++i) {
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                              reinterpret_cast<void*>(offset + i * sizeof(glm::vec4)));
    }
    if (mat.transparent()) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    glDrawElementsInstanced(GL_TRIANGLES, gm.index_count, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(d.count));
}

void RenderSystem::Impl::draw_camera(const Camera& cam, bool first)
{
    const float aspect = drawable_h > 0
                             ? static_cast<float>(drawable_w) / static_cast<float>(drawable_h)
                             : cam.aspect();
    view_proj = cam.projection_matrix(gl ? aspect : cam.aspect()) * cam.view_matrix();
    camera_pos = cam.go().position();
    camera_forward = cam.go().forward();
    if (Light* l = Light::main()) {
        light_dir = -l->go().forward();
        light_color = glm::vec3(l->color.r, l->color.g, l->color.b) * l->intensity;
        ambient = {l->ambient.r, l->ambient.g, l->ambient.b};
    } else {
        light_dir = {0.0f, 1.0f, 0.0f};
        light_color = glm::vec3(0.0f);
        ambient = {Atmosphere::ambient_light.r, Atmosphere::ambient_light.g,
                   Atmosphere::ambient_light.b};
    }
    const float mode = !Atmosphere::fog                          ? 0.0f
                       : Atmosphere::fog_mode == FogMode::Linear ? 1.0f
                                                                 : 2.0f;
    fog = {Atmosphere::fog_start, Atmosphere::fog_end, Atmosphere::fog_density, mode};
    fog_color = {Atmosphere::fog_color.r, Atmosphere::fog_color.g, Atmosphere::fog_color.b};
    ++camera_stamp;

    collect(cam, frustum_planes(view_proj));
    if (!drawing()) {
        return;
    }
    ForeignAllocations foreign; // the driver compiles shaders and keeps caches on first use
    glViewport(0, 0, drawable_w, drawable_h);
    glDepthMask(GL_TRUE);
    if (cam.clear_color || first) {
        glClearColor(cam.background.r, cam.background.g, cam.background.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    if (!dynamic_instances.empty()) {
        const size_t bytes = dynamic_instances.size() * sizeof(glm::mat4);
        glBindBuffer(GL_ARRAY_BUFFER, stream_buffer);
        // Orphan the old storage so the driver need not wait for last frame's draws.
        stream_capacity = std::max(stream_capacity, bytes);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stream_capacity), nullptr,
                     GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes),
                        dynamic_instances.data());
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    for (const Draw& d : draws) {
        issue(d);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

} // namespace hm
