#include "platform/render/render_system.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <SDL.h>
#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>
#include <png.h>

#include "platform/render/camera.hpp"
#include "platform/render/font.hpp"
#include "platform/render/light.hpp"
#include "platform/render/mesh_renderer.hpp"

namespace hm {

namespace {

// Shaders are written against GLSL 330 core with nothing ES 3.0 lacks; a phone build swaps
// this prefix for "#version 300 es\nprecision highp float;\n".
constexpr const char* kGlslPrefix = "#version 330 core\n";

// Lighting is worked out per vertex (the models are low-poly and mostly flat-faced, so this
// matches per-pixel shading on their faces) and fog from the view depth, which interpolates
// exactly: the fragment stage is a multiply and a mix, what a software rasteriser needs.
// Variants by #define: LIT, TEXTURED, FOG_LINEAR or FOG_EXP, BAKED (static batches already in
// world space) and OPAQUE (the fog factor rides in the colour's alpha, one varying fewer for
// the rasteriser to set up per triangle).
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 a_model0;
layout(location = 5) in vec4 a_model1;
layout(location = 6) in vec4 a_model2;
layout(location = 7) in vec4 a_model3;
uniform mat4 u_view_proj;
uniform vec4 u_uv_transform;
uniform vec4 u_color;
uniform vec3 u_emission;
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform vec3 u_camera_pos;
uniform vec3 u_camera_forward;
uniform vec4 u_fog;
out vec4 v_color;
#ifdef TEXTURED
out vec2 v_uv;
#endif
#if (defined(FOG_LINEAR) || defined(FOG_EXP)) && !defined(OPAQUE)
out float v_fog;
#endif
void main()
{
#ifdef BAKED
    vec4 world = vec4(a_position, 1.0);
    vec3 normal = a_normal;
#else
    mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
    vec4 world = model * vec4(a_position, 1.0);
    vec3 normal = normalize(mat3(model) * a_normal);
#endif
    vec4 base = u_color * a_color;
#ifdef LIT
    // Wrapped (half-Lambert, squared) diffuse: the shaded side keeps its shape.
    float wrap = dot(normal, u_light_dir) * 0.5 + 0.5;
    base.rgb *= u_ambient + u_light_color * (wrap * wrap);
#endif
#ifdef TEXTURED
    v_uv = a_uv * u_uv_transform.xy + u_uv_transform.zw;
#else
    base.rgb += u_emission;
#endif
    // View depth is affine in the triangle, so anything affine in it interpolates exactly.
    float depth = dot(world.xyz - u_camera_pos, u_camera_forward);
    float fog = 1.0;
#if defined(FOG_LINEAR)
    fog = (u_fog.y - depth) / max(u_fog.y - u_fog.x, 0.0001);
#elif defined(FOG_EXP)
    fog = max(depth, 0.0);
#endif
#if defined(OPAQUE)
    base.a = fog;
#elif defined(FOG_LINEAR) || defined(FOG_EXP)
    v_fog = fog;
#endif
    v_color = base;
    gl_Position = u_view_proj * world;
}
)";

constexpr const char* kMeshFragment = R"(
in vec4 v_color;
#ifdef TEXTURED
in vec2 v_uv;
#endif
#if (defined(FOG_LINEAR) || defined(FOG_EXP)) && !defined(OPAQUE)
in float v_fog;
#endif
layout(location = 0) out vec4 o_color;
uniform sampler2D u_texture;
uniform vec3 u_emission;
uniform vec4 u_fog;
uniform vec3 u_fog_color;
void main()
{
#ifdef OPAQUE
    vec4 c = vec4(v_color.rgb, 1.0);
    float fog = v_color.a;
#else
    vec4 c = v_color;
#if defined(FOG_LINEAR) || defined(FOG_EXP)
    float fog = v_fog;
#endif
#endif
#ifdef TEXTURED
    c *= texture(u_texture, v_uv);
    c.rgb += u_emission;
#endif
#if defined(FOG_LINEAR)
    c.rgb = mix(u_fog_color, c.rgb, clamp(fog, 0.0, 1.0));
#elif defined(FOG_EXP)
    c.rgb = mix(u_fog_color, c.rgb, exp(-u_fog.z * fog));
#endif
#ifdef OPAQUE
    c.a = 1.0;
#endif
    o_color = c;
}
)";

constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_kind;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out float v_kind;
void main()
{
    v_uv = a_uv;
    v_color = a_color;
    v_kind = a_kind;
    gl_Position = vec4(a_position.x / u_screen.x * 2.0 - 1.0, 1.0 - a_position.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

constexpr const char* kUiFragment = R"(
in vec2 v_uv;
in vec4 v_color;
in float v_kind;
layout(location = 0) out vec4 o_color;
uniform sampler2D u_image;
uniform sampler2D u_font;
void main()
{
    vec4 c = v_color;
    if (v_kind > 1.5) {
        c.a *= texture(u_font, v_uv).r;
    } else if (v_kind > 0.5) {
        c *= texture(u_image, v_uv);
    }
    o_color = c;
}
)";

// The window system and the GL driver keep allocations for the life of the process, some in
// libraries unloaded at exit where no suppression can name them; the leak checker is told to
// look away while they are set up and torn down.
struct ForeignAllocations {
#if defined(__SANITIZE_ADDRESS__)
    ForeignAllocations()
    {
        __lsan_disable();
    }
    ~ForeignAllocations()
    {
        __lsan_enable();
    }
#else
    ForeignAllocations() {} // NOLINT: a scope marker
#endif
    ForeignAllocations(const ForeignAllocations&) = delete;
    ForeignAllocations& operator=(const ForeignAllocations&) = delete;
};

struct UiVertex {
    glm::vec2 position;
    glm::vec2 uv;
    glm::vec4 color;
    float kind; // 0 colour, 1 image, 2 glyph
};

struct UiSegment {
    const Texture* texture = nullptr;
    const Font* font = nullptr;
    glm::vec4 clip{0.0f, 0.0f, -1.0f, -1.0f};
    size_t first = 0;
    size_t count = 0;
};

struct Plane {
    glm::vec3 n;
    float d;
};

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

// Static batches are cut into cells of this many units so that the parts out of view are culled.
constexpr float kStaticCell = 16.0f;
constexpr size_t kMaxMergedVertices = 1u << 20;

struct StaticKey {
    const Mesh* mesh;         // null for a mixed batch
    const Material* material; // null for a mixed batch
    int cx, cz;
    uint32_t style = 0; // mixed batches: 1 | unlit << 1 | emission rgb8 << 8
    bool operator==(const StaticKey&) const = default;
};

struct StaticKeyHash {
    size_t operator()(const StaticKey& k) const
    {
        size_t h = std::hash<const void*>()(k.mesh);
        h ^= std::hash<const void*>()(k.material) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h ^= std::hash<int>()(k.cx * 73856093 ^ k.cz * 19349663) + (h << 6) + (h >> 2);
        h ^= std::hash<uint32_t>()(k.style) + (h << 6) + (h >> 2);
        return h;
    }
};

struct PairHash {
    size_t operator()(const std::pair<const Mesh*, const Material*>& k) const
    {
        size_t h = std::hash<const void*>()(k.first);
        return h ^
               (std::hash<const void*>()(k.second) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};

} // namespace

struct RenderSystem::Impl {
    Options options;
    RenderSystem* owner = nullptr;
    RenderStats stats;
    RenderStats building;
    UiDrawList ui;
    bool fullscreen = false;

    // --- static batches ---
    struct StaticBatch {
        StaticKey key{};
        std::shared_ptr<Mesh> mesh;
        std::shared_ptr<Material> material;
        std::vector<MeshRenderer*> members;
        std::vector<glm::mat4> instances;
        Bounds bounds;
        bool dirty = true;
        uint64_t data_version = 0; // bumped on every rebuild
        GLuint buffer = 0;
        uint64_t uploaded_version = 0;
        /// The members baked into one world-space mesh, drawn in one call without instancing
        /// (a software rasteriser pays per instance); null when instancing is used instead.
        std::unique_ptr<Mesh> merged;
        /// Mixed batches hold every untextured opaque static mesh of a cell that shares a shader
        /// and emission, their colours baked into the vertices; drawn with this white material.
        bool mixed = false;
        Material mixed_material;
    };
    struct Tracked {
        bool visible = false;
        uint64_t transform_version = 0;
        const Mesh* mesh = nullptr;
        uint64_t mesh_version = 0;
        const Material* material = nullptr;
        Color color; // baked into mixed batches, so a change rebuilds them
        Color emission;
        int batch = -1;
    };
    std::vector<StaticBatch> batches;
    std::unordered_map<StaticKey, int, StaticKeyHash> batch_index;
    std::unordered_map<const MeshRenderer*, Tracked> tracked;
    uint64_t seen_registry = 0;

    // --- per-frame draw lists ---
    struct Draw {
        const Mesh* mesh;
        const Material* material;
        int batch = -1;   // static batch, or
        size_t first = 0; // dynamic instances [first, first + count)
        size_t count = 0;
        float sort = 0.0f;
    };
    std::vector<Draw> draws;
    std::vector<Camera*> cameras_scratch; ///< this frame's cameras, kept to spare an allocation
    std::vector<glm::mat4> dynamic_instances;
    std::unordered_map<std::pair<const Mesh*, const Material*>, size_t, PairHash> dynamic_groups;
    struct DynGroup {
        const Mesh* mesh;
        const Material* material;
        std::vector<glm::mat4> matrices;
        Bounds bounds;
    };
    std::vector<DynGroup> dyn;

    // --- transient meshes (particles), merged per material, kept for reuse ---
    struct Transient {
        Material material;
        Mesh mesh;
        bool used = false;
    };
    std::vector<std::unique_ptr<Transient>> transients;
    size_t transient_live = 0;

    // --- UI ---
    std::vector<UiVertex> ui_vertices;
    std::vector<UiSegment> ui_segments;

    // --- window and GL ---
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool gl = false;
    bool frame_pending = false; // a drawn frame waits to be shown
    bool frame_drawn = false;   // the back buffer holds a finished frame
    int drawable_w = 0, drawable_h = 0;
    SDL_GameController* controller = nullptr;
    bool controller_override = false;
    std::string renderer_name;

    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei index_count = 0;
        uint64_t version = 0;
        uint64_t last_used = 0;
    };
    struct GpuTexture {
        GLuint id = 0;
        uint64_t version = 0;
        uint64_t last_used = 0;
    };
    std::unordered_map<const Mesh*, GpuMesh> gpu_meshes;
    std::unordered_map<const Texture*, GpuTexture> gpu_textures;
    std::unordered_map<const Font*, GpuTexture> gpu_fonts;
    struct Program {
        GLuint id = 0;
        GLint view_proj = -1, uv_transform = -1, color = -1, emission = -1, texture = -1,
              light_dir = -1, light_color = -1, ambient = -1, camera_pos = -1, camera_forward = -1,
              fog = -1, fog_color = -1;
        uint64_t camera_stamp = 0;
    };
    /// Mesh programs by variant: bit 0 lit, bit 1 textured, + 4 * fog mode (none, linear, exp),
    /// + 12 for baked static batches, + 24 for opaque materials. Compiled on first use.
    static constexpr int kVariants = 48;
    Program programs[kVariants];
    GLuint ui_program = 0;
    GLint ui_screen = -1;
    GLuint ui_vao = 0, ui_vbo = 0;
    GLuint stream_buffer = 0;
    size_t stream_capacity = 0;
    uint64_t frame_no = 0;
    uint64_t camera_stamp = 0;

    // Camera state shared by the programs.
    glm::mat4 view_proj{1.0f};
    glm::vec3 camera_pos{0.0f};
    glm::vec3 camera_forward{0.0f, 0.0f, 1.0f};
    glm::vec3 light_dir{0.0f, 1.0f, 0.0f};
    glm::vec3 light_color{0.0f};
    glm::vec3 ambient{0.5f};
    glm::vec4 fog{0.0f};
    glm::vec3 fog_color{0.0f};

    explicit Impl(Options o) : options(std::move(o)) {}
    ~Impl() { close(); }

    // ---------------------------------------------------------------------------------
    bool open();
    void close();
    GLuint compile(const char* vs, const char* fs, const char* defines);
    void build_programs();
    Program& program(int variant);
    GpuMesh& upload(const Mesh& mesh);
    GLuint texture_id(const Texture* t);
    GLuint font_texture(const Font& f);
    void pump_events(Engine& engine);
    void refresh_size(Engine& engine);
    void read_controller(Input& input);

    void update_static_batches();
    void rebuild_batch(StaticBatch& b);
    void collect(const Camera& cam, const std::array<Plane, 6>& planes);
    void draw_camera(const Camera& cam, bool first);
    void issue(const Draw& d);
    void build_ui();
    void draw_ui();
    void collect_garbage();
};

// -------------------------------------------------------------------------------------------
// Window and context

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
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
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
        log_line(std::string("Render: no OpenGL 3.3 context (") + SDL_GetError() +
                 "); running without a window");
        SDL_DestroyWindow(window);
        window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    fullscreen = options.fullscreen;
    gl = true;
    if (const GLubyte* r = glGetString(GL_RENDERER)) {
        renderer_name = reinterpret_cast<const char*>(r);
    }
    build_programs();
    glGenVertexArrays(1, &ui_vao);
    glGenBuffers(1, &ui_vbo);
    glBindVertexArray(ui_vao);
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
    glBindVertexArray(0);
    glGenBuffers(1, &stream_buffer);
    // Front faces wind clockwise on screen with the +Z-forward view (see mesh.hpp).
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    SDL_GL_GetDrawableSize(window, &drawable_w, &drawable_h);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i) && !controller) {
            controller = SDL_GameControllerOpen(i);
        }
    }
    log_line("Render: window " + std::to_string(drawable_w) + "x" + std::to_string(drawable_h) +
             " on " + renderer_name);
    return true;
}

