// The window, its GL context, and the GPU copies of meshes, textures and fonts.
#include "platform/render/internal/render_impl.hpp"

#include <mutex>

#include "platform/core/threads.hpp"

#if defined(__EMSCRIPTEN__)
#include <emscripten/html5_webgl.h>
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace hm {

using namespace render_detail;

// Sets up SDL, the window, the GL context and its objects, in that order. A failure on the way
// undoes the earlier steps and returns false, and the program goes on without a window.
bool RenderSystem::Impl::open()
{
    ForeignAllocations foreign;
    // Starting and quitting SDL subsystems happens under this shared lock. It is held until the
    // window exists, then released before the context is made.
    std::unique_lock<std::mutex> sdl(sdl_subsystems());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        log_line(std::string("Render: no video (") + SDL_GetError() +
                 "); running without a window");
        return false;
    }
#if defined(__GLIBC__)
    // A software GL driver allocates and frees large buffers every frame; keep that memory
    // rather than returning it to the kernel and faulting it back in each time.
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    // Blocks below 32 MiB come from the heap instead of a mapping of their own, which would go
    // back to the kernel on every free.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
    // SDL would otherwise invent mouse events for touches and touch events for the mouse, and one
    // press would arrive twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
#if defined(__EMSCRIPTEN__)
    // In the browser: WebGL2, which is OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    // The GL attributes must all be set before the window is created, since SDL picks the pixel
    // format from them.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    // With high DPI allowed, the drawable may have more pixels than the window has units, so the
    // two sizes are asked for separately later on.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    if (options.hidden) {
        flags |= SDL_WINDOW_HIDDEN;
    }
    window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              std::max(options.width, 1), std::max(options.height, 1), flags);
    if (!window) {
        log_line(std::string("Render: no window (") + SDL_GetError() + "); running without one");
        // The lock is still held here, so the subsystems can be quit directly.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
        return false;
    }
    sdl.unlock();
    context = SDL_GL_CreateContext(window);
    if (!context) {
        log_line(std::string("Render: no OpenGL context (") + SDL_GetError() +
                 "); running without a window");
        SDL_DestroyWindow(window);
        window = nullptr;
        // The lock was released above and has to be taken again for quitting. The window is
        // destroyed first, while its video subsystem is still running.
        const std::lock_guard<std::mutex> quit(sdl_subsystems());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    fullscreen = options.fullscreen;
    gl = true;
    // glGetString may return null, and a string must not be built from that.
    if (const GLubyte* r = glGetString(GL_RENDERER)) {
        renderer_name = reinterpret_cast<const char*>(r);
    }
    // Needs the context to be current, which SDL_GL_MakeCurrent above saw to.
    make_context_objects();
    SDL_GL_GetDrawableSize(window, &drawable_w, &drawable_h);
    input.open_controllers();
    // The handlers keep `this`, so this object must outlive any events delivered through `input`.
    input.events.resized = [this](Engine& engine) { refresh_size(engine); };
    input.events.toggle_fullscreen = [this] {
        SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        fullscreen = !fullscreen;
    };
    input.events.focus_changed = [this](bool focused) {
        if (owner && owner->on_focus_changed) {
            owner->on_focus_changed(focused);
        }
    };
    log_line("Render: window " + std::to_string(drawable_w) + "x" + std::to_string(drawable_h) +
             " on " + renderer_name);
    return true;
}

