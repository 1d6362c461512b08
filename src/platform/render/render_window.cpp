// The window, its GL context, and the GPU copies of meshes, textures and fonts.
#include "platform/render/internal/render_impl.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace hm {

using namespace render_detail;

// Either ends with a window, a current context and gl set, or undoes what it had opened and
// returns false so the program can go on without a window. In the failed case window stays null,
// which close() relies on.
bool RenderSystem::Impl::open()
{
    ForeignAllocations foreign;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        log_line(std::string("Render: no video (") + SDL_GetError() +
                 "); running without a window");
        return false;
    }
#if defined(__GLIBC__)
    // A software GL driver allocates and frees large buffers every frame; keep that memory
    // rather than returning it to the kernel and faulting it back in each time.
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    // Blocks below 32 MiB now come from the heap rather than from separate mappings, and the heap
    // is trimmed only once 512 MiB at its top are free.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
    // Without these hints SDL may also report a touch as a mouse event and a mouse click as a
    // touch, so one tap could arrive twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
#if defined(__EMSCRIPTEN__)
    // In the browser: WebGL2, which is OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    // These attributes shape the window's pixel format as well as the context, so they have to be
    // set before SDL_CreateWindow. A core profile draws only with a vertex array bound, which is
    // why the UI and each mesh own one.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    // With high DPI allowed the drawable can have more pixels than the window has units;
    // refresh_size works out the ratio.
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
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        log_line(std::string("Render: no OpenGL context (") + SDL_GetError() +
                 "); running without a window");
        SDL_DestroyWindow(window);
        // The pointer is cleared so that a later close() doesn't destroy the window a second time.
        window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
    // The swap interval applies to the current context, so this follows SDL_GL_MakeCurrent.
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    fullscreen = options.fullscreen;
    gl = true;
    // glGetString can return null, and a string must not be built from that.
    if (const GLubyte* r = glGetString(GL_RENDERER)) {
        renderer_name = reinterpret_cast<const char*>(r);
    }
    make_context_objects();
    SDL_GL_GetDrawableSize(window, &drawable_w, &drawable_h);
    input.open_controllers();
    // The handlers capture this object, so they must not be called once it is gone.
    input.events.resized = [this](Engine& engine) { refresh_size(engine); };
    input.events.toggle_fullscreen = [this] {
        // The flag still holds the old state here and is flipped afterwards; 0 means back to a
        // plain window.
        SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        fullscreen = !fullscreen;
    };
    input.events.focus_changed = [this](bool focused) {
        // The owner and its callback are looked up at each event, so the callback can be set or
        // replaced after the window has opened.
        if (owner && owner->on_focus_changed) {
            owner->on_focus_changed(focused);
        }
    };
    log_line("Render: window " + std::to_string(drawable_w) + "x" + std::to_string(drawable_h) +
             " on " + renderer_name);
    return true;
}

