// Bookkeeping of the render components: registries of renderers, cameras and lights, camera
// matrices and the UI draw list's counts.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/engine.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/light.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/render/ui_draw_list.hpp"

namespace hm {

// The registry and the change queue each keep a renderer's place in the renderer, so one that
// goes leaves a hole in O(1) instead of a search (a harvested field tears down thousands of
// plants); the holes are closed in one pass, keeping the order, when the list is next read.
struct RendererList {
    // May hold nulls between a remove() and the next close_holes(), so code that walks it directly
    // must skip them.
    std::vector<MeshRenderer*> items;
    size_t holes = 0;

    // The slot must be the renderer's current index in this list. Nothing shifts here, so the
    // slots kept by the other renderers stay right.
    void remove(size_t slot)
    {
        items[slot] = nullptr;
        ++holes;
    }
    // The member pointer says which index to renumber, since one renderer can stand in both the
    // registry and the change queue at different places. With [A, null, C], C moves from 2 to 1
    // and its slot is rewritten to match; a stale slot would make a later remove() null the wrong
    // entry.
    void close_holes(size_t MeshRenderer::*slot)
    {
        if (holes == 0) {
            return;
        }
        size_t kept = 0;
        for (MeshRenderer* r : items) {
            if (r) {
                r->*slot = kept;
                items[kept++] = r;
            }
        }
        items.resize(kept);
        holes = 0;
    }
};

namespace {

// Linear search, keeping the order of the rest; an item that is not in the list is ignored.
template <class T> void unregister(std::vector<T*>& list, T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) {
        list.erase(it);
    }
}

RendererList& renderers()
{
    static RendererList list;
    return list;
}
uint64_t g_renderer_version = 1;
uint64_t g_next_serial = 1;

RendererList& changed_renderers()
{
    static RendererList list;
    return list;
}
// Identities to match against earlier records, not objects to use: on_destroy() has already run
// for each.
std::vector<const MeshRenderer*>& destroyed_renderers()
{
    static std::vector<const MeshRenderer*> list;
    return list;
}
// While this is zero nothing is queued, so the lists do not grow with nobody to empty them.
int g_listeners = 0;

std::vector<Camera*>& cameras()
{
    static std::vector<Camera*> list;
    return list;
}

std::vector<Light*>& lights()
{
    static std::vector<Light*> list;
    return list;
}

} // namespace

// --- MeshRenderer ---

Material& MeshRenderer::get_material()
{
    // The first call swaps the possibly shared material for a copy of this renderer's own, so
    // edits do not show on others; later calls return that same copy until set_material() replaces
    // it.
    if (!own_material_) {
        material = material ? material->clone() : std::make_shared<Material>();
        own_material_ = true;
    }
    // The caller is about to change it.
    mark_changed();
    return *material;
}

void MeshRenderer::set_material(std::shared_ptr<Material> m)
{
    material = std::move(m);
    // The new material may be shared, so the next get_material() has to clone again.
    own_material_ = false;
    mark_changed();
}

void MeshRenderer::set_mesh(std::shared_ptr<Mesh> m)
{
    mesh = std::move(m);
    mark_changed();
}

void MeshRenderer::mark_changed()
{
    // The flag keeps a renderer in the queue once however often it changes, and an unregistered
    // one is refused because on_destroy() would not take it out again.
    if (!queued_ && registered_ && g_listeners > 0) {
        queued_ = true;
        RendererList& list = changed_renderers();
        changed_slot_ = list.items.size();
        list.items.push_back(this);
    }
}

const std::vector<MeshRenderer*>& MeshRenderer::changed()
{
    changed_renderers().close_holes(&MeshRenderer::changed_slot_);
    return changed_renderers().items;
}

const std::vector<const MeshRenderer*>& MeshRenderer::destroyed()
{
    return destroyed_renderers();
}

void MeshRenderer::take_changes()
{
    RendererList& changed = changed_renderers();
    // The flags must be lowered before the list is emptied: a renderer left with queued_ set would
    // never be queued again.
    for (MeshRenderer* r : changed.items) {
        if (r) {
            r->queued_ = false;
        }
    }
    changed.items.clear();
    changed.holes = 0;
    destroyed_renderers().clear();
}