// Takes down what open() made in reverse order: GL objects, context, window, subsystems. Without a
// window it returns at once, so calling it twice is harmless.
void RenderSystem::Impl::close()
{
    if (!window) {
        return;
    }
    ForeignAllocations foreign;
    // GL deletes act on the current context, so this one is made current before
    // forget_gpu_objects, and that must run before the context goes.
    SDL_GL_MakeCurrent(window, context);
    forget_gpu_objects();
    input.close();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    // A null window is what the check at the top looks at on the next call.
    window = nullptr;
    context = nullptr;
    gl = false;
    context_lost = false;
    renderer_name.clear();
    const std::lock_guard<std::mutex> sdl(sdl_subsystems());
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

// Creates the objects a fresh context needs and sets its fixed state. It runs with the context
// current and uses raw GL binds, so the cached state is reset towards the end.
void RenderSystem::Impl::make_context_objects()
{
    glGenVertexArrays(1, &ui_vao);
    glGenBuffers(1, &ui_vbo);
    // The new buffer is empty; clearing the flag makes draw_ui fill it even if the UI has not
    // changed.
    ui_uploaded = false;
    glBindVertexArray(ui_vao);
    // Each attribute pointer records the buffer bound at the time of the call, so the UI buffer
    // must be bound before they are set.
    glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, kind)));
    glEnableVertexAttribArray(4);
    // Locations 4 and 5 carry the data push_rounded writes: offset and half size, then radius,
    // softness and outline.
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, shape)));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 3, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, round)));
    // Unbinding keeps later calls from changing the UI vertex array by accident.
    glBindVertexArray(0);
    glGenBuffers(1, &stream_buffer);
    glGenBuffers(1, &frame_ubo);
    glBindBuffer(GL_UNIFORM_BUFFER, frame_ubo);
    // Only reserves the storage; null means no contents are given yet.
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(frame_block_size()), nullptr,
                 GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, kFrameBinding, frame_ubo);
    // This vertex array gets no attributes, but a core profile context needs one bound for any
    // draw.
    glGenVertexArrays(1, &sky_vao);
    // A mesh drawn without an instance buffer reads its model matrix from the attributes'
    // constant values: the identity, set once here.
    for (GLuint i = 0; i < 4; ++i) {
        // Location 4 + i receives column i of the identity, so i = 1 sets location 5 to (0, 1, 0,
        // 0).
        glVertexAttrib4f(4 + i, i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f,
                         i == 3 ? 1.0f : 0.0f);
    }
    // Front faces wind clockwise on screen with the +Z-forward view (see mesh.hpp).
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    // The one blend everything transparent uses, meshes and UI alike.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The binds above went past the cache, so what it remembers is dropped.
    state = GlState{};
    // A new number makes every VaoSlot filled under an earlier context count as stale in vao_for
    // and drop_vao.
    ++context_serial;
    max_anisotropy = 1.0f;
#if defined(__EMSCRIPTEN__)
    // WebGL offers an extension only after it has been enabled, so asking for it is also what
    // turns it on.
    const bool anisotropic = emscripten_webgl_enable_extension(
        emscripten_webgl_get_current_context(), "EXT_texture_filter_anisotropic");
#else
    const bool anisotropic = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                             epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
#endif
    if (anisotropic) {
        GLfloat most = 1.0f;
        glGetFloatv(kMaxAnisotropyLimit, &most);
        // Takes the smaller of the driver's limit and our own. A result of 1 means no anisotropic
        // filtering, and later code tests for more than 1 before touching the setting.
        max_anisotropy = std::clamp(most, 1.0f, kAnisotropy);
    }
#if !defined(__EMSCRIPTEN__)
    fragment_queries_supported = epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query");
    if (fragment_queries_supported) {
        glGenQueries(2, fragment_queries);
    }
#endif
    // No query has been started in this context, so there is no result to wait for.
    fragment_query_pending[0] = fragment_query_pending[1] = false;
}

// Skips the GL call if the program is in use already. This holds only while programs are changed
// through here, or the cache is reset after a raw call.
void RenderSystem::Impl::use_program(GLuint id)
{
    if (state.program != id) {
        glUseProgram(id);
        state.program = id;
    }
}

// Same caching for vertex arrays. Code that deletes the bound one must also forget it in the
// cache, as vao_for and drop_vao do.
void RenderSystem::Impl::bind_vao(GLuint id)
{
    if (state.vao != id) {
        glBindVertexArray(id);
        state.vao = id;
    }
}

