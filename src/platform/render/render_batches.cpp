// Static batches (cut into cells and culled by the view), dynamic instancing groups, and the
// draw calls of each camera.
#include "platform/core/checked_cast.hpp"
#include "platform/render/internal/render_impl.hpp"

#include <glm/gtc/matrix_transform.hpp>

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
                     hm::floor_to_int(p.x / cell),
                     hm::floor_to_int(p.z / cell),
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
    const int cx = hm::floor_to_int(p.x / cell);
    const int cz = hm::floor_to_int(p.z / cell);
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

struct RenderSystem::Impl::FrameBlock {
    glm::mat4 view_proj;
    glm::mat4 shadow_matrix;
    glm::mat4 light_view_proj;
    glm::mat4 inverse_view_proj;
    glm::vec4 camera_pos;
    glm::vec4 camera_forward;
    glm::vec4 light_dir;
    glm::vec4 light_color;
    glm::vec4 sky_ambient;
    glm::vec4 ground_ambient;
    glm::vec4 fog;
    glm::vec4 fog_color;
    glm::vec4 sky_zenith;
    glm::vec4 sky_horizon;
};

size_t RenderSystem::Impl::frame_block_size()
{
    return sizeof(FrameBlock);
}

namespace {

/// Things lower than this cast no shadow worth a pass: the ground, marks and patches on it.
constexpr float kFlat = 0.25f;

bool casts_shadow(const Material& m, const Bounds& b)
{
    return !m.transparent() && !m.unlit() && !b.empty && b.max.y - b.min.y > kFlat;
}

/// Opaque draws go front to back by steps of about 1.4 times (the ground, largest, last), and
/// within a step by program and texture, so the depth test rejects what is hidden while the
/// state changes stay few.
int depth_step(float sort)
{
    return static_cast<int>(std::floor(std::log2(std::max(sort, 0.01f)) * 2.0f));
}

} // namespace

bool RenderSystem::Impl::in_shadow_map(const Bounds& b) const
{
    if (b.empty) {
        return false;
    }
    glm::vec2 lo{1e30f}, hi{-1e30f};
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner{i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y,
                               i & 4 ? b.max.z : b.min.z};
        const glm::vec4 p = shadow_matrix * glm::vec4(corner, 1.0f);
        lo = glm::min(lo, glm::vec2(p));
        hi = glm::max(hi, glm::vec2(p));
    }
    return hi.x > 0.0f && hi.y > 0.0f && lo.x < 1.0f && lo.y < 1.0f;
}

