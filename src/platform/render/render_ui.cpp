// The UI draw list turned into vertices (quads, radial fills, glyphs) and drawn in one pass.
#include "platform/render/internal/render_impl.hpp"

namespace hm {

using namespace render_detail;

namespace {

// A negative width marks an item with no clip, so two such clips match whatever their other
// numbers are; otherwise all four values must be equal.
bool same_clip(const glm::vec4& a, const glm::vec4& b)
{
    if (a.z < 0.0f && b.z < 0.0f) {
        return true;
    }
    return a == b;
}

// Takes `r` as x, y, width, height but `uv` as two opposite corners. It writes two triangles,
// a-b-d and a-d-e: a rect of {10, 20, 30, 40} gives corners (10,20), (40,20), (40,60) and (10,60).
// The members for rounded shapes are not given here and keep their defaults.
void push_quad(std::vector<UiVertex>& out, glm::vec4 r, glm::vec4 uv, glm::vec4 c, float kind)
{
    const UiVertex a{{r.x, r.y}, {uv.x, uv.y}, c, kind};
    const UiVertex b{{r.x + r.z, r.y}, {uv.z, uv.y}, c, kind};
    const UiVertex d{{r.x + r.z, r.y + r.w}, {uv.z, uv.w}, c, kind};
    const UiVertex e{{r.x, r.y + r.w}, {uv.x, uv.w}, c, kind};
    out.insert(out.end(), {a, b, d, a, d, e});
}

// A quad with rounded corners or a soft edge: every vertex knows where it lies from the shape's
// centre, so the fragment shader can measure the distance to the edge.
void push_rounded(std::vector<UiVertex>& out, const UiQuad& q, glm::vec4 c, float kind)
{
    const glm::vec4 r = q.rect;
    const float s = std::max(q.softness, 0.0f);
    // The half size stays that of the rect asked for, not of the grown quad. For a 100x40 rect
    // with softness 5 the quad reaches 55 and 25 from the centre while `half` remains 50 and 20,
    // which is how the shader can tell the margin from the shape.
    const glm::vec2 half{r.z * 0.5f, r.w * 0.5f};
    const glm::vec2 centre{r.x + half.x, r.y + half.y};
    const glm::vec3 round{std::max(q.corner_radius, 0.0f), s, std::max(q.outline, 0.0f)};
    // Grown by the softness, so the fade outside the edge has room.
    const glm::vec4 g{r.x - s, r.y - s, r.z + 2.0f * s, r.w + 2.0f * s};
    const glm::vec4 uv = q.uv;
    auto vertex = [&](float x, float y, float u, float v) {
        return UiVertex{{x, y}, {u, v}, c, kind, {x - centre.x, y - centre.y, half.x, half.y},
                        round};
    };
    const UiVertex a = vertex(g.x, g.y, uv.x, uv.y);
    const UiVertex b = vertex(g.x + g.z, g.y, uv.z, uv.y);
    const UiVertex d = vertex(g.x + g.z, g.y + g.w, uv.z, uv.w);
    const UiVertex e = vertex(g.x, g.y + g.w, uv.x, uv.w);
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
    // A direction almost parallel to a pair of sides never reaches them, and dividing by it would
    // blow up. As `d` has length one, at least one of the two tests passes and replaces the large
    // start value.
    if (std::abs(d.x) > 1e-6f) {
        t = std::min(t, hx / std::abs(d.x));
    }
    if (std::abs(d.y) > 1e-6f) {
        t = std::min(t, hy / std::abs(d.y));
    }
    return c + d * t;
}

// Builds a fan of triangles around the centre, from the start angle to the end of the sweep. The
// number of vertices changes with the amount as corners come into the sweep, and patch_ui then
// asks for a rebuild.
void push_radial(std::vector<UiVertex>& out, const UiQuad& q, glm::vec4 c, float kind)
{
    const glm::vec4 r = q.rect;
    const float amount = std::clamp(q.fill_amount, 0.0f, 1.0f);
    // An empty fill adds no vertices, and a rect without size would make uv_at divide by zero.
    if (amount <= 0.0f || r.z <= 0.0f || r.w <= 0.0f) {
        return;
    }
    // Origins: 0 bottom, 1 right, 2 top, 3 left; angles measured clockwise from up.
    constexpr float kPi = 3.14159265f;
    const float start = (std::array<float, 4>{
        kPi, kPi * 0.5f, 0.0f, kPi * 1.5f})[static_cast<size_t>(std::clamp(q.fill_origin, 0, 3))];
    // A counter-clockwise fill has a negative sweep. With amount 0.25, origin 2 and clockwise, the
    // fill runs from 0 to a quarter turn: the top right quarter.
    const float sweep = amount * 2.0f * kPi * (q.fill_clockwise ? 1.0f : -1.0f);
    std::vector<float> angles{start, start + sweep};
    // The angle from straight up to the top right corner; the other three corners follow by
    // symmetry. For a square it is an eighth of a turn.
    const float corner = std::atan2(r.z * 0.5f, r.w * 0.5f);
    const float corners[4] = {corner, kPi - corner, kPi + corner, 2.0f * kPi - corner};
    const float lo = std::min(start, start + sweep);
    const float hi = std::max(start, start + sweep);
    // The sweep can lie anywhere from -2 pi to 3.5 pi, so the corners are tried in neighbouring
    // turns too. Each corner inside the sweep becomes a fan point; without it a triangle would cut
    // straight across that corner.
    for (int turn = -1; turn <= 2; ++turn) {
        for (float k : corners) {
            const float a = k + static_cast<float>(turn) * 2.0f * kPi;
            if (a > lo && a < hi) {
                angles.push_back(a);
            }
        }
    }
    // Sorting puts neighbours on the rim next to each other, whichever way the fill runs. A
    // quarter from the top of a square gives three angles and so two triangles.
    std::sort(angles.begin(), angles.end());
    const glm::vec2 centre{r.x + r.z * 0.5f, r.y + r.w * 0.5f};
    // The uv follows from the place within the whole rect, so the image stays still while the fill
    // uncovers it.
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

namespace {

/// Where an item's vertices go: its texture, font and clip, and whether it draws at all.
struct UiItemKey {
    const Texture* texture = nullptr;
    const Font* font = nullptr;
    glm::vec4 clip{0.0f, 0.0f, -1.0f, -1.0f};
    bool drawn = false;
    unsigned features = 0; ///< what its program must do (UiFeature bits)
};

UiItemKey key_of(const UiDrawList::Item& item)
{
    UiItemKey k;
    if (const auto* q = std::get_if<UiQuad>(&item)) {
        // The fill amount is not looked at: a radial fill of 0 counts as drawn yet yields no
        // vertices, which build_ui allows for.
        k.drawn = q->color.a > 0.0f && q->rect.z > 0.0f && q->rect.w > 0.0f;
        k.texture = q->texture;
        k.clip = q->clip;
        if (q->texture) {
            k.features |= kUiImage;
        }
        // As push_item decides: only unfilled quads are drawn rounded.
        const bool filled = q->fill_method == kUiFillHorizontal ||
                            q->fill_method == kUiFillVertical || q->fill_method == kUiFillRadial360;
        if (!filled && (q->corner_radius > 0.0f || q->softness > 0.0f || q->outline > 0.0f)) {
            k.features |= kUiRounded;
        }
    } else if (const auto* t = std::get_if<UiText>(&item)) {
        k.drawn = !t->text.empty() && t->color.a > 0.0f;
        if (k.drawn) {
            // The font is looked up for drawn text alone, so empty or fully transparent text has a
            // null font in its key.
            k.font = &Font::for_text(t->bold, t->icon);
            k.features |= kUiGlyph;
        }
        k.clip = t->clip;
    }
    return k;
}

// Equal keys mean the item would go to the same segment with the same program needs, the condition
// for patching it in place.
bool same_key(const UiItemKey& a, const UiItemKey& b)
{
    return a.drawn == b.drawn && a.texture == b.texture && a.font == b.font &&
           a.features == b.features && same_clip(a.clip, b.clip);
}

/// The item's vertices, added to out (a drawn item only).
void push_item(std::vector<render_detail::UiVertex>& out, const UiDrawList::Item& item)
{
    if (const auto* q = std::get_if<UiQuad>(&item)) {
        // The kind tells the shader how to colour a vertex: 0 for plain colour, 1 for an image, 2
        // for a glyph.
        const float kind = q->texture ? 1.0f : 0.0f;
        const glm::vec4 c = q->color.vec4();
        const float amount = std::clamp(q->fill_amount, 0.0f, 1.0f);
        glm::vec4 r = q->rect;
        glm::vec4 uv = q->uv;
        switch (q->fill_method) {
        case kUiFillHorizontal:
            if (q->fill_origin == 1) {
                // Filling from the right moves the left edge and its uv together. A rect at x 0,
                // 100 wide, with amount 0.25 starts at 75 and a quarter of the image is left. The
                // width is scaled last because the shift needs the full one.
                r.x += r.z * (1.0f - amount);
                uv.x += (uv.z - uv.x) * (1.0f - amount);
            } else {
                uv.z = uv.x + (uv.z - uv.x) * amount;
            }
            r.z *= amount;
            push_quad(out, r, uv, c, kind);
            break;
        case kUiFillVertical:
            if (q->fill_origin == 1) { // from the top
                uv.w = uv.y + (uv.w - uv.y) * amount;
            } else {
                // Filling from the bottom lowers the top edge, and uv.y moves by the same share so
                // the image is cut rather than squeezed.
                r.y += r.w * (1.0f - amount);
                uv.y += (uv.w - uv.y) * (1.0f - amount);
            }
            r.w *= amount;
            push_quad(out, r, uv, c, kind);
            break;
        case kUiFillRadial360:
            push_radial(out, *q, c, kind);
            break;
        default:
            if (q->corner_radius > 0.0f || q->softness > 0.0f || q->outline > 0.0f) {
                push_rounded(out, *q, c, kind);
            } else {
                push_quad(out, r, uv, c, kind);
            }
            break;
        }
    } else if (const auto* t = std::get_if<UiText>(&item)) {
        const Font& font = Font::for_text(t->bold, t->icon);
        const glm::vec4 c = t->color.vec4();
        for (const PlacedGlyph& g : font.layout_cached(*t)) {
            push_quad(out, g.rect, g.uv, c, 2.0f);
        }
    }
}

// One number for the four fonts, meant only to be compared with an earlier stamp: a difference
// says some atlas changed and stored glyph uvs can no longer be relied on.
uint64_t atlas_stamp()
{
    uint64_t sum = 0;
    for (bool bold : {false, true}) {
        for (bool icon : {false, true}) {
            sum += Font::for_text(bold, icon).atlas_version();
        }
    }
    return sum;
}

} // namespace

// Returns false to ask for a full rebuild. That may happen after some items were already
// rewritten, which does no harm because build_ui then clears the vertices and replaces `ui_built`.
bool RenderSystem::Impl::patch_ui()
{
    // Only items whose place in the vertex list stays (same length, same texture, font and
    // clip, so the same draw calls) are rewritten; anything else is a rebuild.
    const auto now = ui.items();
    const auto built = ui_built.items();
    if (!ui_geometry_valid || now.size() != built.size() || atlas_stamp() != ui_built_atlases) {
        return false;
    }
    int changed = 0;
    for (size_t i = 0; i < now.size(); ++i) {
        if (now[i] == built[i]) {
            continue;
        }
        if (!same_key(key_of(now[i]), key_of(built[i]))) {
            return false;
        }
        ui_scratch.clear();
        // An item that isn't drawn leaves the scratch list empty, matching the count of 0 build_ui
        // stored for it.
        if (key_of(now[i]).drawn) {
            push_item(ui_scratch, now[i]);
        }
        // A different length would shift the vertices of every later item and the ranges of the
        // segments.
        if (ui_scratch.size() != ui_item_count[i]) {
            return false;
        }
        std::copy(ui_scratch.begin(), ui_scratch.end(),
                  ui_vertices.begin() + static_cast<std::ptrdiff_t>(ui_item_first[i]));
        // Keeps the copy in step with the vertices, so the next comparison is against what they
        // now show.
        ui_built.set(i, now[i]);
        ++changed;
    }
    if (atlas_stamp() != ui_built_atlases) {
        return false; // a changed text added glyphs: what was placed before may have moved
    }
    if (changed > 0) {
        ui_uploaded = false;
        building.ui_updates += changed;
    }
    return true;
}

// Patches the last geometry if it can; otherwise lays out every item again in list order and
// groups neighbours into segments, one draw call each.
void RenderSystem::Impl::build_ui()
{
    if (patch_ui()) {
        building.ui_items = static_cast<int>(ui.size());
        building.draw_calls += static_cast<int>(ui_segments.size());
        return;
    }
    ui_built = ui;
    ui_geometry_valid = true;
    ui_uploaded = false;
    ++building.ui_rebuilds;
    ui_vertices.clear();
    ui_segments.clear();
    ui_item_first.assign(ui.size(), 0);
    ui_item_count.assign(ui.size(), 0);
    // Only the last segment may be joined, since going back to an earlier one would change what is
    // painted over what. An image and a font use different texture units, so a missing one fits
    // with any: image A, text and a plain quad share a segment, while image B after them starts
    // another.
    auto segment_for = [&](const UiItemKey& k) -> UiSegment& {
        if (!ui_segments.empty()) {
            UiSegment& s = ui_segments.back();
            const bool tex_ok = !k.texture || !s.texture || s.texture == k.texture;
            const bool font_ok = !k.font || !s.font || s.font == k.font;
            if (tex_ok && font_ok && same_clip(s.clip, k.clip)) {
                if (k.texture) {
                    s.texture = k.texture;
                }
                if (k.font) {
                    s.font = k.font;
                }
                return s;
            }
        }
        ui_segments.push_back({k.texture, k.font, k.clip, ui_vertices.size(), 0});
        return ui_segments.back();
    };
    const auto items = ui.items();
    for (size_t i = 0; i < items.size(); ++i) {
        const UiItemKey k = key_of(items[i]);
        ui_item_first[i] = ui_vertices.size();
        if (!k.drawn) {
            continue;
        }
        UiSegment& seg = segment_for(k);
        // One program draws the whole segment, so it must cover the needs of every item in it.
        seg.features |= k.features;
        push_item(ui_vertices, items[i]);
        ui_item_count[i] = ui_vertices.size() - ui_item_first[i];
        seg.count += ui_item_count[i];
    }
    // Segments can end up empty, for example from a radial fill of 0; they are dropped before the
    // draw calls are counted.
    ui_segments.erase(std::remove_if(ui_segments.begin(), ui_segments.end(),
                                     [](const UiSegment& s) { return s.count == 0; }),
                      ui_segments.end());
    building.ui_items = static_cast<int>(ui.size());
    building.draw_calls += static_cast<int>(ui_segments.size());
    ui_built_atlases = atlas_stamp(); // after the glyphs this list added
}

void RenderSystem::Impl::draw_ui()
{
    if (!drawing() || ui_segments.empty()) {
        return;
    }
    ForeignAllocations foreign;
    glViewport(0, 0, drawable_w, drawable_h);
    // With no depth test, the order of the list alone decides what lies on top.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    set_blend(true);
    const glm::vec2 screen{static_cast<float>(std::max(drawable_w, 1)),
                           static_cast<float>(std::max(drawable_h, 1))};
    bind_vao(ui_vao);
    // The buffer is sent again only after a rebuild, a patch or a new context; a still UI reuses
    // what the GPU holds.
    if (!ui_uploaded) {
        glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(ui_vertices.size() * sizeof(UiVertex)),
                     ui_vertices.data(), GL_DYNAMIC_DRAW);
        ui_uploaded = true;
    }
    // No clipped segment can equal this start value, as its width is at least 0, so the first one
    // sets its rect.
    glm::vec4 scissor{-1.0f};
    for (const UiSegment& s : ui_segments) {
        UiProgram& p = ui_program_for(s.features);
        use_program(p.id);
        // Uniforms belong to a program, so each program remembers the values it was last given.
        if (p.screen_set != screen) {
            glUniform2f(p.screen, screen.x, screen.y);
            p.screen_set = screen;
        }
        if (s.texture) {
            bind_texture(0, texture_id(s.texture));
        }
        if (s.font) {
            bind_texture(1, font_texture(*s.font));
            // Stretches v from the full atlas height to the rows uploaded by font_texture: with
            // size 1024 and 256 rows the scale is 4.
            const float v_scale =
                static_cast<float>(s.font->atlas_size()) / static_cast<float>(s.font->atlas_rows());
            if (p.font_v_scale_set != v_scale) {
                glUniform1f(p.font_v_scale, v_scale);
                p.font_v_scale_set = v_scale;
            }
        }
        set_scissor(s.clip.z >= 0.0f);
        if (s.clip.z >= 0.0f && s.clip != scissor) {
            const int x = static_cast<int>(std::floor(s.clip.x));
            const int y = static_cast<int>(std::floor(s.clip.y));
            const int w = static_cast<int>(std::ceil(s.clip.z));
            const int h = static_cast<int>(std::ceil(s.clip.w));
            // GL counts scissor rows from the bottom while clips count from the top. In a drawable
            // 720 high, a clip at y 100 with height 50 starts at row 570.
            glScissor(x, drawable_h - (y + h), std::max(w, 0), std::max(h, 0));
            scissor = s.clip;
        }
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(s.first), static_cast<GLsizei>(s.count));
    }
    // The scissor would also cut later clears and draws, so it is switched off here.
    set_scissor(false);
    set_blend(false);
}

} // namespace hm