void RenderSystem::Impl::bind_texture(int unit, GLuint id)
{
    // The unit is made active even when it holds the texture already: the caller may go on to
    // upload to it, which goes to the active unit's texture.
    const GLenum want = unit == 0 ? GL_TEXTURE0 : GL_TEXTURE1;
    if (state.unit != want) {
        glActiveTexture(want);
        state.unit = want;
    }
    // Two units are tracked, and any unit other than 0 is treated as unit 1.
    GLuint& held = unit == 0 ? state.texture0 : state.texture1;
    if (held != id) {
        glBindTexture(GL_TEXTURE_2D, id);
        held = id;
    }
}

void RenderSystem::Impl::set_blend(bool on)
{
    if (state.blend == static_cast<int>(on)) {
        return;
    }
    if (on) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    state.blend = on ? 1 : 0;
}

// The depth mask also governs glClear: while writing is off, the depth buffer is not cleared.
void RenderSystem::Impl::set_depth_write(bool on)
{
    if (state.depth_write != static_cast<int>(on)) {
        glDepthMask(on ? GL_TRUE : GL_FALSE);
        state.depth_write = on ? 1 : 0;
    }
}

// Switches only the test; the rectangle itself is set with glScissor by the caller and survives
// turning the test off and on.
void RenderSystem::Impl::set_scissor(bool on)
{
    if (state.scissor != static_cast<int>(on)) {
        if (on) {
            glEnable(GL_SCISSOR_TEST);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        state.scissor = on ? 1 : 0;
    }
}

// Gives the vertex array that joins a mesh with a buffer of model matrices starting at `offset`.
// It is kept in the slot and rebuilt only when one of its ingredients changes.
GLuint RenderSystem::Impl::vao_for(VaoSlot& slot, GpuMesh& gm, GLuint instances, size_t offset)
{
    // Without instances the mesh's own vertex array does, and the matrix comes from the constant
    // identity set in make_context_objects.
    if (!instances) {
        return gm.vao;
    }
    // The serial is compared rather than the mesh's GL ids, because GL may hand out a deleted id
    // again for another mesh.
    if (slot.vao && slot.mesh_serial == gm.serial && slot.instances == instances &&
        slot.offset == offset && slot.context == context_serial) {
        return slot.vao;
    }
    // An id from an earlier context is not deleted: in this one the same number could belong to
    // something else.
    if (slot.vao && slot.context == context_serial) {
        // Deleting the bound vertex array unbinds it, and the next one generated may get the same
        // number. An impossible id in the cache makes sure the next bind reaches GL.
        if (state.vao == slot.vao) {
            state.vao = ~0u;
        }
        glDeleteVertexArrays(1, &slot.vao);
    }
    glGenVertexArrays(1, &slot.vao);
    // Must come before the attribute calls, which write into whichever vertex array is bound.
    bind_vao(slot.vao);
    set_mesh_attributes(gm);
    glBindBuffer(GL_ARRAY_BUFFER, instances);
    // A mat4 does not fit in one attribute, so its four columns take locations 4 to 7, lying 0,
    // 16, 32 and 48 bytes past `offset`.
    for (GLuint i = 0; i < 4; ++i) {
        glEnableVertexAttribArray(4 + i);
        // A divisor of 1 moves to the next matrix once per instance instead of once per vertex.
        glVertexAttribDivisor(4 + i, 1);
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                              reinterpret_cast<void*>(offset + i * sizeof(glm::vec4)));
    }
    slot.mesh_serial = gm.serial;
    slot.instances = instances;
    slot.offset = offset;
    slot.context = context_serial;
    return slot.vao;
}

// Deletes the slot's vertex array if it belongs to this context, and empties the slot in either
// case.
void RenderSystem::Impl::drop_vao(VaoSlot& slot)
{
    if (slot.vao && slot.context == context_serial) {
        if (state.vao == slot.vao) {
            state.vao = ~0u;
        }
        glDeleteVertexArrays(1, &slot.vao);
    }
    slot = VaoSlot{};
}

