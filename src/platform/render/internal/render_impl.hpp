#pragma once
// The render system's insides, shared by the files that each do one of its jobs: the window
// and GL context (render_window.cpp), shaders (render_shaders.cpp), static batches and culling
// (render_batches.cpp), UI geometry (render_ui.cpp) and screenshots (render_png.cpp). Only
// those files include this.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <SDL.h>
#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "platform/input/sdl_input.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/font.hpp"
#include "platform/render/light.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/render/render_system.hpp"

namespace hm {

namespace render_detail {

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
    /// Rounded shapes: offset from the shape's centre (xy) and its half size (zw), in pixels.
    glm::vec4 shape{0.0f};
    /// Corner radius (< 0: a plain quad), edge softness and ring width (0: filled), in pixels.
    glm::vec3 round{-1.0f, 0.0f, 0.0f};
};

/// What a run of UI vertices needs from its program (bits of UiSegment::features).
enum UiFeature : unsigned {
    kUiImage = 1,   ///< textured quads
    kUiGlyph = 2,   ///< text
    kUiRounded = 4, ///< rounded corners, soft edges or rings
};
constexpr unsigned kUiVariants = 8;

struct UiSegment {
    const Texture* texture = nullptr;
    const Font* font = nullptr;
    glm::vec4 clip{0.0f, 0.0f, -1.0f, -1.0f};
    size_t first = 0;
    size_t count = 0;
    unsigned features = 0;
};

struct Plane {
    glm::vec3 n;
    float d;
};

struct StaticKey {
    const Mesh* mesh;         // null for a mixed batch
    const Material* material; // null for a mixed batch
    int cx, cz;
    uint32_t style = 0;        // mixed batches: 1 | unlit << 1 | emission rgb8 << 8
    const Mesh* lod = nullptr; // the far look, with its distances
    float lod_distance = 0.0f;
    float cull_distance = 0.0f;
    bool operator==(const StaticKey&) const = default;
};

struct StaticKeyHash {
    size_t operator()(const StaticKey& k) const
    {
        size_t h = std::hash<const void*>()(k.mesh);
        h ^= std::hash<const void*>()(k.material) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h ^= std::hash<int>()(k.cx * 73856093 ^ k.cz * 19349663) + (h << 6) + (h >> 2);
        h ^= std::hash<uint32_t>()(k.style) + (h << 6) + (h >> 2);
        h ^= std::hash<const void*>()(k.lod) + (h << 6) + (h >> 2);
        return h;
    }
};

/// A set of renderers kept as a sorted array: its room is taken once, so a renderer that starts
/// or stops moving in play takes nothing from the heap (a node-based set allocates each insert).
class RendererSet {
  public:
    void reserve(size_t n) { items_.reserve(n); }
    bool insert(const MeshRenderer* r)
    {
        auto it = std::lower_bound(items_.begin(), items_.end(), r);
        if (it != items_.end() && *it == r) {
            return false;
        }
        items_.insert(it, r);
        return true;
    }
    size_t erase(const MeshRenderer* r)
    {
        auto it = std::lower_bound(items_.begin(), items_.end(), r);
        if (it == items_.end() || *it != r) {
            return 0;
        }
        items_.erase(it);
        return 1;
    }
    bool contains(const MeshRenderer* r) const
    {
        return std::binary_search(items_.begin(), items_.end(), r);
    }
    void clear() { items_.clear(); }

  private:
    std::vector<const MeshRenderer*> items_;
};

struct PairHash {
    size_t operator()(const std::pair<const Mesh*, const Material*>& k) const
    {
        size_t h = std::hash<const void*>()(k.first);
        return h ^
               (std::hash<const void*>()(k.second) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};

/// Distance from a point to the nearest point of the bounds (0 inside).
float distance_to(const glm::vec3& p, const Bounds& b);
/// The six planes of a view-projection's frustum, and whether bounds lie wholly outside them.
std::array<Plane, 6> frustum_planes(const glm::mat4& m);
bool outside(const std::array<Plane, 6>& planes, const Bounds& b);

} // namespace render_detail

struct RenderSystem::Impl {
    using StaticKey = render_detail::StaticKey;
    using StaticKeyHash = render_detail::StaticKeyHash;
    using PairHash = render_detail::PairHash;
    using RendererSet = render_detail::RendererSet;
    using UiVertex = render_detail::UiVertex;
    using UiSegment = render_detail::UiSegment;
    using Plane = render_detail::Plane;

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
        /// Where each member's vertices start in `merged`, so a member that moves in its cell
        /// has only its own vertices rewritten.
        std::vector<size_t> first_vertex;
        Bounds bounds;
        bool dirty = true;
        bool listed = false;       ///< in dirty_list
        uint64_t data_version = 0; // bumped on every rebuild
        GLuint buffer = 0;
        uint64_t uploaded_version = 0;
        /// The members baked into one world-space mesh, drawn in one call without instancing;
        /// null when instancing is used instead. Props of a cell (a few of each) are baked;
        /// things with a level of detail (crops, bales: hundreds of one mesh) are instanced,
        /// which draws as fast on a software rasteriser and keeps one copy of the mesh instead
        /// of one per plant, in two looks, in the game and again in the driver.
        std::unique_ptr<Mesh> merged;
        /// A merged mesh put aside while the batch is instanced (one member, say), its storage
        /// kept for when it merges again.
        std::unique_ptr<Mesh> spare_merged;
        /// With a window, the merged vertices are let go once the GPU holds them (its copy is
        /// the one drawn), and merged again if that copy is ever lost; a batch whose members
        /// move keeps them instead, to rewrite a member in place.
        bool merged_on_gpu_only = false;
        bool keeps_merged = false;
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
        int member = -1; ///< index in its batch's members, set when the batch is rebuilt
    };
    std::vector<StaticBatch> batches;
    std::unordered_map<StaticKey, int, StaticKeyHash> batch_index;
    /// The batch of renderers with this key, opened (empty) if there is none yet.
    int batch_for(const StaticKey& key);
    /// Batches marked dirty since the last rebuild, each once (see mark_dirty).
    std::vector<int> dirty_list;
    void mark_dirty(int batch);
    std::unordered_map<const MeshRenderer*, Tracked> tracked;
    /// Every renderer is looked at once: at the start and after a scene unload. After that
    /// only the ones the setters and transforms report.
    bool reseed = true;
    /// The renderers drawn one by one (not static), in creation order, so the frame's walk
    /// covers these and never the static plants and props the batches already hold. Whether
    /// a renderer is static is read when it is reported (created, switched, mark_changed).
    std::vector<MeshRenderer*> moving;
    RendererSet moving_set;
    /// Renderers given a batch since the batches were last rebuilt (validated then).
    std::vector<MeshRenderer*> joined;
    void sort_into_moving(MeshRenderer& r);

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
    /// draw_mesh() of this frame: drawn where they are, not copied.
    std::vector<std::pair<const Mesh*, const Material*>> frame_meshes;
    size_t transient_live = 0;