void MeshRenderer::listen(bool on)
{
    // When the last listener goes, pending changes are dropped. A surplus listen(false) takes the
    // count to -1, which is put back to 0.
    g_listeners += on ? 1 : -1;
    if (g_listeners <= 0) {
        g_listeners = 0;
        take_changes();
    }
}

bool MeshRenderer::visible() const
{
    return mesh && material && is_live();
}

Bounds MeshRenderer::world_bounds() const
{
    if (!mesh) {
        return {};
    }
    return mesh->bounds.transformed(go().world_matrix());
}

const std::vector<MeshRenderer*>& MeshRenderer::all()
{
    // The result is the registry itself, not a copy: creating a renderer while walking it can
    // invalidate the iteration.
    renderers().close_holes(&MeshRenderer::registry_slot_);
    return renderers().items;
}
uint64_t MeshRenderer::registry_version()
{
    return g_renderer_version;
}

void MeshRenderer::on_create()
{
    RendererList& list = renderers();
    registry_slot_ = list.items.size();
    list.items.push_back(this);
    serial_ = g_next_serial++;
    // Set before mark_changed() below, which ignores renderers that are not registered.
    registered_ = true;
    ++g_renderer_version;
    // Static batches hold world-space copies: a move of the object (or a parent) is news.
    go().watch_transform(true);
    mark_changed();
}

void MeshRenderer::on_enable()
{
    ++g_renderer_version;
    mark_changed();
}
void MeshRenderer::on_disable()
{
    ++g_renderer_version;
    mark_changed();
}

void MeshRenderer::on_destroy()
{
    // Makes a second call harmless, so the slot is not removed twice and the transform watch is
    // not released twice.
    if (registered_) {
        RendererList& list = renderers();
        list.remove(registry_slot_);
        registered_ = false;
        ++g_renderer_version;
        go().watch_transform(false);
        // A change still waiting is withdrawn, so changed() never hands out a renderer that has
        // been destroyed.
        if (queued_) {
            changed_renderers().remove(changed_slot_);
            queued_ = false;
        }
        if (g_listeners > 0) {
            destroyed_renderers().push_back(this);
        }
    }
}

// --- Camera ---

void Camera::on_create()
{
    cameras().push_back(this);
}
void Camera::on_destroy()
{
    unregister(cameras(), this);
}

std::vector<Camera*> Camera::active_cameras()
{
    std::vector<Camera*> out;
    active_cameras(out);
    return out;
}

void Camera::active_cameras(std::vector<Camera*>& out)
{
    out.clear();
    for (Camera* c : cameras()) {
        if (c->is_live()) {
            out.push_back(c);
        }
    }
    // By depth, keeping the order of equals; an insertion sort, since there are only a few and
    // std::stable_sort would allocate every frame.
    for (size_t i = 1; i < out.size(); ++i) {
        // The strict comparison leaves equal depths in creation order: depths 1, 0, 1 become 0, 1,
        // 1 with the two 1s unswapped.
        for (size_t j = i; j > 0 && out[j]->depth < out[j - 1]->depth; --j) {
            std::swap(out[j], out[j - 1]);
        }
    }
}

Camera* Camera::main()
{
    Camera* best = nullptr;
    for (Camera* c : cameras()) {
        if (!c->is_live()) {
            continue;
        }
        // A tagged camera wins at once whatever its depth; among several, the first created is
        // taken.
        if (c->go().compare_tag("Camera")) {
            return c;
        }
        // Strictly greater, so the earliest created camera wins a tie in depth.
        if (!best || c->depth > best->depth) {
            best = c;
        }
    }
    return best;
}

float Camera::aspect() const
{
    const Engine* e = Engine::current_or_null();
    if (!e) {
        return 16.0f / 9.0f;
    }
    const Screen& s = const_cast<Engine*>(e)->screen();
    return s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
}

glm::mat4 Camera::view_matrix() const
{
    const glm::vec3 eye = go().position();
    const glm::quat q = go().rotation();
    // Left-handed, with the camera looking along its local +z, so view-space z grows in front of
    // it.
    return glm::lookAtLH(eye, eye + q * glm::vec3(0, 0, 1), q * glm::vec3(0, 1, 0));
}

glm::mat4 Camera::projection_matrix() const
{
    return projection_matrix(aspect());
}

