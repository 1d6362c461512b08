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

constexpr GLuint kFrameBinding = 0;
// Anisotropic filtering's names (the extension's, the same values where it is core).
constexpr GLenum kMaxAnisotropy = 0x84FE;
constexpr GLenum kMaxAnisotropyLimit = 0x84FF;
/// How many samples along a slant the ground gets at most: 4 keeps furrows sharp to the
/// horizon of this view, and a phone's GPU pays for each.
constexpr float kAnisotropy = 4.0f;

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
        // Unsigned: the products wrap by definition, where an int's overflow (a cell 2 km out)
        // is undefined.
        const uint32_t cell =
            static_cast<uint32_t>(k.cx) * 73856093u ^ static_cast<uint32_t>(k.cz) * 19349663u;
        h ^= std::hash<uint32_t>()(cell) + (h << 6) + (h >> 2);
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

    /// A vertex array object of one mesh read with one instance buffer: the attribute setup is
    /// done once, and redone only when the mesh's GPU copy or the buffer is not the one it was
    /// made for (a copy let go and made again, a new context).
    struct VaoSlot {
        GLuint vao = 0;
        uint64_t mesh_serial = 0; ///< GpuMesh::serial it reads
        GLuint instances = 0;
        size_t offset = 0;
        uint64_t context = 0;
    };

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
        VaoSlot vaos[2]; ///< its mesh and its far look, read with `buffer`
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
        int group = -1;   // dynamic instancing group, or neither: a mesh in world space
        size_t count = 0; // instances
        float sort = 0.0f;
        int program = 0;       ///< the variant it is drawn with (see Impl::programs)
        uintptr_t texture = 0; ///< sorts draws of one texture together
        bool casts = false;    ///< drawn into the shadow map too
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
        /// Where its instances stand in the stream buffer, and room for how many: kept from one
        /// frame to the next, so its vertex array keeps pointing at them.
        size_t slot = 0;
        size_t room = 0;
        VaoSlot vao;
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
    // --- frames whose picture cannot differ (see RenderSystem::set_skip_unchanged) ---
    bool skip_unchanged = false;
    bool hold_draw = false;    ///< this frame may not draw
    bool picture_dirty = true; ///< something changed since the last frame drawn
    bool drew = false;         ///< the last frame drew
    uint64_t last_picture = 0; ///< picture_key() of the last frame
    /// A digest of what the frame would draw, from the cameras, lights, fog, the renderers and
    /// their materials and meshes, the transient meshes and the UI's textures; equal digests
    /// draw the same picture. The UI's own geometry is compared by build_ui.
    uint64_t picture_key(const std::vector<Camera*>& cams) const;
    int drawable_w = 0, drawable_h = 0;
    SdlInput input; ///< events, keys and game controllers of this window
    std::string renderer_name;

    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0; ///< vao: the mesh alone, in world space
        GLsizei index_count = 0;
        uint64_t version = 0;
        uint64_t last_used = 0;
        uint64_t serial = 0; ///< unique per GPU copy made, for the VaoSlots reading it
    };
    uint64_t gpu_mesh_serial = 0;
    /// Bumped with each context's objects made, so no VaoSlot outlives its context.
    uint64_t context_serial = 0;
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
        GLint material = -1;                  ///< vec4[3]: colour, emission, uv scale and offset
        std::array<float, 12> material_set{}; ///< what u_material holds
        bool material_known = false;
    };
    /// Mesh programs by variant: bit 0 lit, bit 1 textured, + 4 * fog mode (none, linear, exp),
    /// + 12 for opaque materials, + 24 * shadow quality (off, low, high). Compiled on first use.
    static constexpr int kVariants = 72;
    Program programs[kVariants];
    /// The variant a material is drawn with this frame.
    int variant_of(const Material& m) const;
    /// Depth only, for the shadow map; and the sky behind everything.
    GLuint shadow_program = 0;
    GLuint sky_program = 0;
    GLuint sky_vao = 0;
    GLuint frame_ubo = 0;
    /// The two shadow maps: one read this frame, the other drawn for the next. Each a depth
    /// texture, its framebuffer, its size (0: none made) and the light's matrix it was drawn
    /// with.
    struct ShadowMap {
        GLuint texture = 0, fbo = 0;
        int size = 0;
        bool ready = false;
        glm::mat4 matrix{1.0f};
    };
    ShadowMap shadow_maps[2];
    int shadow_current = 0;
    /// Whether bounds reach into the square the shadow map read this frame covers.
    bool in_shadow_map(const Bounds& b) const;
    /// GL state as last set, so a draw sets only what differs from the one before.
    struct GlState {
        GLuint program = ~0u, vao = ~0u, texture0 = ~0u, texture1 = ~0u;
        GLenum unit = 0;
        int blend = -1, depth_write = -1, scissor = -1;
    };
    GlState state;
    void use_program(GLuint id);
    void bind_vao(GLuint id);
    void bind_texture(int unit, GLuint id);
    void set_blend(bool on);
    void set_depth_write(bool on);
    void set_scissor(bool on);
    /// The vertex array for a mesh read with an instance buffer at an offset (0 buffer: none,
    /// the mesh's own, in world space).
    GLuint vao_for(VaoSlot& slot, GpuMesh& gm, GLuint instances, size_t offset);
    void drop_vao(VaoSlot& slot);
    /// Points attributes 0-3 at a mesh's vertices, into the vertex array bound.
    void set_mesh_attributes(const GpuMesh& g);
    static size_t frame_block_size();
    /// The main pass's fragment count, from a pipeline statistics query when the driver has
    /// one (see RenderSystem::count_fragments).
    bool count_fragments = false;
    GLuint fragment_queries[2] = {0, 0};
    bool fragment_query_pending[2] = {false, false};
    bool fragment_queries_supported = false;
    int64_t fragments_last = -1;
    bool fragment_query_open = false;
    void begin_fragment_count();
    void end_fragment_count();
    void draw_shadow_map(int target);
    /// Uploads what a draw reads (its mesh, its batch's instances) and gives its vertex array.
    GLuint vao_of(const Draw& d);
    void draw_sky(const Camera& cam);
    /// Lights and shadows of the frame in the uniform buffer.
    struct FrameBlock;
    struct UiProgram {
        GLuint id = 0;
        GLint screen = -1;
        GLint font_v_scale = -1;
        glm::vec2 screen_set{-1.0f};
        float font_v_scale_set = -1.0f;
    };
    /// UI programs by the features of the vertices they draw. Compiled on first use.
    UiProgram ui_programs[render_detail::kUiVariants];
    GLuint ui_vao = 0, ui_vbo = 0;
    GLuint stream_buffer = 0;
    size_t stream_capacity = 0;
    uint64_t frame_no = 0;
    uint64_t camera_stamp = 0;

    /// The dynamic instances' slots in the stream buffer are taken up to here.
    size_t stream_top = 0;
    ShadowQuality shadow_quality = ShadowQuality::High;
    bool shadows_this_frame = false;
    glm::mat4 shadow_matrix{1.0f};
    glm::vec2 sky_band{1.0f}; ///< see sky_band_edge (render_batches.cpp)

    // Camera state shared by the programs.
    glm::mat4 view_proj{1.0f};
    glm::vec3 camera_pos{0.0f};
    glm::vec3 camera_forward{0.0f, 0.0f, 1.0f};
    glm::vec3 light_dir{0.0f, 1.0f, 0.0f};
    glm::vec3 light_color{0.0f};
    glm::vec3 ambient{0.5f};
    glm::vec3 ground_ambient{0.5f};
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
    /// with_frame: the stages read the frame's uniform block (bound at kFrameBinding).
    GLuint compile(const char* vs, const char* fs, const char* defines, bool with_frame);
    GLuint shadow_program_id();
    GLuint sky_program_id();
    UiProgram& ui_program_for(unsigned features);
    Program& program(int variant);
    GpuMesh& upload(const Mesh& mesh);
    GLuint texture_id(const Texture* t);
    float max_anisotropy = 1.0f; ///< what textures are given; 1 where the driver has none
    TextureSampling sampling_of(const Texture& t);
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