    // --- UI ---
    std::vector<UiVertex> ui_vertices;
    std::vector<UiSegment> ui_segments;
    /// The list the geometry above was built from, and the glyph atlases it used: a frame
    /// whose UI is the same keeps the geometry (and its upload).
    UiDrawList ui_built;
    uint64_t ui_built_atlases = 0;
    /// Each item's vertices in ui_vertices, so an item that changed in place is rewritten
    /// without building the rest again.
    std::vector<size_t> ui_item_first;
    std::vector<size_t> ui_item_count;
    std::vector<UiVertex> ui_scratch; ///< one item's vertices, rebuilt
    bool ui_geometry_valid = false;
    bool ui_uploaded = false;

    // --- window and GL ---
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool gl = false;
    /// The context was taken away (the browser's): the window stays and the game plays on, but
    /// nothing is drawn until it is given back.
    bool context_lost = false;
    /// Whether this frame may call GL at all.
    bool drawing() const { return gl && !context_lost; }
    bool frame_pending = false; // a drawn frame waits to be shown
    bool frame_drawn = false;   // the back buffer holds a finished frame
    int drawable_w = 0, drawable_h = 0;
    SdlInput input; ///< events, keys and game controllers of this window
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
        int width = 0, height = 0; ///< as uploaded
    };
    std::unordered_map<const Mesh*, GpuMesh> gpu_meshes;
    std::unordered_map<const Texture*, GpuTexture> gpu_textures;
    std::unordered_map<const Font*, GpuTexture> gpu_fonts;
    struct Program {
        GLuint id = 0;
        GLint view_proj = -1, uv_transform = -1, color = -1, emission = -1, texture = -1,
              light_dir = -1, light_color = -1, ambient = -1, camera_pos = -1, camera_forward = -1,
              fog = -1, fog_color = -1, baked = -1;
        uint64_t camera_stamp = 0;
        int baked_set = -1; ///< what u_baked holds (-1: not set yet)
    };
    /// Mesh programs by variant: bit 0 lit, bit 1 textured, + 4 * fog mode (none, linear, exp),
    /// + 12 for opaque materials. Compiled on first use.
    static constexpr int kVariants = 24;
    Program programs[kVariants];
    struct UiProgram {
        GLuint id = 0;
        GLint screen = -1;
        GLint font_v_scale = -1;
    };
    /// UI programs by the features of the vertices they draw. Compiled on first use.
    UiProgram ui_programs[render_detail::kUiVariants];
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
    /// The objects every frame of a context uses (the UI's vertex array, the stream buffer) and
    /// the state set once; made when a context starts out empty.
    void make_context_objects();
    /// Deletes and forgets everything the GPU holds, so each piece is uploaded again into the
    /// next context as a frame draws it.
    void forget_gpu_objects();
    GLuint compile(const char* vs, const char* fs, const char* defines);
    UiProgram& ui_program_for(unsigned features);
    Program& program(int variant);
    GpuMesh& upload(const Mesh& mesh);
    GLuint texture_id(const Texture* t);
    GLuint font_texture(const Font& f);
    void refresh_size(Engine& engine);

    void update_static_batches();
    /// Brings one renderer's place in the batches up to date.
    void track(MeshRenderer& r);
    /// The batch a static renderer goes to when shown with its mesh and material.
    StaticKey static_key(const MeshRenderer& r) const;
    /// After the scene's renderers are first looked at: every static renderer, shown or not,
    /// is counted into the batch it would join, and each batch is given room for all of them.
    void plan_batches();
    /// Rewrites the instance (and merged vertices) of a member that moved within its cell;
    /// false when the batch must be rebuilt instead.
    bool move_member(StaticBatch& b, int member, const MeshRenderer& r);
    void rebuild_batch(StaticBatch& b);
    void collect(const Camera& cam, const std::array<Plane, 6>& planes);
    void draw_camera(const Camera& cam, bool first);
    void issue(const Draw& d);
    void build_ui();
    /// Rewrites the vertices of the items that changed since the last build, when all of them
    /// keep their length and draw call; false when the UI needs a whole build.
    bool patch_ui();
    void draw_ui();
    void collect_garbage();
};

} // namespace hm
