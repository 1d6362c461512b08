/*
 * Turns text into placed glyph rectangles and the one-channel atlas they sample. Text is split
 * into lines and wrapped, each code point is looked up or rasterized by FreeType, and finished
 * layouts can be kept in a cache. Measuring, wrapping and layout go through glyph(), so even const
 * calls can add to the atlas, raise its version and make cached layouts stale. Without a loaded
 * face, widths and heights are zero and layouts are empty. The rest finds font files and keeps the
 * shared fonts.
 */
#include "platform/render/font.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

#if !defined(__EMSCRIPTEN__)
#include <fontconfig/fontconfig.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/core/log.hpp"
#include "platform/render/ui_draw_list.hpp"

namespace hm {

// Owns the FreeType handles. The face goes before the library it came from, and either may be null
// when opening failed.
struct Font::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int current_px = 0;
    ~Face()
    {
        if (face) {
            FT_Done_Face(face);
        }
        if (library) {
            FT_Done_FreeType(library);
        }
    }
    // The size is state of the face, so glyph(), line_height() and ascent() call this before
    // reading from it; a width of 0 means the same as the height. The face must be open.
    void set_px(int px)
    {
        if (px != current_px) {
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
            current_px = px;
        }
    }
};

namespace {

// Decodes one UTF-8 code point at s[i] and moves i past it; bad bytes read as U+FFFD.
uint32_t next_codepoint(std::string_view s, size_t& i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
        ++i;
        return c;
    }
    // The lead byte's high bits give the number of bytes to follow. C3 A9 is 3 from the lead, then
    // 3 << 6 | 0x29 = 0xE9.
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        // Not a lead byte: step over this one alone, so the caller's loop still advances.
        ++i;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text takes all that is left as one U+FFFD.
    if (i + static_cast<size_t>(extra) >= s.size()) {
        i = s.size();
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            // Stops at the byte that broke the sequence, which is then read afresh: C3 41 gives
            // U+FFFD and "A".
            i += static_cast<size_t>(k);
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

// Glyphs are made at whole pixel sizes, so 13.6 and 14.2 share those of 14; 0 becomes 1 and 300
// becomes 256.
int pixel_size(float size)
{
    return std::clamp(static_cast<int>(std::lround(size)), 1, 256);
}

/// Calls f(line) for each line of the text, split at "\n" (a "\r" before it dropped).
template <class F> void for_each_line(std::string_view text, F&& f)
{
    size_t start = 0;
    // Runs one past the last character so that the last line is passed on too: "a\n" gives "a" and
    // an empty line, and an empty text gives one empty line.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            std::string_view line = text.substr(start, i - start);
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            f(line);
            start = i + 1;
        }
    }
}

} // namespace