void RenderSystem::Impl::collect(const Camera& cam, const std::array<Plane, 6>& planes)
{
    draws.clear();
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
    auto add = [&](const Mesh* mesh, const Material* material, int batch, int group, size_t count,
                   const Bounds& b, bool may_cast) {
        Draw d{mesh, material, batch, group, count, sort_key(b, *material)};
        d.program = variant_of(*material);
        if (d.program >= 24 && !in_shadow_map(b)) {
            d.program %= 24; // wholly outside the map: nothing to look up
        }
        d.texture = reinterpret_cast<uintptr_t>(material->main_texture.get());
        d.casts = may_cast && casts_shadow(*material, b);
        draws.push_back(d);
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
        // Crops and bales by the hundred (things with a level of detail) cast none: the sun's
        // pass would cost more than all the rest of it.
        const bool may_cast = !b.key.lod && b.key.cull_distance <= 0.0f;
        if (b.merged) {
            add(b.merged.get(), b.mixed ? &b.mixed_material : b.material.get(), static_cast<int>(i),
                -1, 1, b.bounds, may_cast);
            draws.back().sort = sort_key(b.bounds, *b.material);
        } else {
            add(far ? b.key.lod : b.mesh.get(), b.material.get(), static_cast<int>(i), -1,
                b.instances.size(), b.bounds, may_cast);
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
        add(&mesh, &material, -1, -1, 1, mesh.bounds, false);
    };
    for (auto& t : transients) {
        if (t->used) {
            draw_world_mesh(t->mesh, t->material);
        }
    }
    for (const auto& [mesh, material] : frame_meshes) {
        draw_world_mesh(*mesh, *material);
    }
    for (size_t gi = 0; gi < dyn.size(); ++gi) {
        DynGroup& g = dyn[gi];
        if (g.matrices.empty()) {
            continue;
        }
        if (g.matrices.size() > g.room) {
            // A new slot past the others, with room for all the group may hold.
            g.room = std::max(g.matrices.size(), g.matrices.capacity());
            g.slot = stream_top;
            stream_top += g.room;
        }
        if (dynamic_instances.size() < stream_top) {
            dynamic_instances.resize(stream_top);
        }
        std::copy(g.matrices.begin(), g.matrices.end(),
                  dynamic_instances.begin() + static_cast<std::ptrdiff_t>(g.slot));
        add(g.mesh, g.material, -1, static_cast<int>(gi), g.matrices.size(), g.bounds, true);
    }
    // A total order (ties broken by batch and group), so std::sort gives the same result every
    // frame without the buffer std::stable_sort allocates.
    std::sort(draws.begin(), draws.end(), [](const Draw& a, const Draw& b) {
        const bool ta = a.material->transparent();
        const bool tb = b.material->transparent();
        if (ta != tb) {
            return tb; // opaque first
        }
        if (!ta) {
            const int sa = depth_step(a.sort);
            const int sb = depth_step(b.sort);
            if (sa != sb) {
                return sa < sb;
            }
            if (a.program != b.program) {
                return a.program < b.program;
            }
            if (a.texture != b.texture) {
                return a.texture < b.texture;
            }
        }
        if (a.sort != b.sort) {
            return a.sort < b.sort;
        }
        if (a.batch != b.batch) {
            return a.batch < b.batch;
        }
        return a.group < b.group;
    });
    for (const Draw& d : draws) {
        ++building.draw_calls;
        building.instances += static_cast<int>(d.count);
        building.triangles += static_cast<int>(d.mesh->triangle_count() * d.count);
        building.shadow_casters += d.casts ? 1 : 0;
    }
}

GLuint RenderSystem::Impl::vao_of(const Draw& d)
{
    StaticBatch* baked_batch = nullptr;
    if (d.batch >= 0 && batches[static_cast<size_t>(d.batch)].merged) {
        baked_batch = &batches[static_cast<size_t>(d.batch)];
    }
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
    if (baked_batch) {
        return gm.vao; // in world space already
    }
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
        return vao_for(b.vaos[d.mesh == b.mesh.get() ? 0 : 1], gm, b.buffer, 0);
    }
    if (d.group >= 0) {
        DynGroup& g = dyn[static_cast<size_t>(d.group)];
        return vao_for(g.vao, gm, stream_buffer, g.slot * sizeof(glm::mat4));
    }
    return gm.vao;
}

void RenderSystem::Impl::issue(const Draw& d)
{
    const Material& mat = *d.material;
    Program& p = program(d.program);
    use_program(p.id);
    const glm::vec2 s = mat.main_texture_scale();
    const glm::vec2 o = mat.main_texture_offset();
    const std::array<float, 12> m{mat.color.r,
                                  mat.color.g,
                                  mat.color.b,
                                  mat.color.a,
                                  mat.emission.r,
                                  mat.emission.g,
                                  mat.emission.b,
                                  0.0f,
                                  s.x,
                                  s.y,
                                  o.x,
                                  o.y};
    if (!p.material_known || p.material_set != m) {
        glUniform4fv(p.material, 3, m.data());
        p.material_set = m;
        p.material_known = true;
    }
    if (mat.main_texture) {
        bind_texture(0, texture_id(mat.main_texture.get()));
    }
    bind_vao(vao_of(d));
    set_blend(mat.transparent());
    set_depth_write(!mat.transparent());
    glDrawElementsInstanced(GL_TRIANGLES, gpu_meshes[d.mesh].index_count, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(d.count));
}