// Describes the mesh layout to the vertex array that is bound now, so the caller binds one first.
// Locations 0 to 3 are used, leaving 4 to 7 for the model matrix.
void RenderSystem::Impl::set_mesh_attributes(const GpuMesh& g)
{
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    // The index buffer binding is stored in the vertex array itself, so binding that later brings
    // the indices along.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
}

void RenderSystem::Impl::forget_gpu_objects()
{
    // Every id below names an object of this context alone and dies with it: each is deleted
    // and forgotten, so the next context (a window opened again, or one the browser gives back
    // empty) gets its own instead of being drawn with ids it never gave out (or gave out for
    // something else). Deleting on a lost context does nothing, and is what forgets them there.
    for (auto& [m, g] : gpu_meshes) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
    }
    gpu_meshes.clear();
    for (auto& [t, g] : gpu_textures) {
        glDeleteTextures(1, &g.id);
    }
    gpu_textures.clear();
    for (auto& [f, g] : gpu_fonts) {
        glDeleteTextures(1, &g.id);
    }
    gpu_fonts.clear();
    // The batches stay and lose only their GPU side; version 0 records that nothing is uploaded
    // for them.
    for (StaticBatch& b : batches) {
        if (b.buffer) {
            glDeleteBuffers(1, &b.buffer);
        }
        b.buffer = 0;
        b.uploaded_version = 0;
        // These drops must happen while `context_serial` is still that of the dying context, or
        // drop_vao would take the slots for stale and skip the delete.
        drop_vao(b.vaos[0]);
        drop_vao(b.vaos[1]);
    }
    for (DynGroup& g : dyn) {
        drop_vao(g.vao);
    }
    // GL ignores a delete of id 0, so programs that were never built need no check.
    glDeleteProgram(shadow_program);
    glDeleteProgram(sky_program);
    shadow_program = sky_program = 0;
    glDeleteVertexArrays(1, &sky_vao);
    glDeleteBuffers(1, &frame_ubo);
    sky_vao = frame_ubo = 0;
    for (ShadowMap& m : shadow_maps) {
        glDeleteFramebuffers(1, &m.fbo);
        glDeleteTextures(1, &m.texture);
        m = ShadowMap{};
    }
#if !defined(__EMSCRIPTEN__)
    if (fragment_queries_supported) {
        glDeleteQueries(2, fragment_queries);
    }
#endif
    fragment_queries[0] = fragment_queries[1] = 0;
    fragment_query_pending[0] = fragment_query_pending[1] = false;
    // The cached ids were just deleted. If they stayed, a new object with the same number would
    // look bound already.
    state = GlState{};
    for (Program& p : programs) {
        glDeleteProgram(p.id);
        p = Program{};
    }
    for (UiProgram& p : ui_programs) {
        // Resetting the entry also forgets the uniform values remembered for it, which a new
        // program would not have.
        glDeleteProgram(p.id);
        p = UiProgram{};
    }
    glDeleteVertexArrays(1, &ui_vao);
    glDeleteBuffers(1, &ui_vbo);
    glDeleteBuffers(1, &stream_buffer);
    ui_vao = 0;
    ui_vbo = 0;
    ui_uploaded = false;
    stream_buffer = 0;
    stream_capacity = 0;
    // The old back buffer went with the context: nothing waits to be shown or read back.
    frame_pending = false;
    frame_drawn = false;
}