// Does nothing without a window, so it can be called twice or after a failed open(). Teardown runs
// in reverse: GPU objects while the context is current, then the context, the window and at last
// the SDL subsystems.
void RenderSystem::Impl::close()
{
    if (!window) {
        return;
    }
    ForeignAllocations foreign;
    // Deletes act on the current context, so ours has to be current before any object is released.
    SDL_GL_MakeCurrent(window, context);
    forget_gpu_objects();
    input.close();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    window = nullptr;
    context = nullptr;
    gl = false;
    context_lost = false;
    renderer_name.clear();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

// Makes the objects a context needs from the start and sets its fixed winding state. It needs a
// current context. Meshes, textures and fonts aren't made here but on first use, by upload,
// texture_id and font_texture.
void RenderSystem::Impl::make_context_objects()
{
    glGenVertexArrays(1, &ui_vao);
    glGenBuffers(1, &ui_vbo);
    // The new buffer is empty, so draw_ui has to send the vertices even if the UI list hasn't
    // changed.
    ui_uploaded = false;
    glBindVertexArray(ui_vao);
    // Each attribute pointer records the buffer bound at that moment, so the buffer is bound
    // first. The vertex array keeps the link when glBufferData later gives the buffer new storage,
    // and draw_ui needn't describe the layout again.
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
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, shape)));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 3, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, round)));
    glBindVertexArray(0);
    glGenBuffers(1, &stream_buffer);
    // Front faces wind clockwise on screen with the +Z-forward view (see mesh.hpp).
    glFrontFace(GL_CW);
    // This only says which side would be culled; culling itself is switched on and off elsewhere,
    // as draw_ui does.
    glCullFace(GL_BACK);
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
    for (StaticBatch& b : batches) {
        if (b.buffer) {
            glDeleteBuffers(1, &b.buffer);
        }
        // The batch itself stays; only its GPU side is reset, and version 0 marks nothing as
        // uploaded.
        b.buffer = 0;
        b.uploaded_version = 0;
    }
    for (Program& p : programs) {
        // A slot whose program was never built holds 0, which glDeleteProgram ignores.
        glDeleteProgram(p.id);
        p = Program{};
    }
    for (UiProgram& p : ui_programs) {
        glDeleteProgram(p.id);
        p = UiProgram{};
    }
    glDeleteVertexArrays(1, &ui_vao);
    glDeleteBuffers(1, &ui_vbo);
    glDeleteBuffers(1, &stream_buffer);
    ui_vao = 0;
    ui_vbo = 0;
    // The UI vertices live on in CPU memory, so a new context needs only another upload and no
    // rebuild.
    ui_uploaded = false;
    stream_buffer = 0;
    // A capacity kept from the old buffer would claim storage that the next one doesn't have.
    stream_capacity = 0;
    // The old back buffer went with the context: nothing waits to be shown or read back.
    frame_pending = false;
    frame_drawn = false;
}

// Returns the mesh's GPU copy, sending the data only when the version differs. After an upload the
// mesh's vertex array is left bound, but an up-to-date mesh returns without binding anything, so a
// caller has to bind it before drawing.
RenderSystem::Impl::GpuMesh& RenderSystem::Impl::upload(const Mesh& mesh)
{
    GpuMesh& g = gpu_meshes[&mesh];
    // Stamped before the early return; otherwise a mesh that never changes would look idle to
    // collect_garbage while still being drawn.
    g.last_used = frame_no;
    if (g.version == mesh.version()) {
        return g;
    }
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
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
        // Attributes 4 to 7 advance once per instance instead of once per vertex. Their pointers
        // aren't set here, so an instanced draw has to supply them.
        for (GLuint i = 0; i < 4; ++i) {
            glEnableVertexAttribArray(4 + i);
            glVertexAttribDivisor(4 + i, 1);
        }
    } else {
        // The index buffer binding is part of the vertex array and comes back with it; the array
        // buffer binding isn't and must be restored by hand.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    // This goes to the index buffer of the bound vertex array, so another one bound here would
    // have its mesh overwritten.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    g.index_count = static_cast<GLsizei>(mesh.indices.size());
    g.version = mesh.version();
    return g;
}