void RenderSystem::Impl::draw_shadow_map(int target)
{
    ShadowMap& map = shadow_maps[target];
    const int size = shadow_quality == ShadowQuality::High ? 1024 : 512;
    if (map.size != size) {
        if (!map.texture) {
            glGenTextures(1, &map.texture);
            glGenFramebuffers(1, &map.fbo);
        }
        bind_texture(1, map.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, map.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map.texture, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        map.size = size;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, map.fbo);
    }
    // Unbound while the map is drawn: a texture being drawn into must not be read.
    bind_texture(1, 0);
    glViewport(0, 0, size, size);
    set_depth_write(true);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE); // thin parts (a roof, a blade) cast from either side
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    set_blend(false);
    use_program(shadow_program_id());
    for (const Draw& d : draws) {
        if (!d.casts) {
            continue;
        }
        bind_vao(vao_of(d));
        glDrawElementsInstanced(GL_TRIANGLES, gpu_meshes[d.mesh].index_count, GL_UNSIGNED_INT,
                                nullptr, static_cast<GLsizei>(d.count));
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, drawable_w, drawable_h);
    map.ready = true;
}

void RenderSystem::Impl::draw_sky(const Camera&)
{
    if (sky_band.x >= 1.0f && sky_band.y >= 1.0f) {
        return; // looking down: no sky on screen
    }
    use_program(sky_program_id());
    bind_vao(sky_vao);
    set_blend(false);
    set_depth_write(false);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

namespace {

/// The light's view of the ground around what the camera looks at, as a matrix from world space
/// to the shadow map's uv (xy) and depth (z), all 0..1. Snapped to whole texels, so the shadows'
/// edges stand still as the camera glides instead of crawling.
/// Where the sky band ends on screen, as the height (-1 bottom, 1 top) at the left and right
/// edges of the line a little under the horizon; the whole screen when the view is too steep to
/// tell. A perspective view ray's direction is affine in the screen point, so the line is found
/// from three rays.
glm::vec2 sky_band_edge(const glm::mat4& inverse_view_proj, const glm::vec3& eye)
{
    auto ray = [&](float x, float y) {
        const glm::vec4 p = inverse_view_proj * glm::vec4(x, y, 1.0f, 1.0f);
        return glm::vec3(p) / p.w - eye;
    };
    const glm::vec3 a = ray(0.0f, 0.0f);
    const glm::vec3 dx = ray(1.0f, 0.0f) - a;
    const glm::vec3 dy = ray(0.0f, 1.0f) - a;
    if (dy.y <= 1e-4f * glm::length(dy)) {
        return {-1.0f, -1.0f};
    }
    // Down to rays 4 degrees under the horizon: past the ground's far edge the haze shows.
    constexpr float kUnder = 0.07f;
    glm::vec2 edge{};
    for (int side = 0; side < 2; ++side) {
        const float x = side == 0 ? -1.0f : 1.0f;
        const float level = -(a.y + x * dx.y) / dy.y;
        const glm::vec3 flat = a + x * dx + level * dy;
        const float across = glm::length(glm::vec2(flat.x, flat.z));
        const float y = (-kUnder * across - a.y - x * dx.y) / dy.y;
        edge[side] = std::clamp(y, -1.0f, 1.0f);
    }
    return edge;
}

glm::mat4 shadow_view(const glm::vec3& eye, const glm::vec3& forward, const glm::vec3& to_sun,
                      float half, int size)
{
    glm::vec3 focus = eye + forward * 20.0f;
    if (forward.y < -0.05f) {
        const float t = std::clamp(-eye.y / forward.y, 4.0f, 40.0f);
        focus = eye + forward * t;
    }
    const glm::vec3 sun = glm::normalize(to_sun);
    const glm::vec3 up = std::abs(sun.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::mat4 view = glm::lookAt(sun * 200.0f, glm::vec3(0.0f), up);
    glm::vec4 f = view * glm::vec4(focus, 1.0f);
    const float texel = 2.0f * half / static_cast<float>(size);
    f.x = std::round(f.x / texel) * texel;
    f.y = std::round(f.y / texel) * texel;
    const float depth = -f.z;
    const glm::mat4 proj =
        glm::ortho(f.x - half, f.x + half, f.y - half, f.y + half, depth - 150.0f, depth + 150.0f);
    const glm::mat4 to_uv = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) *
                            glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    return to_uv * proj * view;
}

} // namespace

void RenderSystem::Impl::draw_camera(const Camera& cam, bool first)
{
    const float aspect = drawable_h > 0
                             ? static_cast<float>(drawable_w) / static_cast<float>(drawable_h)
                             : cam.aspect();
    view_proj = cam.projection_matrix(gl ? aspect : cam.aspect()) * cam.view_matrix();
    camera_pos = cam.go().position();
    camera_forward = cam.go().forward();
    Light* light = Light::main();
    if (light) {
        light_dir = -light->go().forward();
        light_color = glm::vec3(light->color.r, light->color.g, light->color.b) * light->intensity;
        ambient = {light->ambient.r, light->ambient.g, light->ambient.b};
    } else {
        light_dir = {0.0f, 1.0f, 0.0f};
        light_color = glm::vec3(0.0f);
        ambient = {Atmosphere::ambient_light.r, Atmosphere::ambient_light.g,
                   Atmosphere::ambient_light.b};
    }
    // The sky lights what faces up a little more and bluer, the ground what faces down less
    // and warmer; the two average to the light's ambient.
    const glm::vec3 sky_ambient = ambient * glm::vec3(1.08f, 1.12f, 1.2f);
    ground_ambient = ambient * glm::vec3(0.92f, 0.88f, 0.8f);
    const float mode = !Atmosphere::fog                          ? 0.0f
                       : Atmosphere::fog_mode == FogMode::Linear ? 1.0f
                                                                 : 2.0f;
    fog = {Atmosphere::fog_start, Atmosphere::fog_end, Atmosphere::fog_density, mode};
    fog_color = {Atmosphere::fog_color.r, Atmosphere::fog_color.g, Atmosphere::fog_color.b};
    ++camera_stamp;
    // Only the first camera (the world's) has shadows and a sky; later ones draw over it. Each
    // frame reads the map the frame before drew, after its own main pass, and draws the other
    // of the two for the next: the map a frame reads is finished long before, so the rasteriser
    // never stops the game's thread to wait for it.
    const bool want_shadows = first && light && shadow_quality != ShadowQuality::Off &&
                              glm::length(light_color) > 0.0f && drawing();
    const int size = shadow_quality == ShadowQuality::High ? 1024 : 512;
    const float half = shadow_quality == ShadowQuality::High ? 36.0f : 30.0f;
    ShadowMap& read = shadow_maps[shadow_current];
    const glm::mat4 next_matrix =
        want_shadows ? shadow_view(camera_pos, camera_forward, light_dir, half, size)
                     : glm::mat4(1.0f);
    // No map from the frame before (the first frame, a new context, a new quality): this
    // frame draws its own first, so no frame shows without its shadows.
    const bool map_now = want_shadows && (!read.ready || read.size != size);
    shadows_this_frame = want_shadows;
    shadow_matrix = !want_shadows ? glm::mat4(1.0f) : map_now ? next_matrix : read.matrix;

    collect(cam, frustum_planes(view_proj));
    if (shadows_this_frame && building.shadow_casters == 0) {
        shadows_this_frame = false; // nothing casts: no map to read
        for (Draw& d : draws) {
            d.program %= 24;
        }
    }
    if (!drawing()) {
        return;
    }
    ForeignAllocations foreign; // the driver compiles shaders and keeps caches on first use
    const bool sky = first && light && cam.clear_color && Atmosphere::sky;
    const Color bg = cam.background;
    const glm::vec3 horizon = Atmosphere::fog ? fog_color
                                              : glm::mix(glm::vec3(bg.r, bg.g, bg.b),
                                                         glm::vec3(0.93f, 0.95f, 0.97f), 0.45f);
    const glm::vec3 zenith = glm::vec3(bg.r, bg.g, bg.b) * glm::vec3(0.72f, 0.84f, 1.0f);
    const glm::mat4 inverse_view_proj = glm::inverse(view_proj);
    sky_band = sky ? sky_band_edge(inverse_view_proj, camera_pos) : glm::vec2(1.0f);
    FrameBlock block{view_proj,
                     shadow_matrix,
                     next_matrix,
                     inverse_view_proj,
                     glm::vec4(camera_pos, shadows_this_frame ? 1.0f : 0.0f),
                     glm::vec4(camera_forward, 1.0f / static_cast<float>(size)),
                     glm::vec4(light_dir, 0.0f),
                     glm::vec4(light_color, 1.0f),
                     glm::vec4(sky_ambient, 1.0f),
                     glm::vec4(ground_ambient, 1.0f),
                     fog,
                     glm::vec4(fog_color, 1.0f),
                     glm::vec4(zenith, sky_band.x),
                     glm::vec4(horizon, sky_band.y)};
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof block, &block);
    if (!dynamic_instances.empty()) {
        // New storage each frame, so the driver need not wait for last frame's draws; the
        // vertex arrays name the buffer, which stays the same.
        glBindBuffer(GL_ARRAY_BUFFER, stream_buffer);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(dynamic_instances.size() * sizeof(glm::mat4)),
                     dynamic_instances.data(), GL_STREAM_DRAW);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    if (map_now && building.shadow_casters > 0) {
        draw_shadow_map(shadow_current);
        read.matrix = next_matrix;
    }
    if (shadows_this_frame) {
        bind_texture(1, read.texture);
    }
    glViewport(0, 0, drawable_w, drawable_h);
    set_depth_write(true);
    if (first) {
        begin_fragment_count();
    }
    if (cam.clear_color || first) {
        // Cleared even under a sky: a software rasteriser would otherwise load the old pixels
        // of every tile back before drawing over them.
        glClearColor(bg.r, bg.g, bg.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    bool sky_drawn = !sky;
    for (const Draw& d : draws) {
        if (!sky_drawn && d.material->transparent()) {
            draw_sky(cam);
            sky_drawn = true;
        }
        issue(d);
    }
    if (!sky_drawn) {
        draw_sky(cam);
    }
    if (first) {
        end_fragment_count();
    }
    if (want_shadows && building.shadow_casters > 0) {
        const int next = 1 - shadow_current;
        draw_shadow_map(next);
        shadow_maps[next].matrix = next_matrix;
        shadow_current = next;
    }
    set_depth_write(true);
    set_blend(false);
}

void RenderSystem::Impl::begin_fragment_count()
{
#if !defined(__EMSCRIPTEN__)
    if (!count_fragments || !fragment_queries_supported) {
        return;
    }
    const size_t i = frame_no % 2;
    if (fragment_query_pending[i]) {
        GLuint64 n = 0;
        glGetQueryObjectui64v(fragment_queries[i], GL_QUERY_RESULT, &n);
        fragments_last = static_cast<int64_t>(n);
    }
    glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, fragment_queries[i]);
    fragment_query_pending[i] = true;
    fragment_query_open = true;
#endif
}

void RenderSystem::Impl::end_fragment_count()
{
#if !defined(__EMSCRIPTEN__)
    if (fragment_query_open) {
        glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
        fragment_query_open = false;
    }
#endif
    building.fragments = count_fragments ? fragments_last : -1;
}

} // namespace hm
