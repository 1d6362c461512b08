#pragma once
// The render system: the window (SDL2, OpenGL 3.3 core through libepoxy) or, headless, a null
// backend that draws nothing but keeps the same bookkeeping (batches, draw counts), so game
// code and tests run unchanged. It pumps the window's events into input() in begin_frame and
// draws every camera's view, then the UI draw list, in render.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "platform/core/engine.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"
#include "platform/render/texture.hpp"
#include "platform/render/ui_draw_list.hpp"

namespace hm {

/// How the sun's shadows are drawn: not at all, from a small map with one sample, or from a
/// larger map with four samples smoothed between texels.
enum class ShadowQuality { Off = 0, Low = 1, High = 2 };

struct RenderStats {
    int draw_calls = 0;     ///< GL draw calls (or what they would be, headless)
    int renderers = 0;      ///< visible mesh renderers drawn
    int instances = 0;      ///< instances drawn through instanced batches
    int static_batches = 0; ///< cached batches of static renderers
    int batch_rebuilds = 0; ///< static batches rebuilt this frame
    int batch_updates = 0;  ///< static renderers moved in place within their batch this frame
    int culled = 0;         ///< renderers or batches outside the view
    int triangles = 0;
    int ui_items = 0;
    int ui_rebuilds = 0;    ///< 1 when the UI's geometry was rebuilt (its draw list changed)
    int ui_updates = 0;     ///< UI items whose vertices were rewritten in place instead
    int shadow_casters = 0; ///< draws into the shadow map
    /// Fragments the main pass shaded (a frame or two behind), while count_fragments is on and
    /// the driver can tell; -1 otherwise.
    int64_t fragments = -1;
};

class RenderSystem : public EngineSystem {
  public:
    struct Options {
        bool headless = true;
        int width = 1280;
        int height = 720;
        bool vsync = true;
        std::string title = "Harrowmere";
        bool fullscreen = false;
        /// Opens the window hidden (tests).
        bool hidden = false;
    };

    explicit RenderSystem(Options options);
    ~RenderSystem() override;

    /// The render system of the running engine, or nullptr.
    static RenderSystem* current();

    bool headless() const;
    /// False headless, or when the window could not be opened (then it runs as headless).
    bool window_open() const;
    /// The UI layer fills this each frame; it is drawn over the scene, then cleared.
    UiDrawList& ui();
    /// Room for a UI of this many items, this many of them texts (its list, the copy it was
    /// built from and their geometry), so a screen showing that many takes nothing from the heap.
    void reserve_ui(size_t items, size_t texts);
    /// Writes the last drawn frame as a PNG; false headless or on a write error.
    bool screenshot(const std::filesystem::path& file);
    /// Draws a mesh once, this frame. Mesh and material are copied.
    void draw_transient(const Mesh& mesh, const Material& material, const glm::mat4& world);
    /// Draws a world-space mesh once, this frame, by reference: both must live until the
    /// frame is drawn (particles keep theirs and rewrite it in place).
    void draw_mesh(const Mesh& mesh, const Material& material);
    int draw_calls_last_frame() const;
    void set_shadow_quality(ShadowQuality q);
    ShadowQuality shadow_quality() const;
    /// How the GPU samples a texture, read back from it (the texture is uploaded first if it
    /// is not there yet): whether a window holds it, its mipmap levels (0 where the driver
    /// cannot tell), whether its minifying filter uses them, and its anisotropy (1: none).
    struct TextureSampling {
        bool on_gpu = false;
        int levels = 0;
        bool mipmap_filter = false;
        float anisotropy = 1.0f;
    };
    TextureSampling texture_sampling(const Texture& t);
    /// Counts the fragments each frame's main pass shades (RenderStats::fragments), with the
    /// driver's pipeline statistics; for measuring, as it costs a query a frame.
    void count_fragments(bool on);
    const RenderStats& stats_last_frame() const;
    /// Switches between a window and desktop fullscreen; returns the new state.
    bool toggle_fullscreen();
    bool fullscreen() const;
    /// Called with false when the window loses focus and true when it gets it back.
    std::function<void(bool focused)> on_focus_changed;
    /// "GL_RENDERER" of the context ("" headless).
    std::string gl_renderer() const;
    /// Drawable size in pixels (the window's size times its pixel density).
    glm::ivec2 drawable_size() const;
    /// Closes the window and its GL context and opens them anew: what the GPU held is gone with the
    /// old context, so every mesh, texture, batch and program is uploaded again as the next frame
    /// draws it. False when no window opens (the game then runs headless).
    bool reopen_window();
    /// The GL context was taken away with all it held (a browser does it when the tab goes to
    /// the background, the GPU is reset or memory runs short): the window stays, frames draw
    /// nothing, and the game plays on. Said twice is the same as once.
    void context_lost();
    /// The context was given back, empty: every mesh, texture, font, batch, program and the UI
    /// is uploaded again as the next frame draws it.
    void context_restored();
    bool context_is_lost() const;

    /// Draws a frame only when its picture can differ from the last one drawn: for a display
    /// that keeps showing that one (the browser's canvas), so a screen at rest costs nothing.
    void set_skip_unchanged(bool on);
    /// The next frame is not drawn, whatever changed (a frame-rate cap); what changed is
    /// drawn with the next frame that may draw.
    void hold_next_frame();
    /// Whether the last frame drew (false while held, unchanged, or without a window).
    bool drew_last_frame() const;
    /// Reads the drawable's size again after it was changed from outside (the browser build
    /// sizes its canvas itself).
    void refresh_drawable();

    void begin_frame() override;
    void render() override;
    void end_frame() override;
    void scene_unloading(Scene& scene) override;
    /// Gives every moving renderer the scene holds, shown or not (an implement hidden until its
    /// level needs it), its instancing group, so showing it in play takes nothing from the heap.
    void scene_built(Scene& scene) override;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

} // namespace hm