// Returns the GL name for a texture, creating or refreshing it first. An upload changes the
// binding of the active texture unit, while a texture that is up to date leaves it alone, so
// callers bind the result themselves.
GLuint RenderSystem::Impl::texture_id(const Texture* t)
{
    if (!t) {
        // Null stands for the shared white texture, which lets callers sample without a special
        // case.
        t = textures::white().get();
    }
    GpuTexture& g = gpu_textures[t];
    g.last_used = frame_no;
    if (g.version == t->version() && g.id) {
        return g.id;
    }
    if (!g.id) {
        glGenTextures(1, &g.id);
    }
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Only regions changed since the version held (a map painting a few marks): those rows
    // and columns alone go to the GPU.
    if (const auto region = t->modified_since(g.version);
        region && g.width == t->width && g.height == t->height &&
        t->pixels.size() >= static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4) {
        // Partial updates need storage of the same size, as glTexSubImage2D can't resize. An empty
        // region sends nothing, yet the version below still moves on so the same check isn't
        // repeated.
        if (region->x1 > region->x0 && region->y1 > region->y0) {
            // The region's rows lie a full texture width apart in memory, and without this GL
            // would read them as packed together. With width 256, x0 10 and y0 2 the first byte is
            // (2 * 256 + 10) * 4 = 2088.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, t->width);
            const size_t first = (static_cast<size_t>(region->y0) * static_cast<size_t>(t->width) +
                                  static_cast<size_t>(region->x0)) *
                                 4;
            glTexSubImage2D(GL_TEXTURE_2D, 0, region->x0, region->y0, region->x1 - region->x0,
                            region->y1 - region->y0, GL_RGBA, GL_UNSIGNED_BYTE,
                            t->pixels.data() + first);
            // This setting belongs to the context, not the texture, and would skew later uploads
            // of other widths.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            // The smaller levels are made from the full image, so without this a shrunken view
            // would show the old content.
            if (t->smooth) {
                glGenerateMipmap(GL_TEXTURE_2D);
            }
        }
        g.version = t->version();
        return g.id;
    }
    // GL reads width * height * 4 bytes on trust, so a texture with too few pixels becomes a
    // single white one instead of a read past the end. The factors are widened first to keep the
    // product from overflowing an int.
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
    } else {
        // GL's default minifying filter expects mipmaps; a texture without them would be
        // incomplete and sample as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    g.version = t->version();
    g.width = valid ? t->width : 0;
    g.height = valid ? t->height : 0;
    return g.id;
}

// Sends the whole atlas again whenever its version changes, for instance after new glyphs. Font
// textures carry no use stamp and collect_garbage passes them by, so they last as long as the
// context.
GLuint RenderSystem::Impl::font_texture(const Font& f)
{
    GpuTexture& g = gpu_fonts[&f];
    if (g.version == f.atlas_version() && g.id) {
        return g.id;
    }
    if (!g.id) {
        // Wrap and filter settings belong to the texture object and survive new image data, so
        // they are set just once.
        glGenTextures(1, &g.id);
        glBindTexture(GL_TEXTURE_2D, g.id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glBindTexture(GL_TEXTURE_2D, g.id);
    // The atlas has one byte per pixel, and GL's default of rows padded to 4 bytes would slant it
    // at widths not divisible by 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Only the rows the font holds: its uvs are scaled to them as the UI samples it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, f.atlas_size(), f.atlas_rows(), 0, GL_RED,
                 GL_UNSIGNED_BYTE, f.atlas().data());
    g.version = f.atlas_version();
    return g.id;
}

// Passes the size in pixels on to the engine, with the ratio of pixels to window units as the
// scale: 2560 pixels across a window 1280 wide give 2. A width of 0 gives 1 instead of a division
// by zero.
void RenderSystem::Impl::refresh_size(Engine& engine)
{
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GL_GetDrawableSize(window, &drawable_w, &drawable_h);
    engine.screen().resize(drawable_w, drawable_h);
    engine.screen().dpi_scale =
        ww > 0 ? static_cast<float>(drawable_w) / static_cast<float>(ww) : 1.0f;
}

// Entries are judged by their stamp alone and the mesh or texture behind the key is never touched,
// so this works after its owner has freed it. One that is needed again is simply uploaded anew.
void RenderSystem::Impl::collect_garbage()
{
    // Meshes and textures unused for a while are let go (their owners may be gone).
    constexpr uint64_t kIdle = 600;
    // A sweep runs every 120 frames, so a copy goes between 601 and 720 frames after its last use:
    // one last used in frame 100 survives the sweep at 600 and goes at 720.
    if (frame_no % 120 != 0) {
        return;
    }
    for (auto it = gpu_meshes.begin(); it != gpu_meshes.end();) {
        if (frame_no - it->second.last_used > kIdle) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            // Erasing makes the iterator invalid, so the loop goes on from the one erase returns.
            it = gpu_meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = gpu_textures.begin(); it != gpu_textures.end();) {
        if (frame_no - it->second.last_used > kIdle) {
            glDeleteTextures(1, &it->second.id);
            it = gpu_textures.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace hm