#if defined(__EMSCRIPTEN__)
// A browser has no font configuration: the page's files carry the three faces the game uses,
// at fixed paths.
std::filesystem::path Font::find_file(const std::string& family, const std::string& style)
{
    if (family == "Material Icons") {
        return "/fonts/MaterialIcons-Regular.ttf";
    }
    if (family != "DejaVu Sans") {
        return {};
    }
    return style == "Bold" ? "/fonts/DejaVuSans-Bold.ttf" : "/fonts/DejaVuSans.ttf";
}
#else
std::filesystem::path Font::find_file(const std::string& family, const std::string& style)
{
    // The faces the game uses, where their Debian packages put them: found without reading the
    // font configuration, whose first use costs 5 to 7 ms of every start.
    struct Known {
        std::string_view family, style, file;
    };
    static constexpr Known kKnown[] = {
        {"DejaVu Sans", "Book", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        {"DejaVu Sans", "Bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
        {"Material Icons", "Regular",
         "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"},
    };
    // An empty style matches none of these and goes on to fontconfig. The error code keeps a
    // failed file check from throwing.
    for (const Known& k : kKnown) {
        std::error_code ec;
        if (k.family == family && k.style == style &&
            std::filesystem::is_regular_file(k.file, ec)) {
            return k.file;
        }
    }
    std::filesystem::path result;
    if (!FcInit()) {
        return result;
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!pattern) {
        return result;
    }
    if (!style.empty()) {
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &res);
    if (match) {
        FcChar8* file = nullptr;
        FcChar8* matched_family = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
            // fontconfig always answers with something; take it only if the family is right.
            if (FcPatternGetString(match, FC_FAMILY, 0, &matched_family) == FcResultMatch &&
                matched_family && family == reinterpret_cast<const char*>(matched_family)) {
                // `file` belongs to `match`, so it is copied before the pattern is destroyed.
                result = reinterpret_cast<const char*>(file);
            }
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}
#endif

// face_ is set only at the end, so a non-null face_ means the file was opened. On each early
// return the local Face frees what it had opened.
Font::Font(const std::filesystem::path& file, std::string_view looked_for)
    : path_(file), atlas_(static_cast<size_t>(kAtlasSize) * kFirstAtlasRows, 0)
{
    auto face = std::make_unique<Face>();
    if (FT_Init_FreeType(&face->library) != 0) {
        log_line("Font: FreeType did not start");
        return;
    }
    if (file.empty()) {
        // An empty path is a lookup that found nothing: name what it looked for, not a file.
        log_line(looked_for.empty() ? std::string("Font: no font file given; text will not show")
                                    : "Font: the family " + std::string(looked_for) +
                                          " was not found; text in it will not show");
        return;
    }
    if (FT_New_Face(face->library, file.c_str(), 0, &face->face) != 0) {
        log_line("Font: cannot open \"" + file.string() + "\"; text will not show");
        face->face = nullptr;
        return;
    }
    face_ = std::move(face);
}

Font::~Font() = default;

Font& Font::default_font()
{
    // HM_FONT wins when not empty. The fixed path stands in for a failed lookup, so a failure to
    // open is logged with a file name.
    static Font font([] {
        if (const char* env = std::getenv("HM_FONT"); env && *env) {
            return std::filesystem::path(env);
        }
        auto p = find_file("DejaVu Sans", "Book");
        return p.empty() ? std::filesystem::path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
                         : p;
    }());
    return font;
}

// Decided once, on the first call. HM_FONT replaces the bold face too, and a bold file that is
// missing or does not open gives the default font.
Font& Font::bold_font()
{
    static Font* font = [] {
        if (const char* env = std::getenv("HM_FONT"); env && *env) {
            return &default_font();
        }
        auto p = find_file("DejaVu Sans", "Bold");
        if (p.empty()) {
            return &default_font();
        }
        static Font bold(p);
        return bold.loaded() ? &bold : &default_font();
    }();
    return *font;
}

Font& Font::icon_font()
{
    static Font font(
        [] {
            if (const char* env = std::getenv("HM_ICON_FONT"); env && *env) {
                return std::filesystem::path(env);
            }
            auto p = find_file("Material Icons", "Regular");
            // fontconfig also lists the web formats; FreeType reads the TrueType file for sure.
            const std::filesystem::path ttf("/usr/share/fonts/truetype/"
                                            "material-design-icons-iconfont/"
                                            "MaterialIcons-Regular.ttf");
            // Takes the found file when it is a .ttf or when the fixed one doesn't exist. If the
            // lookup found nothing and the fixed one is missing too, `p` is empty and the log
            // names the family.
            return p.extension() == ".ttf" || !std::filesystem::exists(ttf) ? p : ttf;
        }(),
        "\"Material Icons\" (Regular)");
    return font;
}

bool Font::loaded() const
{
    return face_ != nullptr;
}

// Returns the glyph from the table, or rasterizes it, packs it in the atlas and stores it.
// Failures and blank glyphs are stored too, so they are not tried again at each use. The reference
// holds until a later call adds a glyph, as that may grow or clear the table.
const Font::Glyph& Font::glyph(uint32_t codepoint, int px) const
{
    // Size above, code point below: "A" at 16 px is 0x1000000041. Sizes stop at 256, so no key
    // equals kNoGlyph.
    const uint64_t key = (static_cast<uint64_t>(px) << 32) | codepoint;
    if (const GlyphEntry& found = glyph_table_[glyph_slot(glyph_table_, key)]; found.key == key) {
        return found.glyph;
    }
    Glyph g;
    if (face_) {
        face_->set_px(px);
        FT_Face f = face_->face;
        FT_UInt index = FT_Get_Char_Index(f, codepoint);
        // A code point the font lacks is drawn as U+FFFD, or as glyph 0 if that is missing too.
        if (index == 0 && codepoint != ' ') {
            index = FT_Get_Char_Index(f, 0xFFFD);
        }
        if (FT_Load_Glyph(f, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
            const FT_GlyphSlot slot = f->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            // FreeType gives advances in 64ths of a pixel, 576 being 9 pixels, and bitmap_top
            // counts upwards, so it is negated for y down.
            g.advance = static_cast<float>(slot->advance.x) / 64.0f;
            g.offset = {static_cast<float>(slot->bitmap_left),
                        static_cast<float>(-slot->bitmap_top)};
            g.size = {static_cast<float>(bm.width), static_cast<float>(bm.rows)};
            const int w = static_cast<int>(bm.width);
            const int h = static_cast<int>(bm.rows);
            // A bitmap too large for the atlas keeps its advance but a zero uv, by which
            // layout_into() leaves it out.
            if (w > 0 && h > 0 && w < kAtlasSize - 2 && h < kAtlasSize - 2) {
                // Glyphs stand side by side on shelves, one empty pixel apart so that filtering
                // doesn't pick up a neighbour. A glyph 10 wide at x 1015 would need 1026, so it
                // opens a new shelf below the tallest glyph of this one.
                if (shelf_x_ + w + 1 > kAtlasSize) {
                    shelf_x_ = 1;
                    shelf_y_ += shelf_h_ + 1;
                    shelf_h_ = 0;
                }
                if (shelf_y_ + h + 1 > kAtlasSize) {
                    // Full: start over. Text laid out earlier this frame may show wrong
                    // glyphs for one frame; the next frame lays it out again.
                    std::fill(glyph_table_.begin(), glyph_table_.end(), GlyphEntry{});
                    glyph_count_ = 0;
                    std::fill(atlas_.begin(), atlas_.end(), 0);
                    shelf_x_ = shelf_y_ = 1;
                    shelf_h_ = 0;
                }
                // The glyph and the empty row under it must be held: filtering reads that row.
                while (shelf_y_ + h + 1 > atlas_rows_) {
                    // Rows are appended at a fixed width, so what is packed stays in place. The
                    // check above caps the need at 1024 rows, which doubling from 64 reaches
                    // exactly.
                    atlas_rows_ *= 2;
                    atlas_.resize(static_cast<size_t>(kAtlasSize) * atlas_rows_, 0);
                }
                for (int y = 0; y < h; ++y) {
                    const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
                    std::copy(row, row + w,
                              atlas_.begin() +
                                  static_cast<ptrdiff_t>((shelf_y_ + y) * kAtlasSize + shelf_x_));
                }
                const float inv = 1.0f / static_cast<float>(kAtlasSize);
                g.uv = {static_cast<float>(shelf_x_) * inv, static_cast<float>(shelf_y_) * inv,
                        static_cast<float>(shelf_x_ + w) * inv,
                        static_cast<float>(shelf_y_ + h) * inv};
                shelf_x_ += w + 1;
                shelf_h_ = std::max(shelf_h_, h);
                // Makes every cached layout miss, since its uvs may be out of date.
                ++atlas_version_;
            }
        }
    }
    // Grows before inserting: in a table of 1024 the 769th glyph makes 3076 > 3072. Entries are
    // placed anew because the mask changes, and the slots left empty are what ends the probing in
    // glyph_slot().
    if ((glyph_count_ + 1) * 4 > glyph_table_.size() * 3) {
        std::vector<GlyphEntry> bigger(glyph_table_.size() * 2);
        for (const GlyphEntry& e : glyph_table_) {
            if (e.key != kNoGlyph) {
                bigger[glyph_slot(bigger, e.key)] = e;
            }
        }
        glyph_table_.swap(bigger);
    }
    // Looked up again: the table may have been cleared or grown since the first search.
    GlyphEntry& slot = glyph_table_[glyph_slot(glyph_table_, key)];
    slot = {key, g};
    ++glyph_count_;
    return slot.glyph;
}

size_t Font::glyph_slot(const std::vector<GlyphEntry>& table, uint64_t key)
{
    // Sizes and code points both vary in the low bits: mixed, so neighbours spread out.
    uint64_t h = key * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    const size_t mask = table.size() - 1; // a power of two
    for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
        if (table[i].key == key || table[i].key == kNoGlyph) {
            return i;
        }
    }
}

// Sums advances alone, without kerning, just as layout_into() steps, so measured and placed widths
// agree.
float Font::line_width(std::string_view line, int px) const
{
    float w = 0.0f;
    for (size_t i = 0; i < line.size();) {
        w += glyph(next_codepoint(line, i), px).advance;
    }
    return w;
}

float Font::line_height(float size) const
{
    if (!face_) {
        return 0.0f;
    }
    const int px = pixel_size(size);
    face_->set_px(px);
    return std::round(static_cast<float>(face_->face->size->metrics.height) / 64.0f);
}

float Font::ascent(float size) const
{
    if (!face_) {
        return 0.0f;
    }
    const int px = pixel_size(size);
    face_->set_px(px);
    return std::round(static_cast<float>(face_->face->size->metrics.ascender) / 64.0f);
}

glm::vec2 Font::measure(std::string_view text, float size) const
{
    if (!face_ || text.empty()) {
        return {0.0f, 0.0f};
    }
    const int px = pixel_size(size);
    float w = 0.0f;
    size_t lines = 0;
    for_each_line(text, [&](std::string_view line) {
        w = std::max(w, line_width(line, px));
        ++lines;
    });
    return {w, line_height(size) * static_cast<float>(lines)};
}

void Font::wrap_into(std::string_view text, float size, float max_width,
                     std::vector<std::string_view>& out) const
{
    out.clear();
    const int px = pixel_size(size);
    for_each_line(text, [&](std::string_view line) {
        if (max_width <= 0.0f || !face_ || line_width(line, px) <= max_width) {
            out.push_back(line);
            return;
        }
        // Greedy: take words while they fit; a word wider than the line goes on its own. The
        // words taken so far are one piece of the line, [start, end); a line starts at its
        // first word, so separators before it are dropped.
        size_t start = 0;
        size_t end = 0;
        size_t pos = 0;
        while (pos <= line.size()) {
            size_t space = line.find(' ', pos);
            if (space == std::string_view::npos) {
                space = line.size();
            }
            // Take "aa bb cc" with room for "aa bb" only: "aa" gives [0, 2), "aa bb" fits and end
            // becomes 5, the whole does not, so "aa bb" goes out and start moves to 6. The first
            // word of a line is taken without a test, which lets an overlong one through.
            if (end > start) {
                if (line_width(line.substr(start, space - start), px) > max_width) {
                    out.push_back(line.substr(start, end - start));
                    start = pos;
                }
                end = space;
            } else {
                start = pos;
                end = space;
            }
            pos = space + 1;
        }
        out.push_back(line.substr(start, end - start));
    });
}

std::vector<std::string> Font::wrap(std::string_view text, float size, float max_width) const
{
    std::vector<std::string_view> lines;
    wrap_into(text, size, max_width, lines);
    return {lines.begin(), lines.end()};
}

std::span<const PlacedGlyph> Font::layout_cached(const UiText& t) const
{
    // One slot per hash of the text: a text that comes again in the same place is a lookup, and
    // a new one takes over its slot, so a counter that ticks needs no allocation.
    CachedLayout& c = layouts_[std::hash<std::string_view>{}(t.text) % layouts_.size()];
    // The text is compared in full, since different texts can fall on one slot. `used` is tested
    // first because the arenas are empty until the first miss.
    if (c.used && std::string_view(layout_text_.data() + c.text_at, c.text_size) == t.text &&
        c.size == t.size && c.rect == t.rect && c.align == t.align && c.wrap == t.wrap &&
        c.atlas_version == atlas_version_) {
        return {layout_glyphs_.data() + c.glyphs_at, c.glyph_count};
    }
    if (layout_text_.empty()) {
        layout_text_.resize(kLayoutTextArena);
        layout_glyphs_.resize(kLayoutGlyphArena);
    }
    layout_into(t, layout_scratch_);
    const size_t chars = t.text.size();
    const size_t glyphs = layout_scratch_.size();
    if (chars > kLayoutTextArena || glyphs > kLayoutGlyphArena) {
        c.used = false; // bigger than the whole arena: laid out each time, from the scratch
        return layout_scratch_;
    }
    const bool text_fits = c.used && chars <= c.text_room;
    const bool glyphs_fit = c.used && glyphs <= c.glyph_room;
    // A new range is needed and its arena has no room: with 32760 of 32768 characters used, 20
    // more don't fit. All slots are forgotten together, as both arenas restart at 0.
    if ((!text_fits && text_used_ + chars > kLayoutTextArena) ||
        (!glyphs_fit && glyphs_used_ + glyphs > kLayoutGlyphArena)) {
        for (CachedLayout& slot : layouts_) {
            slot.used = false;
        }
        text_used_ = glyphs_used_ = 0;
    }
    // Tested afresh instead of using text_fits: the reset above may have cleared c.used, and the
    // old range then no longer belongs to this slot.
    if (!(c.used && chars <= c.text_room)) {
        c.text_at = static_cast<uint32_t>(text_used_);
        c.text_room = static_cast<uint32_t>(chars);
        text_used_ += chars;
    }
    if (!(c.used && glyphs <= c.glyph_room)) {
        c.glyphs_at = static_cast<uint32_t>(glyphs_used_);
        c.glyph_room = static_cast<uint32_t>(glyphs);
        glyphs_used_ += glyphs;
    }
    c.used = true;
    std::copy(t.text.begin(), t.text.end(), layout_text_.begin() + c.text_at);
    c.text_size = static_cast<uint32_t>(chars);
    std::copy(layout_scratch_.begin(), layout_scratch_.end(), layout_glyphs_.begin() + c.glyphs_at);
    c.glyph_count = static_cast<uint32_t>(glyphs);
    c.size = t.size;
    c.rect = t.rect;
    c.align = t.align;
    c.wrap = t.wrap;
    c.atlas_version = atlas_version_; // after layout: it may have added glyphs
    return {layout_glyphs_.data() + c.glyphs_at, c.glyph_count};
}

std::vector<PlacedGlyph> Font::layout(const UiText& t) const
{
    std::vector<PlacedGlyph> out;
    layout_into(t, out);
    return out;
}

void Font::layout_into(const UiText& t, std::vector<PlacedGlyph>& out) const
{
    out.clear();
    if (!face_ || t.text.empty()) {
        return;
    }
    const int px = pixel_size(t.size);
    std::vector<std::string_view>& lines = lines_scratch_;
    // The lines are views into t.text; rect.z is the width, and 0 turns wrapping off.
    wrap_into(t.text, t.size, t.wrap ? t.rect.z : 0.0f, lines);
    const float lh = line_height(t.size);
    const float asc = ascent(t.size);
    const float total = lh * static_cast<float>(lines.size());
    // align is row * 3 + column: 5 is row 1, column 2, middle right. In a rect 40 high, two lines
    // of 16 at row 1 start (40 - 32) / 2 = 4 below the top.
    const int row = std::clamp(t.align, 0, 8) / 3;
    const int col = std::clamp(t.align, 0, 8) % 3;
    float y = t.rect.y;
    if (row == 1) {
        y += (t.rect.w - total) * 0.5f;
    } else if (row == 2) {
        y += t.rect.w - total;
    }
    for (std::string_view line : lines) {
        const float w = line_width(line, px);
        float x = t.rect.x;
        if (col == 1) {
            x += (t.rect.z - w) * 0.5f;
        } else if (col == 2) {
            x += t.rect.z - w;
        }
        // Line starts and baselines go to whole pixels, the grid the glyph bitmaps were rasterized
        // on.
        x = std::round(x);
        const float baseline = std::round(y + asc);
        for (size_t i = 0; i < line.size();) {
            const Glyph& g = glyph(next_codepoint(line, i), px);
            if (g.size.x > 0.0f && g.uv.z > 0.0f) {
                out.push_back({{x + g.offset.x, baseline + g.offset.y, g.size.x, g.size.y}, g.uv});
            }
            x += g.advance;
        }
        y += lh;
    }
}

} // namespace hm