void RenderSystem::Impl::close()
{
    if (!window) {
        return;
    }
    ForeignAllocations foreign;
    SDL_GL_MakeCurrent(window, context);
    for (auto& [m, g] : gpu_meshes) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
    }
    for (auto& [t, g] : gpu_textures) {
        glDeleteTextures(1, &g.id);
    }
    for (auto& [f, g] : gpu_fonts) {
        glDeleteTextures(1, &g.id);
    }
    for (StaticBatch& b : batches) {
        if (b.buffer) {
            glDeleteBuffers(1, &b.buffer);
        }
    }
    for (Program& p : programs) {
        glDeleteProgram(p.id);
    }
    glDeleteProgram(ui_program);
    glDeleteVertexArrays(1, &ui_vao);
    glDeleteBuffers(1, &ui_vbo);
    glDeleteBuffers(1, &stream_buffer);
    if (controller) {
        SDL_GameControllerClose(controller);
        controller = nullptr;
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    window = nullptr;
    context = nullptr;
    gl = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

GLuint RenderSystem::Impl::compile(const char* vs, const char* fs, const char* defines)
{
    auto stage = [&](GLenum type, const char* body) {
        GLuint s = glCreateShader(type);
        const char* parts[3] = {kGlslPrefix, defines, body};
        glShaderSource(s, 3, parts, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char info[2048];
            glGetShaderInfoLog(s, sizeof info, nullptr, info);
            log_line(std::string("Render: shader error: ") + info);
        }
        return s;
    };
    GLuint v = stage(GL_VERTEX_SHADER, vs);
    GLuint f = stage(GL_FRAGMENT_SHADER, fs);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[2048];
        glGetProgramInfoLog(p, sizeof info, nullptr, info);
        log_line(std::string("Render: shader link error: ") + info);
    }
    glDeleteShader(v);
    glDeleteShader(f);
    return p;
}

RenderSystem::Impl::Program& RenderSystem::Impl::program(int variant)
{
    Program& p = programs[variant];
    if (p.id) {
        return p;
    }
    std::string defines;
    const int fog_mode = (variant % 12) / 4;
    if (fog_mode == 1) {
        defines += "#define FOG_LINEAR 1\n";
    } else if (fog_mode == 2) {
        defines += "#define FOG_EXP 1\n";
    }
    if (variant & 1) {
        defines += "#define LIT 1\n";
    }
    if (variant & 2) {
        defines += "#define TEXTURED 1\n";
    }
    if ((variant % 24) >= 12) {
        defines += "#define BAKED 1\n";
    }
    if (variant >= 24) {
        defines += "#define OPAQUE 1\n";
    }
    p.id = compile(kMeshVertex, kMeshFragment, defines.c_str());
    p.view_proj = glGetUniformLocation(p.id, "u_view_proj");
    p.uv_transform = glGetUniformLocation(p.id, "u_uv_transform");
    p.color = glGetUniformLocation(p.id, "u_color");
    p.emission = glGetUniformLocation(p.id, "u_emission");
    p.texture = glGetUniformLocation(p.id, "u_texture");
    p.light_dir = glGetUniformLocation(p.id, "u_light_dir");
    p.light_color = glGetUniformLocation(p.id, "u_light_color");
    p.ambient = glGetUniformLocation(p.id, "u_ambient");
    p.camera_pos = glGetUniformLocation(p.id, "u_camera_pos");
    p.camera_forward = glGetUniformLocation(p.id, "u_camera_forward");
    p.fog = glGetUniformLocation(p.id, "u_fog");
    p.fog_color = glGetUniformLocation(p.id, "u_fog_color");
    glUseProgram(p.id);
    glUniform1i(p.texture, 0);
    p.camera_stamp = 0;
    return p;
}

