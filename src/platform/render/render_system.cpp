/*
 * Puts the public render calls in front of Impl, which holds the window, the GL context and the
 * caches. Callers queue meshes, transients and UI items during a frame; render() turns them into
 * batches, camera passes and UI geometry, then empties the queues whether or not it drew. The
 * finished picture waits in the back buffer until the next begin_frame() swaps it in. With no
 * window, the same path runs and still fills the statistics. Scene hooks reserve instancing groups
 * when a scene is built and drop cached batches and groups when it unloads.
 */
#include "platform/render/render_system.hpp"

#include "platform/render/internal/render_impl.hpp"

#if defined(__EMSCRIPTEN__)
#include <emscripten/html5_webgl.h>
#endif

namespace hm {

using namespace render_detail;

RenderSystem::RenderSystem(Options options) : impl_(std::make_unique<Impl>(std::move(options)))
{
    impl_->owner = this;
    // Room for every particle system of a busy scene drawing at once.
    impl_->frame_meshes.reserve(64);
    MeshRenderer::listen(true);
    // May be null when no engine is running; the screen size is then left alone. A headless
    // system, or one whose window failed to open, gives the engine the size from the options
    // instead.
    Engine* engine = Engine::current_or_null();
    if (!impl_->options.headless && impl_->open()) {
        if (engine) {
            impl_->refresh_size(*engine);
        }
    } else if (engine) {
        engine->screen().resize(impl_->options.width, impl_->options.height);
    }
}

// Listening ends here in the body, while impl_ still exists; members are destroyed only after the
// body has run.
RenderSystem::~RenderSystem()
{
    MeshRenderer::listen(false);
}

RenderSystem* RenderSystem::current()
{
    Engine* e = Engine::current_or_null();
    return e ? e->system<RenderSystem>() : nullptr;
}

// Answers from the live GL state and not from the option, so a window that failed to open counts
// as headless too.
bool RenderSystem::headless() const
{
    return !impl_->gl;
}
bool RenderSystem::window_open() const
{
    return impl_->gl;
}
UiDrawList& RenderSystem::ui()
{
    return impl_->ui;
}

// The item count sizes the per-item tables, and the vertex buffer gets 24 vertices an item: 100
// items reserve 2400.
void RenderSystem::reserve_ui(size_t items, size_t texts)
{
    Impl& d = *impl_;
    d.ui.reserve(items, texts);
    d.ui_built.reserve(items, texts);
    d.ui_item_first.reserve(items);
    d.ui_item_count.reserve(items);
    d.ui_segments.reserve(items);
    // Six vertices a quad, a text's glyphs four quads on average.
    d.ui_vertices.reserve(items * 6 * 4);
}
void RenderSystem::set_shadow_quality(ShadowQuality q)
{
    impl_->shadow_quality = q;
}

ShadowQuality RenderSystem::shadow_quality() const
{
    return impl_->shadow_quality;
}

RenderSystem::TextureSampling RenderSystem::texture_sampling(const Texture& t)
{
    // Called outside a frame, so the upload it may make needs the frame's scope for the
    // driver's own caches.
    ForeignAllocations foreign;
    if (impl_->gl) {
        SDL_GL_MakeCurrent(impl_->window, impl_->context);
    }
    return impl_->sampling_of(t);
}

// Resets the last count to -1, so a number from an earlier measuring run is not taken for a new
// one.
void RenderSystem::count_fragments(bool on)
{
    impl_->count_fragments = on;
    impl_->fragments_last = -1;
}

int RenderSystem::draw_calls_last_frame() const
{
    return impl_->stats.draw_calls;
}
const RenderStats& RenderSystem::stats_last_frame() const
{
    return impl_->stats;
}
bool RenderSystem::fullscreen() const
{
    return impl_->fullscreen;
}
std::string RenderSystem::gl_renderer() const
{
    return impl_->renderer_name;
}

glm::ivec2 RenderSystem::drawable_size() const
{
    if (impl_->gl) {
        return {impl_->drawable_w, impl_->drawable_h};
    }
    return {impl_->options.width, impl_->options.height};
}

bool RenderSystem::reopen_window()
{
    // The new window comes back as the player left the old one: its size and fullscreen.
    if (impl_->window) {
        // Size and fullscreen state are stored in the options before close(), because the old
        // window can't be asked afterwards and open() starts from the options.
        SDL_GetWindowSize(impl_->window, &impl_->options.width, &impl_->options.height);
        impl_->options.fullscreen = impl_->fullscreen;
        if (Engine* engine = Engine::current_or_null()) {
            impl_->input.let_go(engine->input());
        }
    }
    impl_->close();
    if (impl_->options.headless || !impl_->open()) {
        return false;
    }
    if (Engine* engine = Engine::current_or_null()) {
        impl_->refresh_size(*engine);
    }
    return true;
}

// Acts only on the change from present to lost, so a repeated call returns early and does not
// forget the objects twice.
void RenderSystem::context_lost()
{
    Impl& d = *impl_;
    if (!d.gl || d.context_lost) {
        return;
    }
    SDL_GL_MakeCurrent(d.window, d.context);
    d.forget_gpu_objects();
    d.context_lost = true;
    log_line("Render: the GL context was lost; the game plays on undrawn until it comes back");
}

void RenderSystem::context_restored()
{
    Impl& d = *impl_;
    if (!d.gl || !d.context_lost) {
        return;
    }
    SDL_GL_MakeCurrent(d.window, d.context);
    d.context_lost = false;
    // Without this, a frame whose key equals the last one would be skipped under skip_unchanged
    // and the canvas would stay blank.
    d.picture_dirty = true; // the canvas came back empty
    d.make_context_objects();
    log_line("Render: the GL context is back; everything is uploaded to it again");
}

// Marking the picture dirty makes sure the first frame after the switch isn't skipped as
// unchanged.
void RenderSystem::set_skip_unchanged(bool on)
{
    impl_->skip_unchanged = on;
    impl_->picture_dirty = true;
}

void RenderSystem::hold_next_frame()
{
    impl_->hold_draw = true;
}

bool RenderSystem::drew_last_frame() const
{
    return impl_->drew;
}

void RenderSystem::refresh_drawable()
{
    if (impl_->gl) {
        if (Engine* engine = Engine::current_or_null()) {
            impl_->refresh_size(*engine);
        }
    }
}

bool RenderSystem::context_is_lost() const
{
    return impl_->context_lost;
}

bool RenderSystem::toggle_fullscreen()
{
    if (!impl_->window) {
        return impl_->fullscreen;
    }
    const bool want = !impl_->fullscreen;
    // SDL returns 0 on success; on failure the recorded state stays as it was, so the return value
    // still matches the window.
    if (SDL_SetWindowFullscreen(impl_->window, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
        impl_->fullscreen = want;
    }
    return impl_->fullscreen;
}

// Meshes that look alike share a slot: their geometry is appended in world space, so ten calls
// with one material end up in one mesh. The search is linear over the live slots, which suits a
// handful of different looks a frame.
void RenderSystem::draw_transient(const Mesh& mesh, const Material& material,
                                  const glm::mat4& world)
{
    Impl& d = *impl_;
    Impl::Transient* slot = nullptr;
    for (size_t i = 0; i < d.transient_live; ++i) {
        Impl::Transient& t = *d.transients[i];
        const Material& m = t.material;
        if (m.color == material.color && m.main_texture == material.main_texture &&
            m.shader_name() == material.shader_name() && m.emission == material.emission &&
            m.main_texture_offset() == material.main_texture_offset() &&
            m.main_texture_scale() == material.main_texture_scale()) {
            slot = &t;
            break;
        }
    }
    if (!slot) {
        // Slots past transient_live are left from earlier frames and are reused before a new one
        // is allocated. Clearing the vectors keeps their capacity, so a steady load stops
        // allocating.
        if (d.transient_live == d.transients.size()) {
            d.transients.push_back(std::make_unique<Impl::Transient>());
        }
        slot = d.transients[d.transient_live++].get();
        slot->material = material;
        slot->mesh.vertices.clear();
        slot->mesh.indices.clear();
        slot->mesh.bounds = Bounds{};
        slot->used = true;
    }
    slot->mesh.append(mesh, world);
}

void RenderSystem::draw_mesh(const Mesh& mesh, const Material& material)
{
    // Only the addresses are stored, and render() empties this list at its end even when the frame
    // was not drawn.
    impl_->frame_meshes.emplace_back(&mesh, &material);
}

void RenderSystem::begin_frame()
{
    Engine* engine = Engine::current_or_null();
    if (!impl_->gl || !engine) {
        return;
    }
    // The frame drawn last time is shown now, so screenshot() can still read it after the
    // engine's frame returned.
    if (impl_->frame_pending) {
        ForeignAllocations foreign;
        SDL_GL_SwapWindow(impl_->window);
        impl_->frame_pending = false;
        // After a swap the back buffer's contents are undefined, so screenshot() must refuse until
        // render() has drawn again.
        impl_->frame_drawn = false;
    }
#if defined(__EMSCRIPTEN__)
    // The page passes on the browser's word that the context is gone (hm_web_gl_lost), which
    // can come a frame late; and the context comes back between two frames. Asked here, before
    // this frame's first GL call.
    if (const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE current = emscripten_webgl_get_current_context()) {
        const bool lost = emscripten_is_webgl_context_lost(current);
        if (lost && !impl_->context_lost) {
            context_lost();
        } else if (!lost && impl_->context_lost) {
            context_restored();
        }
    }
#endif
    impl_->input.pump(*engine, {impl_->drawable_w, impl_->drawable_h});
}

void RenderSystem::render()
{
    Impl& d = *impl_;
    ++d.frame_no;
    d.building = RenderStats{};
    if (d.gl) {
        SDL_GL_MakeCurrent(d.window, d.context);
        if (d.frame_pending) {
            // render ran twice without a begin_frame between: show the older frame first.
            SDL_GL_SwapWindow(d.window);
        }
    }
    // Runs before the picture check below, which reads the batch counters this step adds to
    // d.building.
    d.update_static_batches();
    std::vector<Camera*>& cams = d.cameras_scratch;
    Camera::active_cameras(cams);
    // The UI's geometry first (no GL): whether it changed decides, with the rest of the
    // picture, whether this frame is drawn at all.
    d.build_ui();
    bool draw = true;
    if (d.skip_unchanged && d.drawing()) {
        const uint64_t key = d.picture_key(cams);
        if (key != d.last_picture || d.building.ui_rebuilds > 0 || d.building.ui_updates > 0 ||
            d.building.batch_rebuilds > 0 || d.building.batch_updates > 0) {
            d.picture_dirty = true;
        }
        // The key is stored even when the frame is held. The change is not lost, because
        // picture_dirty stays set until a frame draws: if the key changes in held frame 10, frame
        // 11 draws although its key matches.
        d.last_picture = key;
        draw = d.picture_dirty && !d.hold_draw;
    }
    d.hold_draw = false;
    if (draw) {
        // Tells draw_camera which camera comes first in the frame; the later ones draw over a
        // picture already begun.
        bool first = true;
        for (const Camera* cam : cams) {
            d.draw_camera(*cam, first);
            first = false;
        }
        // With no camera nothing else clears the buffer, and the UI would land on leftover pixels.
        if (cams.empty() && d.drawing()) {
            glViewport(0, 0, d.drawable_w, d.drawable_h);
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        d.draw_ui();
    }
    // Headless, draw is true but drawing() is not, so the passes keep their counts while no frame
    // is marked as waiting to be shown.
    d.drew = draw && d.drawing();
    if (d.drew) {
        d.collect_garbage();
        d.frame_pending = true;
        d.frame_drawn = true;
        d.picture_dirty = false;
    }
    d.stats = d.building;
    d.ui.clear();
    for (size_t i = 0; i < d.transient_live; ++i) {
        d.transients[i]->used = false;
    }
    // The slots themselves stay allocated; only the live count returns to zero.
    d.transient_live = 0;
    d.frame_meshes.clear();
}

void RenderSystem::end_frame() {}

// Counts how many renderers each mesh and material pair will have, then reserves matrices for
// them. A renderer with a separate LOD mesh counts in both groups, since either may be the one
// shown. Static renderers are left out.
void RenderSystem::scene_built(Scene& scene)
{
    Impl& d = *impl_;
    std::vector<size_t> more(d.dyn.size()); // each group's renderers in this scene
    for (const auto& o : scene.objects()) {
        for (const auto& c : o->components()) {
            const auto* r = dynamic_cast<const MeshRenderer*>(c.get());
            if (!r || r->is_static || !r->material) {
                continue;
            }
            for (const Mesh* look : {r->mesh.get(), r->lod_mesh.get()}) {
                if (!look) {
                    continue;
                }
                // The map stores an index into d.dyn. With three groups present, a new pair gets
                // index 3, and the push_back below creates d.dyn[3] and its counter together, so
                // dyn and more must grow in step.
                auto [it, fresh] =
                    d.dynamic_groups.try_emplace({look, r->material.get()}, d.dyn.size());
                if (fresh) {
                    d.dyn.push_back({look, r->material.get(), {}, {}});
                    more.push_back(0);
                }
                ++more[it->second];
            }
        }
    }
    for (size_t i = 0; i < d.dyn.size(); ++i) {
        // Adds to the existing capacity, so scenes built one after another each get room: 5 and
        // then 3 renderers ask for at least 8.
        d.dyn[i].matrices.reserve(d.dyn[i].matrices.capacity() + more[i]);
    }
}

void RenderSystem::scene_unloading(Scene&)
{
    Atmosphere::reset();
    // Batches and groups are keyed by mesh and material; a new scene brings new ones, so what
    // the old scene left would pile up and be walked every frame. Survivors are re-tracked on
    // the next frame.
    Impl& d = *impl_;
    // GL names are freed while the batches and groups still hold them, so this must come before
    // the clears below. Deleting needs this window's context current; headless, only the
    // bookkeeping is emptied.
    if (d.gl) {
        SDL_GL_MakeCurrent(d.window, d.context);
        for (Impl::StaticBatch& b : d.batches) {
            if (b.buffer) {
                glDeleteBuffers(1, &b.buffer);
            }
        }
    }
    if (d.gl) {
        for (Impl::StaticBatch& b : d.batches) {
            d.drop_vao(b.vaos[0]);
            d.drop_vao(b.vaos[1]);
        }
        for (Impl::DynGroup& g : d.dyn) {
            d.drop_vao(g.vao);
        }
    }
    d.stream_top = 0;
    d.dynamic_instances.clear();
    d.batches.clear();
    d.batch_index.clear();
    d.dirty_list.clear();
    d.tracked.clear();
    // Goes with clearing the tracked renderers: the flag asks for the tracking to be filled
    // afresh.
    d.reseed = true;
    d.moving.clear();
    d.moving_set.clear();
    d.joined.clear();
    d.dynamic_groups.clear();
    d.dyn.clear();
}

} // namespace hm