glm::mat4 Camera::projection_matrix(float a) const
{
    // The clamps keep the matrix finite and invertible, as screen_ray() needs: a field of view of
    // 0 or 180 degrees, or equal clip distances, would break it. A near of 0.3 with a far of 0.1
    // gives a far of 0.3003.
    const float fov = glm::radians(std::clamp(field_of_view, 1.0f, 179.0f));
    const float n = std::max(near_clip, 1e-4f);
    const float f = std::max(far_clip, n * 1.001f);
    return glm::perspectiveLH_NO(fov, std::max(a, 1e-4f), n, f);
}

glm::vec3 Camera::world_to_screen(const glm::vec3& p) const
{
    const Engine* e = Engine::current_or_null();
    const float w = e ? static_cast<float>(const_cast<Engine*>(e)->screen().width) : 1280.0f;
    const float h = e ? static_cast<float>(const_cast<Engine*>(e)->screen().height) : 720.0f;
    const glm::vec4 view = view_matrix() * glm::vec4(p, 1.0f);
    const glm::vec4 clip = projection_matrix() * view;
    // A point level with the camera plane has w near 0 and cannot be divided; it lands at the
    // screen's centre. Points behind come out mirrored, so callers should check that z is
    // positive.
    const float iw = std::abs(clip.w) > 1e-6f ? 1.0f / clip.w : 0.0f;
    const float nx = clip.x * iw;
    const float ny = clip.y * iw;
    // Flips y, since clip space points up and pixels count down: ny = 1 gives 0, the top edge, and
    // ny = -1 gives h.
    return {(nx * 0.5f + 0.5f) * w, (0.5f - ny * 0.5f) * h, view.z};
}

Ray Camera::screen_ray(glm::vec2 px) const
{
    const Engine* e = Engine::current_or_null();
    const float w = e ? static_cast<float>(const_cast<Engine*>(e)->screen().width) : 1280.0f;
    const float h = e ? static_cast<float>(const_cast<Engine*>(e)->screen().height) : 720.0f;
    // The inverse of the mapping in world_to_screen(): on a 1280 wide screen, pixel 320 gives -0.5
    // and 640 gives 0.
    const float nx = px.x / std::max(w, 1.0f) * 2.0f - 1.0f;
    const float ny = 1.0f - px.y / std::max(h, 1.0f) * 2.0f;
    const glm::mat4 inv = glm::inverse(projection_matrix() * view_matrix());
    // The pixel's points on the near and far planes, at depths -1 and 1 as perspectiveLH_NO lays
    // them out; each must be divided by its w before they can be subtracted.
    glm::vec4 a = inv * glm::vec4(nx, ny, -1.0f, 1.0f);
    glm::vec4 b = inv * glm::vec4(nx, ny, 1.0f, 1.0f);
    a /= a.w;
    b /= b.w;
    Ray r;
    // The ray starts on the near plane, not at the camera's position, so distances along it are
    // measured from there.
    r.origin = glm::vec3(a);
    r.direction = glm::normalize(glm::vec3(b - a));
    return r;
}

// --- Light and settings ---

void Light::on_create()
{
    lights().push_back(this);
}
void Light::on_destroy()
{
    unregister(lights(), this);
}

Light* Light::main()
{
    // The first live light in creation order, so disabling it hands the role to the next.
    for (Light* l : lights()) {
        if (l->is_live()) {
            return l;
        }
    }
    return nullptr;
}

void Atmosphere::reset()
{
    fog = false;
    sky = false;
    fog_mode = FogMode::Linear;
    fog_color = Color(0.7f, 0.78f, 0.86f);
    fog_start = 40.0f;
    fog_end = 250.0f;
    fog_density = 0.01f;
    ambient_light = Color(0.5f, 0.5f, 0.5f);
}

// --- UiDrawList ---

size_t UiDrawList::quad_count() const
{
    const auto all = items();
    return static_cast<size_t>(std::count_if(
        all.begin(), all.end(), [](const Item& i) { return std::holds_alternative<UiQuad>(i); }));
}

size_t UiDrawList::text_count() const
{
    // Everything that is not a UiQuad counts as text. Each call walks the whole list through
    // quad_count().
    return size_ - quad_count();
}

} // namespace hm