void RenderSystem::Impl::build_programs()
{
    ui_program = compile(kUiVertex, kUiFragment, "");
    ui_screen = glGetUniformLocation(ui_program, "u_screen");
    glUseProgram(ui_program);
    glUniform1i(glGetUniformLocation(ui_program, "u_image"), 0);
    glUniform1i(glGetUniformLocation(ui_program, "u_font"), 1);
    glUseProgram(0);
}

RenderSystem::Impl::GpuMesh& RenderSystem::Impl::upload(const Mesh& mesh)
{
    GpuMesh& g = gpu_meshes[&mesh];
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
        for (GLuint i = 0; i < 4; ++i) {
            glEnableVertexAttribArray(4 + i);
            glVertexAttribDivisor(4 + i, 1);
        }
    } else {
        glBindVertexArray(g.vao);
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

GLuint RenderSystem::Impl::texture_id(const Texture* t)
{
    if (!t) {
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
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    g.version = t->version();
    return g.id;
}

GLuint RenderSystem::Impl::font_texture(const Font& f)
{
    GpuTexture& g = gpu_fonts[&f];
    if (g.version == f.atlas_version() && g.id) {
        return g.id;
    }
    if (!g.id) {
        glGenTextures(1, &g.id);
        glBindTexture(GL_TEXTURE_2D, g.id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, f.atlas_size(), f.atlas_size(), 0, GL_RED,
                 GL_UNSIGNED_BYTE, f.atlas().data());
    g.version = f.atlas_version();
    return g.id;
}

// -------------------------------------------------------------------------------------------
// Events

namespace {

std::optional<Key> map_key(SDL_Keycode k)
{
    switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Enter;
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return Key::Shift;
    case SDLK_F1:
        return Key::F1;
    case SDLK_F11:
        return Key::F11;
    case SDLK_F12:
        return Key::F12;
    default:
        break;
    }
    if (k >= SDLK_a && k <= SDLK_z) {
        const char name[2] = {static_cast<char>('a' + (k - SDLK_a)), 0};
        return key_from_name(name);
    }
    return std::nullopt;
}

std::optional<Key> map_button(Uint8 b)
{
    switch (b) {
    case SDL_CONTROLLER_BUTTON_BACK:
        return Key::Escape;
    case SDL_CONTROLLER_BUTTON_A:
        return Key::Enter;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return Key::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return Key::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return Key::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return Key::Right;
    default:
        return std::nullopt;
    }
}

float axis(SDL_GameController* c, SDL_GameControllerAxis a)
{
    const float v = static_cast<float>(SDL_GameControllerGetAxis(c, a)) / 32767.0f;
    constexpr float kDead = 0.2f;
    if (std::abs(v) < kDead) {
        return 0.0f;
    }
    return std::clamp((v - std::copysign(kDead, v)) / (1.0f - kDead), -1.0f, 1.0f);
}

} // namespace

void RenderSystem::Impl::refresh_size(Engine& engine)
{
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GL_GetDrawableSize(window, &drawable_w, &drawable_h);
    engine.screen().resize(drawable_w, drawable_h);
    engine.screen().dpi_scale =
        ww > 0 ? static_cast<float>(drawable_w) / static_cast<float>(ww) : 1.0f;
}

void RenderSystem::Impl::read_controller(Input& input)
{
    if (!controller) {
        return;
    }
    DriveInput d;
    d.steer = axis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    const float stick = -axis(controller, SDL_CONTROLLER_AXIS_LEFTY);
    const float forward = axis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    const float reverse = axis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    d.throttle = std::clamp(stick + forward - reverse, -1.0f, 1.0f);
    d.brake = SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_B) != 0;
    if (d.steer != 0.0f || d.throttle != 0.0f || d.brake) {
        input.set_drive_override(d);
        controller_override = true;
    } else if (controller_override) {
        input.clear_drive_override();
        controller_override = false;
    }
}

void RenderSystem::Impl::pump_events(Engine& engine)
{
    Input& input = engine.input();
    const float scale = engine.screen().dpi_scale > 0.0f ? engine.screen().dpi_scale : 1.0f;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            engine.platform().quit();
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat == 0) {
                if (auto k = map_key(e.key.keysym.sym)) {
                    input.press(*k);
                }
                if (e.key.keysym.sym == SDLK_F11) {
                    SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                    fullscreen = !fullscreen;
                }
            }
            break;
        case SDL_KEYUP:
            if (auto k = map_key(e.key.keysym.sym)) {
                input.release(*k);
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID) {
                input.pointer_event({PointerEvent::Kind::Move,
                                     {static_cast<float>(e.motion.x) * scale,
                                      static_cast<float>(e.motion.y) * scale}});
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                input.pointer_event({e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::Down
                                                                   : PointerEvent::Kind::Up,
                                     {static_cast<float>(e.button.x) * scale,
                                      static_cast<float>(e.button.y) * scale}});
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            const PointerEvent::Kind kind = e.type == SDL_FINGERDOWN ? PointerEvent::Kind::Down
                                            : e.type == SDL_FINGERUP ? PointerEvent::Kind::Up
                                                                     : PointerEvent::Kind::Move;
            input.pointer_event({kind,
                                 {e.tfinger.x * static_cast<float>(drawable_w),
                                  e.tfinger.y * static_cast<float>(drawable_h)}});
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (!controller) {
                controller = SDL_GameControllerOpen(e.cdevice.which);
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (controller && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)) ==
                                  e.cdevice.which) {
                SDL_GameControllerClose(controller);
                controller = nullptr;
                if (controller_override) {
                    input.clear_drive_override();
                    controller_override = false;
                }
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (auto k = map_button(e.cbutton.button)) {
                input.press(*k);
            }
            break;
        case SDL_CONTROLLERBUTTONUP:
            if (auto k = map_button(e.cbutton.button)) {
                input.release(*k);
            }
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED:
                refresh_size(engine);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                if (owner && owner->on_focus_changed) {
                    owner->on_focus_changed(e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
                }
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    read_controller(input);
}

// -------------------------------------------------------------------------------------------
// Batching

namespace {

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
    b.bounds = Bounds{};
    b.mesh.reset();
    b.material.reset();
    for (MeshRenderer* r : b.members) {
        if (!b.mesh) {
            b.mesh = r->mesh;
            b.material = r->material;
        }
        const glm::mat4& m = r->go().world_matrix();
        b.instances.push_back(m);
        b.bounds.encapsulate(r->mesh->bounds.transformed(m));
    }
    if (b.mixed) {
        if (!b.merged) {
            b.merged = std::make_unique<Mesh>();
        }
        b.merged->vertices.clear();
        b.merged->indices.clear();
        b.merged->bounds = Bounds{};
        size_t nv = 0;
        size_t ni = 0;
        for (MeshRenderer* r : b.members) {
            nv += r->mesh->vertices.size();
            ni += r->mesh->indices.size();
        }
        b.merged->vertices.reserve(nv);
        b.merged->indices.reserve(ni);
        for (size_t i = 0; i < b.members.size(); ++i) {
            b.merged->append(*b.members[i]->mesh, b.instances[i],
                             b.members[i]->material->color.with_alpha(1.0f));
        }
        if (b.material) {
            b.mixed_material.shader_name = b.material->shader_name;
            b.mixed_material.emission = b.material->emission;
        }
    } else if (b.mesh && b.members.size() > 1 &&
               b.mesh->vertices.size() * b.members.size() <= kMaxMergedVertices) {
        // The same Mesh object is refilled, so its GPU copy is updated in place.
        if (!b.merged) {
            b.merged = std::make_unique<Mesh>();
        }
        b.merged->vertices.clear();
        b.merged->indices.clear();
        b.merged->bounds = Bounds{};
        b.merged->vertices.reserve(b.mesh->vertices.size() * b.members.size());
        b.merged->indices.reserve(b.mesh->indices.size() * b.members.size());
        for (const glm::mat4& m : b.instances) {
            b.merged->append(*b.mesh, m);
        }
    } else {
        b.merged.reset();
    }
    b.dirty = false;
    ++b.data_version;
    ++building.batch_rebuilds;
}

void RenderSystem::Impl::update_static_batches()
{
    const auto& all = MeshRenderer::all();
    if (seen_registry != MeshRenderer::registry_version()) {
        // Renderers came or went: forget the ones that are gone.
        std::unordered_set<const MeshRenderer*> live(all.begin(), all.end());
        for (auto it = tracked.begin(); it != tracked.end();) {
            if (!live.count(it->first)) {
                if (it->second.batch >= 0) {
                    batches[static_cast<size_t>(it->second.batch)].dirty = true;
                }
                it = tracked.erase(it);
            } else {
                ++it;
            }
        }
        seen_registry = MeshRenderer::registry_version();
    }
    bool any_dirty = false;
    for (MeshRenderer* r : all) {
        if (!r->is_static) {
            auto it = tracked.find(r);
            if (it != tracked.end()) {
                if (it->second.batch >= 0) {
                    batches[static_cast<size_t>(it->second.batch)].dirty = true;
                    any_dirty = true;
                }
                tracked.erase(it);
            }
            continue;
        }
        Tracked& t = tracked[r];
        const bool vis = r->visible();
        if (!vis && !t.visible && t.batch < 0) {
            continue;
        }
        const uint64_t tv = vis ? r->go().transform_version() : 0;
        const Mesh* mesh = vis ? r->mesh.get() : nullptr;
        const uint64_t mv = mesh ? mesh->version() : 0;
        const Material* mat = vis ? r->material.get() : nullptr;
        const uint32_t style = mat ? mixed_style(*mat) : 0;
        const Color color = style ? mat->color : Color::white();
        const Color emission = style ? mat->emission : Color::black();
        if (vis == t.visible && tv == t.transform_version && mesh == t.mesh &&
            mv == t.mesh_version && mat == t.material && color == t.color &&
            emission == t.emission &&
            (t.batch < 0 || batches[static_cast<size_t>(t.batch)].key.style == style)) {
            continue;
        }
        if (t.batch >= 0) {
            batches[static_cast<size_t>(t.batch)].dirty = true;
        }
        t = Tracked{vis, tv, mesh, mv, mat, color, emission, -1};
        any_dirty = true;
        if (vis) {
            const glm::vec3 p = r->go().position();
            const StaticKey key{style ? nullptr : mesh, style ? nullptr : mat,
                                static_cast<int>(std::floor(p.x / kStaticCell)),
                                static_cast<int>(std::floor(p.z / kStaticCell)), style};
            auto [it, fresh] = batch_index.try_emplace(key, static_cast<int>(batches.size()));
            if (fresh) {
                batches.emplace_back();
                batches.back().key = key;
                batches.back().mixed = style != 0;
            }
            t.batch = it->second;
            batches[static_cast<size_t>(t.batch)].dirty = true;
        }
    }
    if (!any_dirty && std::none_of(batches.begin(), batches.end(),
                                   [](const StaticBatch& b) { return b.dirty; })) {
        return;
    }
    for (StaticBatch& b : batches) {
        if (b.dirty) {
            b.members.clear();
        }
    }
    for (auto& [r, t] : tracked) {
        if (t.batch >= 0 && batches[static_cast<size_t>(t.batch)].dirty) {
            batches[static_cast<size_t>(t.batch)].members.push_back(const_cast<MeshRenderer*>(r));
        }
    }
    for (StaticBatch& b : batches) {
        if (b.dirty) {
            // Creation order keeps the instance order stable from one rebuild to the next.
            std::sort(b.members.begin(), b.members.end());
            rebuild_batch(b);
        }
    }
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
        if (outside(planes, b.bounds)) {
            ++building.culled;
            continue;
        }
        ++building.static_batches;
        building.renderers += static_cast<int>(b.instances.size());
        if (b.merged) {
            draws.push_back({b.merged.get(), b.mixed ? &b.mixed_material : b.material.get(),
                             static_cast<int>(i), 0, 1, sort_key(b.bounds, *b.material)});
        } else {
            draws.push_back({b.mesh.get(), b.material.get(), static_cast<int>(i), 0,
                             b.instances.size(), sort_key(b.bounds, *b.material)});
        }
    }
    for (MeshRenderer* r : MeshRenderer::all()) {
        if (r->is_static || !r->visible()) {
            continue;
        }
        const glm::mat4& m = r->go().world_matrix();
        const Bounds wb = r->mesh->bounds.transformed(m);
        if (outside(planes, wb)) {
            ++building.culled;
            continue;
        }
        ++building.renderers;
        auto key = std::make_pair<const Mesh*, const Material*>(r->mesh.get(), r->material.get());
        auto [it, fresh] = dynamic_groups.try_emplace(key, dyn.size());
        if (fresh) {
            dyn.push_back({key.first, key.second, {}, {}});
        }
        DynGroup& g = dyn[it->second];
        g.matrices.push_back(m);
        g.bounds.encapsulate(wb);
    }
    for (auto& t : transients) {
        if (t->used && !t->mesh.indices.empty()) {
            if (outside(planes, t->mesh.bounds)) {
                ++building.culled;
                continue;
            }
            auto key = std::make_pair<const Mesh*, const Material*>(&t->mesh, &t->material);
            auto [it, fresh] = dynamic_groups.try_emplace(key, dyn.size());
            if (fresh) {
                dyn.push_back({key.first, key.second, {}, {}});
            }
            dyn[it->second].matrices.push_back(glm::mat4(1.0f));
            dyn[it->second].bounds.encapsulate(t->mesh.bounds);
        }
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
                        (baked ? 12 : 0) + (mat.transparent() ? 0 : 24);
    Program& p = program(variant);
    glUseProgram(p.id);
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
    GpuMesh& gm = upload(*d.mesh);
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
        ambient = {RenderSettings::ambient_light.r, RenderSettings::ambient_light.g,
                   RenderSettings::ambient_light.b};
    }
    const float mode = !RenderSettings::fog                          ? 0.0f
                       : RenderSettings::fog_mode == FogMode::Linear ? 1.0f
                                                                     : 2.0f;
    fog = {RenderSettings::fog_start, RenderSettings::fog_end, RenderSettings::fog_density, mode};
    fog_color = {RenderSettings::fog_color.r, RenderSettings::fog_color.g,
                 RenderSettings::fog_color.b};
    ++camera_stamp;

    collect(cam, frustum_planes(view_proj));
    if (!gl) {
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

// -------------------------------------------------------------------------------------------
// UI

namespace {

bool same_clip(const glm::vec4& a, const glm::vec4& b)
{
    if (a.z < 0.0f && b.z < 0.0f) {
        return true;
    }
    return a == b;
}

void push_quad(std::vector<UiVertex>& out, glm::vec4 r, glm::vec4 uv, glm::vec4 c, float kind)
{
    const UiVertex a{{r.x, r.y}, {uv.x, uv.y}, c, kind};
    const UiVertex b{{r.x + r.z, r.y}, {uv.z, uv.y}, c, kind};
    const UiVertex d{{r.x + r.z, r.y + r.w}, {uv.z, uv.w}, c, kind};
    const UiVertex e{{r.x, r.y + r.w}, {uv.x, uv.w}, c, kind};
    out.insert(out.end(), {a, b, d, a, d, e});
}

// The point on the rect's edge in direction `angle` (radians, 0 = up, clockwise, y down).
glm::vec2 edge_point(const glm::vec4& r, float angle)
{
    const glm::vec2 c{r.x + r.z * 0.5f, r.y + r.w * 0.5f};
    const glm::vec2 d{std::sin(angle), -std::cos(angle)};
    const float hx = r.z * 0.5f;
    const float hy = r.w * 0.5f;
    float t = 1e9f;
    if (std::abs(d.x) > 1e-6f) {
        t = std::min(t, hx / std::abs(d.x));
    }
    if (std::abs(d.y) > 1e-6f) {
        t = std::min(t, hy / std::abs(d.y));
    }
    return c + d * t;
}

void push_radial(std::vector<UiVertex>& out, const UiQuad& q, glm::vec4 c, float kind)
{
    const glm::vec4 r = q.rect;
    const float amount = std::clamp(q.fill_amount, 0.0f, 1.0f);
    if (amount <= 0.0f || r.z <= 0.0f || r.w <= 0.0f) {
        return;
    }
    // Origins: 0 bottom, 1 right, 2 top, 3 left; angles measured clockwise from up.
    constexpr float kPi = 3.14159265f;
    const float start = (std::array<float, 4>{
        kPi, kPi * 0.5f, 0.0f, kPi * 1.5f})[static_cast<size_t>(std::clamp(q.fill_origin, 0, 3))];
    const float sweep = amount * 2.0f * kPi * (q.fill_clockwise ? 1.0f : -1.0f);
    std::vector<float> angles{start, start + sweep};
    const float corner = std::atan2(r.z * 0.5f, r.w * 0.5f);
    const float corners[4] = {corner, kPi - corner, kPi + corner, 2.0f * kPi - corner};
    const float lo = std::min(start, start + sweep);
    const float hi = std::max(start, start + sweep);
    for (int turn = -1; turn <= 2; ++turn) {
        for (float k : corners) {
            const float a = k + static_cast<float>(turn) * 2.0f * kPi;
            if (a > lo && a < hi) {
                angles.push_back(a);
            }
        }
    }
    std::sort(angles.begin(), angles.end());
    const glm::vec2 centre{r.x + r.z * 0.5f, r.y + r.w * 0.5f};
    auto uv_at = [&](glm::vec2 p) {
        const float u = (p.x - r.x) / r.z;
        const float v = (p.y - r.y) / r.w;
        return glm::vec2(q.uv.x + (q.uv.z - q.uv.x) * u, q.uv.y + (q.uv.w - q.uv.y) * v);
    };
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        const glm::vec2 a = edge_point(r, angles[i]);
        const glm::vec2 b = edge_point(r, angles[i + 1]);
        out.push_back({centre, uv_at(centre), c, kind});
        out.push_back({a, uv_at(a), c, kind});
        out.push_back({b, uv_at(b), c, kind});
    }
}

} // namespace

void RenderSystem::Impl::build_ui()
{
    ui_vertices.clear();
    ui_segments.clear();
    auto segment_for = [&](const Texture* tex, const Font* font,
                           const glm::vec4& clip) -> UiSegment& {
        if (!ui_segments.empty()) {
            UiSegment& s = ui_segments.back();
            const bool tex_ok = !tex || !s.texture || s.texture == tex;
            const bool font_ok = !font || !s.font || s.font == font;
            if (tex_ok && font_ok && same_clip(s.clip, clip)) {
                if (tex) {
                    s.texture = tex;
                }
                if (font) {
                    s.font = font;
                }
                return s;
            }
        }
        ui_segments.push_back({tex, font, clip, ui_vertices.size(), 0});
        return ui_segments.back();
    };
    for (const UiDrawList::Item& item : ui.items()) {
        const size_t before = ui_vertices.size();
        UiSegment* seg = nullptr;
        if (const auto* q = std::get_if<UiQuad>(&item)) {
            if (q->color.a <= 0.0f || q->rect.z <= 0.0f || q->rect.w <= 0.0f) {
                continue;
            }
            seg = &segment_for(q->texture, nullptr, q->clip);
            const float kind = q->texture ? 1.0f : 0.0f;
            const glm::vec4 c = q->color.vec4();
            const float amount = std::clamp(q->fill_amount, 0.0f, 1.0f);
            glm::vec4 r = q->rect;
            glm::vec4 uv = q->uv;
            switch (q->fill_method) {
            case kUiFillHorizontal:
                if (q->fill_origin == 1) {
                    r.x += r.z * (1.0f - amount);
                    uv.x += (uv.z - uv.x) * (1.0f - amount);
                } else {
                    uv.z = uv.x + (uv.z - uv.x) * amount;
                }
                r.z *= amount;
                push_quad(ui_vertices, r, uv, c, kind);
                break;
            case kUiFillVertical:
                if (q->fill_origin == 1) { // from the top
                    uv.w = uv.y + (uv.w - uv.y) * amount;
                } else {
                    r.y += r.w * (1.0f - amount);
                    uv.y += (uv.w - uv.y) * (1.0f - amount);
                }
                r.w *= amount;
                push_quad(ui_vertices, r, uv, c, kind);
                break;
            case kUiFillRadial360:
                push_radial(ui_vertices, *q, c, kind);
                break;
            default:
                push_quad(ui_vertices, r, uv, c, kind);
                break;
            }
        } else if (const auto* t = std::get_if<UiText>(&item)) {
            if (t->text.empty() || t->color.a <= 0.0f) {
                continue;
            }
            const Font& font = t->bold ? Font::bold_font() : Font::default_font();
            seg = &segment_for(nullptr, &font, t->clip);
            const glm::vec4 c = t->color.vec4();
            for (const PlacedGlyph& g : font.layout_cached(*t)) {
                push_quad(ui_vertices, g.rect, g.uv, c, 2.0f);
            }
        }
        if (seg) {
            seg->count += ui_vertices.size() - before;
        }
    }
    ui_segments.erase(std::remove_if(ui_segments.begin(), ui_segments.end(),
                                     [](const UiSegment& s) { return s.count == 0; }),
                      ui_segments.end());
    building.ui_items = static_cast<int>(ui.size());
    building.draw_calls += static_cast<int>(ui_segments.size());
}

void RenderSystem::Impl::draw_ui()
{
    if (!gl || ui_segments.empty()) {
        return;
    }
    ForeignAllocations foreign;
    glViewport(0, 0, drawable_w, drawable_h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ui_program);
    glUniform2f(ui_screen, static_cast<float>(std::max(drawable_w, 1)),
                static_cast<float>(std::max(drawable_h, 1)));
    glBindVertexArray(ui_vao);
    glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_vertices.size() * sizeof(UiVertex)),
                 ui_vertices.data(), GL_STREAM_DRAW);
    for (const UiSegment& s : ui_segments) {
        if (s.texture) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, texture_id(s.texture));
        }
        if (s.font) {
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, font_texture(*s.font));
            glActiveTexture(GL_TEXTURE0);
        }
        if (s.clip.z >= 0.0f) {
            glEnable(GL_SCISSOR_TEST);
            const int x = static_cast<int>(std::floor(s.clip.x));
            const int y = static_cast<int>(std::floor(s.clip.y));
            const int w = static_cast<int>(std::ceil(s.clip.z));
            const int h = static_cast<int>(std::ceil(s.clip.w));
            glScissor(x, drawable_h - (y + h), std::max(w, 0), std::max(h, 0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(s.first), static_cast<GLsizei>(s.count));
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void RenderSystem::Impl::collect_garbage()
{
    // Meshes and textures unused for a while are let go (their owners may be gone).
    constexpr uint64_t kIdle = 600;
    if (frame_no % 120 != 0) {
        return;
    }
    for (auto it = gpu_meshes.begin(); it != gpu_meshes.end();) {
        if (frame_no - it->second.last_used > kIdle) {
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
            glDeleteTextures(1, &it->second.id);
            it = gpu_textures.erase(it);
        } else {
            ++it;
        }
    }
}

// -------------------------------------------------------------------------------------------
// RenderSystem

RenderSystem::RenderSystem(Options options) : impl_(std::make_unique<Impl>(std::move(options)))
{
    impl_->owner = this;
    Engine* engine = Engine::current_or_null();
    if (!impl_->options.headless && impl_->open()) {
        if (engine) {
            impl_->refresh_size(*engine);
        }
    } else if (engine) {
        engine->screen().resize(impl_->options.width, impl_->options.height);
    }
}

RenderSystem::~RenderSystem() = default;

RenderSystem* RenderSystem::current()
{
    Engine* e = Engine::current_or_null();
    return e ? e->system<RenderSystem>() : nullptr;
}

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

bool RenderSystem::toggle_fullscreen()
{
    if (!impl_->window) {
        return impl_->fullscreen;
    }
    const bool want = !impl_->fullscreen;
    if (SDL_SetWindowFullscreen(impl_->window, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
        impl_->fullscreen = want;
    }
    return impl_->fullscreen;
}

void RenderSystem::draw_transient(const Mesh& mesh, const Material& material,
                                  const glm::mat4& world)
{
    Impl& d = *impl_;
    Impl::Transient* slot = nullptr;
    for (size_t i = 0; i < d.transient_live; ++i) {
        Impl::Transient& t = *d.transients[i];
        const Material& m = t.material;
        if (m.color == material.color && m.main_texture == material.main_texture &&
            m.shader_name == material.shader_name && m.emission == material.emission &&
            m.main_texture_offset() == material.main_texture_offset() &&
            m.main_texture_scale() == material.main_texture_scale()) {
            slot = &t;
            break;
        }
    }
    if (!slot) {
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
        impl_->frame_drawn = false;
    }
    impl_->pump_events(*engine);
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
    d.update_static_batches();
    std::vector<Camera*>& cams = d.cameras_scratch;
    Camera::active_cameras(cams);
    bool first = true;
    for (const Camera* cam : cams) {
        d.draw_camera(*cam, first);
        first = false;
    }
    if (cams.empty() && d.gl) {
        glViewport(0, 0, d.drawable_w, d.drawable_h);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    d.build_ui();
    d.draw_ui();
    if (d.gl) {
        d.collect_garbage();
        d.frame_pending = true;
        d.frame_drawn = true;
    }
    d.stats = d.building;
    d.ui.clear();
    for (size_t i = 0; i < d.transient_live; ++i) {
        d.transients[i]->used = false;
    }
    d.transient_live = 0;
}

void RenderSystem::end_frame() {}

void RenderSystem::scene_unloading(Scene&)
{
    RenderSettings::reset();
    // Batches and groups are keyed by mesh and material; a new scene brings new ones, so what
    // the old scene left would pile up and be walked every frame. Survivors are re-tracked on
    // the next frame.
    Impl& d = *impl_;
    if (d.gl) {
        SDL_GL_MakeCurrent(d.window, d.context);
        for (Impl::StaticBatch& b : d.batches) {
            if (b.buffer) {
                glDeleteBuffers(1, &b.buffer);
            }
        }
    }
    d.batches.clear();
    d.batch_index.clear();
    d.tracked.clear();
    d.dynamic_groups.clear();
    d.dyn.clear();
}

namespace {

// Kept apart from C++ objects: libpng reports errors by longjmp.
bool write_png(std::FILE* fp, int w, int h, const uint8_t* bottom_up_rgba)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = h - 1; y >= 0; --y) {
        png_write_row(png, bottom_up_rgba + static_cast<ptrdiff_t>(y) * w * 4);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool RenderSystem::screenshot(const std::filesystem::path& file)
{
    Impl& d = *impl_;
    if (!d.gl || !d.frame_drawn || d.drawable_w <= 0 || d.drawable_h <= 0) {
        return false;
    }
    SDL_GL_MakeCurrent(d.window, d.context);
    const int w = d.drawable_w;
    const int h = d.drawable_h;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::FILE* fp = std::fopen(file.c_str(), "wb");
    if (!fp) {
        log_line("Render: cannot write \"" + file.string() + "\"");
        return false;
    }
    // GL rows run bottom to top; PNG rows top to bottom. The alpha channel is forced opaque.
    for (size_t i = 3; i < pixels.size(); i += 4) {
        pixels[i] = 255;
    }
    if (!write_png(fp, w, h, pixels.data())) {
        std::fclose(fp);
        log_line("Render: writing \"" + file.string() + "\" failed");
        return false;
    }
    const bool ok = std::fclose(fp) == 0;
    return ok;
}

} // namespace hm