// Brings the GPU copy of a mesh up to date and returns it. The first call for a mesh creates its
// objects; later ones send data only when the version differs.
RenderSystem::Impl::GpuMesh& RenderSystem::Impl::upload(const Mesh& mesh)
{
    GpuMesh& g = gpu_meshes[&mesh];
    // Marked before the early return, so a mesh that is drawn but never changes isn't swept by
    // collect_garbage.
    g.last_used = frame_no;
    if (g.version == mesh.version()) {
        return g;
    }
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        // A fresh serial tells vao_for that vertex arrays built on this mesh's earlier buffers are
        // out of date.
        g.serial = ++gpu_mesh_serial;
        bind_vao(g.vao);
        set_mesh_attributes(g);
    } else {
        // Binding the vertex array restores the index buffer but not the vertex buffer, which is
        // no part of it and is bound by hand.
        bind_vao(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    g.index_count = static_cast<GLsizei>(mesh.indices.size());
    g.version = mesh.version();
    return g;
}

// Returns the GL id of a texture, uploading first if its version changed; null gives the white
// texture. It binds to unit 0 only when it uploads, so callers bind the result themselves.
GLuint RenderSystem::Impl::texture_id(const Texture* t)
{
    if (!t) {
        t = textures::white().get();
    }
    GpuTexture& g = gpu_textures[t];
    // Set before the early return for the same reason as in upload().
    g.last_used = frame_no;
    if (g.version == t->version() && g.id) {
        return g.id;
    }
    if (!g.id) {
        glGenTextures(1, &g.id);
    }
    bind_texture(0, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Only regions changed since the version held (a map painting a few marks): those rows
    // and columns alone go to the GPU.
    if (const auto region = t->modified_since(g.version);
        region && g.width == t->width && g.height == t->height &&
        t->pixels.size() >= static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4) {
        // An empty region sends nothing, but the new version is still recorded below.
        if (region->x1 > region->x0 && region->y1 > region->y0) {
            // Tells GL that source rows are a full image width apart, so a narrow region can be
            // read straight out of the whole picture.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, t->width);
            // The byte where the region starts, at four bytes a pixel: in an image 256 wide, x0 =
            // 10 and y0 = 2 give (2 * 256 + 10) * 4 = 2088.
            const size_t first = (static_cast<size_t>(region->y0) * static_cast<size_t>(t->width) +
                                  static_cast<size_t>(region->x0)) *
                                 4;
            glTexSubImage2D(GL_TEXTURE_2D, 0, region->x0, region->y0, region->x1 - region->x0,
                            region->y1 - region->y0, GL_RGBA, GL_UNSIGNED_BYTE,
                            t->pixels.data() + first);
            // The row length is shared by all uploads, and the others here expect tightly packed
            // rows.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            // The smaller levels are made from the full image and would go on showing the old
            // pixels.
            if (t->smooth) {
                glGenerateMipmap(GL_TEXTURE_2D);
            }
        }
        g.version = t->version();
        return g.id;
    }
    // GL reads width * height * 4 bytes without knowing how many there are, so an image with too
    // few pixels or no size becomes a single white pixel.
    const bool valid =
        t->width > 0 && t->height > 0 &&
        t->pixels.size() >= static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4;
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, valid ? t->width : 1, valid ? t->height : 1, 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, valid ? t->pixels.data() : white);
    const GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (t->smooth) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The ground is seen at a grazing angle, where mipmaps alone blur the furrows into
        // bands: more samples along the slant keep them sharp without shimmer.
        if (max_anisotropy > 1.0f) {
            glTexParameterf(GL_TEXTURE_2D, kMaxAnisotropy, max_anisotropy);
        }
    } else {
        // The default minifying filter needs mipmaps, and a texture without them would count as
        // incomplete, so both filters are set.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    g.version = t->version();
    // A size of 0 records that the white pixel stands in. Once the image has a real size the two
    // differ, and the whole texture is sent rather than a region.
    g.width = valid ? t->width : 0;
    g.height = valid ? t->height : 0;
    return g.id;
}

// Returns the GL id of a font's atlas, sending it again when glyphs have changed its version.
// Fonts carry no last-used mark, and collect_garbage leaves them alone.
GLuint RenderSystem::Impl::font_texture(const Font& f)
{
    GpuTexture& g = gpu_fonts[&f];
    if (g.version == f.atlas_version() && g.id) {
        return g.id;
    }
    if (!g.id) {
        glGenTextures(1, &g.id);
        // Wrap and filter settings belong to the texture object, so they are given once, when it
        // is made.
        bind_texture(1, g.id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    bind_texture(1, g.id);
    // The atlas has one byte per pixel. With GL's default alignment of 4, rows whose width is not
    // a multiple of four would be read askew.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Only the rows the font holds: its uvs are scaled to them as the UI samples it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, f.atlas_size(), f.atlas_rows(), 0, GL_RED,
                 GL_UNSIGNED_BYTE, f.atlas().data());
    g.version = f.atlas_version();
    return g.id;
}

// Reads back from GL how a texture is really sampled, uploading it first if need be. When nothing
// is being drawn the default answer is returned.
RenderSystem::TextureSampling RenderSystem::Impl::sampling_of(const Texture& t)
{
    TextureSampling out;
    if (!drawing()) {
        return out;
    }
    // The extra bind matters: texture_id returns early for an up-to-date texture without binding
    // it, and the queries below read whatever is bound.
    bind_texture(0, texture_id(&t));
    out.on_gpu = true;
    GLint min_filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
    out.mipmap_filter =
        min_filter == GL_LINEAR_MIPMAP_LINEAR || min_filter == GL_NEAREST_MIPMAP_LINEAR ||
        min_filter == GL_LINEAR_MIPMAP_NEAREST || min_filter == GL_NEAREST_MIPMAP_NEAREST;
#if !defined(__EMSCRIPTEN__)
    // Levels the GPU holds: each has a width until the chain ends.
    for (GLint level = 0; level < 16; ++level) {
        GLint w = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        if (w <= 0) {
            break;
        }
        // A full chain for a 256x256 image runs from 256 down to 1, which makes 9 levels.
        out.levels = level + 1;
    }
#endif
    // Asking for this parameter without the extension would be a GL error.
    if (max_anisotropy > 1.0f) {
        GLfloat a = 1.0f;
        glGetTexParameterfv(GL_TEXTURE_2D, kMaxAnisotropy, &a);
        out.anisotropy = a;
    }
    return out;
}

void RenderSystem::Impl::refresh_size(Engine& engine)
{
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GL_GetDrawableSize(window, &drawable_w, &drawable_h);
    engine.screen().resize(drawable_w, drawable_h);
    // Pixels per window unit: 1600 pixels across a window 800 wide give 2. A window reporting no
    // width falls back to 1 instead of dividing by zero.
    engine.screen().dpi_scale =
        ww > 0 ? static_cast<float>(drawable_w) / static_cast<float>(ww) : 1.0f;
}

void RenderSystem::Impl::collect_garbage()
{
    // Meshes and textures unused for a while are let go (their owners may be gone).
    constexpr uint64_t kIdle = 600;
    // The sweep runs every 120 frames, so an unused entry goes 601 to 720 frames after its last
    // use.
    if (frame_no % 120 != 0) {
        return;
    }
    // The maps are keyed by address and the keys are never followed here, so entries can be swept
    // after their mesh or texture is gone. erase returns the next entry, which is why only the
    // other branch advances.
    for (auto it = gpu_meshes.begin(); it != gpu_meshes.end();) {
        if (frame_no - it->second.last_used > kIdle) {
            if (state.vao == it->second.vao) {
                state.vao = ~0u;
            }
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = gpu_meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = gpu_textures.begin(); it != gpu_textures.end();) {
        if (frame_no - it->second.last_used > kIdle) {
            // texture_id binds these textures to unit 0, so that is the cache entry to forget
            // before the number can be given out again.
            if (state.texture0 == it->second.id) {
                state.texture0 = ~0u;
            }
            glDeleteTextures(1, &it->second.id);
            it = gpu_textures.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace hm
