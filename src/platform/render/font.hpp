#pragma once
// Fonts through FreeType: DejaVu Sans, found by fontconfig (env HM_FONT names a file instead),
// and an icon font for the game's pictograms.
// Layout and measuring need no window; glyphs are packed into a one-channel atlas that the
// renderer uploads when it changes.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace hm {

struct UiText;

/// One glyph placed by layout: a rect in pixels (origin top left) and its atlas uv.
struct PlacedGlyph {
    glm::vec4 rect{0.0f}; ///< x, y, w, h
    glm::vec4 uv{0.0f};   ///< u0, v0, u1, v1
};

class Font {
  public:
    /// Opens a font file; loaded() tells whether it worked (text is then measured as empty).
    /// `looked_for` names the family and style the file was looked up by ("\"Material Icons\"
    /// (Regular)"), so that an empty path, which the lookup gives when it found nothing, is
    /// logged as the family not found.
    explicit Font(const std::filesystem::path& file, std::string_view looked_for = {});
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// DejaVu Sans (or HM_FONT).
    static Font& default_font();
    /// DejaVu Sans Bold (or the default font when it cannot be found).
    static Font& bold_font();
    /// The icon font: Material Icons from Debian's fonts-material-design-icons-iconfont (or
    /// HM_ICON_FONT); an icon drawn without it is simply not drawn.
    static Font& icon_font();
    /// The font a text is drawn with.
    static Font& for_text(bool bold, bool icon)
    {
        return icon ? icon_font() : bold ? bold_font() : default_font();
    }
    /// The file fontconfig finds for a family and style ("DejaVu Sans", "Bold"); empty if none.
    static std::filesystem::path find_file(const std::string& family,
                                           const std::string& style = "");

    bool loaded() const;
    const std::filesystem::path& path() const { return path_; }

    /// Width of the widest line and height of all lines, at a pixel size.
    glm::vec2 measure(std::string_view text, float size) const;
    /// Distance between baselines.
    float line_height(float size) const;
    /// Above the baseline.
    float ascent(float size) const;
    /// Lines after breaking at "\n" and, with max_width > 0, at spaces to fit.
    std::vector<std::string> wrap(std::string_view text, float size, float max_width) const;
    /// As wrap, into a list kept by the caller: pieces of `text`, no copies.
    void wrap_into(std::string_view text, float size, float max_width,
                   std::vector<std::string_view>& out) const;
    /// Places every glyph of a text in its rect with its alignment.
    std::vector<PlacedGlyph> layout(const UiText& text) const;
    void layout_into(const UiText& text, std::vector<PlacedGlyph>& out) const;
    /// As layout, from a cache of recent texts: the same text in the same place costs a lookup,
    /// no allocation. The span holds until the next call.
    std::span<const PlacedGlyph> layout_cached(const UiText& text) const;

    /// The glyph atlas (one byte of coverage per pixel): a square of atlas_size() texels a
    /// side, which glyph uvs are measured in, of which only the first atlas_rows() rows are
    /// held; the rest are empty. The rows grow by doubling as glyphs fill them, so a font that
    /// shows a few sizes of a few letters keeps a small atlas, here and in the GPU's copy.
    int atlas_size() const { return kAtlasSize; }
    int atlas_rows() const { return atlas_rows_; }
    /// atlas_rows() rows of atlas_size() bytes.
    const std::vector<uint8_t>& atlas() const { return atlas_; }
    /// Bumped whenever glyphs are added to the atlas.
    uint64_t atlas_version() const { return atlas_version_; }

  private:
    /// A cached layout's text and glyphs live in two arenas all slots share, made once: a slot
    /// reuses its ranges while what it holds fits, and takes new ones at the arenas' ends when
    /// not. When an arena is full every slot is forgotten and the arenas start again, so the
    /// cache never allocates; texts then on screen are laid out again once.
    struct CachedLayout {
        bool used = false;
        uint32_t text_at = 0, text_size = 0, text_room = 0;
        uint32_t glyphs_at = 0, glyph_count = 0, glyph_room = 0;
        float size = 0.0f;
        glm::vec4 rect{0.0f};
        int align = 0;
        bool wrap = false;
        uint64_t atlas_version = 0;
    };
    static constexpr size_t kLayoutTextArena = 32 * 1024;
    static constexpr size_t kLayoutGlyphArena = 8 * 1024;
    mutable std::array<CachedLayout, 512> layouts_;
    mutable std::vector<char> layout_text_;          ///< arena of the slots' texts
    mutable std::vector<PlacedGlyph> layout_glyphs_; ///< arena of the slots' glyphs
    mutable size_t text_used_ = 0, glyphs_used_ = 0;
    mutable std::vector<PlacedGlyph> layout_scratch_;     ///< a layout on its way into the arena
    mutable std::vector<std::string_view> lines_scratch_; ///< reused by layout_into
    struct Glyph {
        float advance = 0;
        glm::vec2 offset{0.0f}; ///< bitmap left, top below the baseline's top
        glm::vec2 size{0.0f};
        glm::vec4 uv{0.0f};
    };
    const Glyph& glyph(uint32_t codepoint, int px) const;
    float line_width(std::string_view line, int px) const;

    static constexpr int kAtlasSize = 1024;
    static constexpr int kFirstAtlasRows = 64;
    std::filesystem::path path_;
    struct Face;
    std::unique_ptr<Face> face_;
    /// Glyphs by pixel size and code point in one open-addressed table: a new glyph costs no
    /// allocation until the table grows (it doubles when three quarters full).
    static constexpr uint64_t kNoGlyph = ~uint64_t{0};
    struct GlyphEntry {
        uint64_t key = kNoGlyph;
        Glyph glyph;
    };
    mutable std::vector<GlyphEntry> glyph_table_ = std::vector<GlyphEntry>(1024);
    mutable size_t glyph_count_ = 0;
    /// The slot of `key` in `table`: the one holding it, or the empty one where it would go.
    static size_t glyph_slot(const std::vector<GlyphEntry>& table, uint64_t key);
    mutable int atlas_rows_ = kFirstAtlasRows;
    mutable std::vector<uint8_t> atlas_;
    mutable int shelf_x_ = 1, shelf_y_ = 1, shelf_h_ = 0;
    mutable uint64_t atlas_version_ = 1;
};

} // namespace hm
