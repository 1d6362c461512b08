/*
 * Turns an image's fields into quads for the draw list: an optional shadow, the picture itself,
 * then an optional focus ring on top. Change detection takes a snapshot of those fields and
 * compares it with the previous one, so the two halves must stay in step: a field that emit()
 * reads but look() leaves out could change without a redraw.
 */
#include "platform/ui/image.hpp"

#include "platform/render/texture.hpp"
#include "platform/render/ui_draw_list.hpp"

namespace hm {

void Image::emit(UiDrawList& list, const glm::vec4& rect, float alpha) const
{
    UiQuad q;
    q.rect = rect;
    const Color c = drawn_color();
    q.color = c.with_alpha(c.a * alpha);
    q.texture = sprite.get();
    q.clip = clip;
    if (preserve_aspect && sprite && sprite->width > 0 && sprite->height > 0 && rect.w > 0.0f) {
        // Fit the picture inside the rect, centred.
        const float aspect = static_cast<float>(sprite->width) / static_cast<float>(sprite->height);
        // Here rect.z is the width and rect.w the height. A square sprite in a 200x100 rect gives
        // 2 > 1, so the picture becomes 100 wide and starts 50 further right.
        if (rect.z / rect.w > aspect) {
            const float w = rect.w * aspect;
            q.rect = {rect.x + (rect.z - w) * 0.5f, rect.y, w, rect.w};
        } else {
            const float h = rect.z / aspect;
            q.rect = {rect.x, rect.y + (rect.w - h) * 0.5f, rect.z, h};
        }
    }
    if (type == ImageType::Filled) {
        switch (fill_method) {
        case FillMethod::Horizontal:
            q.fill_method = kUiFillHorizontal;
            break;
        case FillMethod::Vertical:
            q.fill_method = kUiFillVertical;
            break;
        case FillMethod::Radial360:
            q.fill_method = kUiFillRadial360;
            break;
        }
        q.fill_amount = fill_amount;
        q.fill_origin = fill_origin;
        q.fill_clockwise = fill_clockwise;
        if (q.fill_amount <= 0.0f) {
            return;
        }
    }
    if (q.fill_method == kUiFillNone) {
        // Corner, outline and shadow sizes are canvas units, while the rect is in window pixels; a
        // scale of zero or less counts as 1.
        const float k = scale > 0.0f ? scale : 1.0f;
        q.corner_radius = corner_radius * k;
        q.outline = outline * k;
        if (shadow > 0.0f && q.color.a > 0.0f) {
            // Below the image: the light comes from above, so the shadow falls downwards.
            UiQuad s;
            // With a shadow of 20 at scale 1, the shadow lies 7 pixels lower, with corners 10
            // rounder and a softness of 20.
            s.rect = {q.rect.x, q.rect.y + shadow * k * 0.35f, q.rect.z, q.rect.w};
            s.color = Color(0.0f, 0.0f, 0.0f, 0.45f * q.color.a);
            s.clip = clip;
            s.corner_radius = q.corner_radius + shadow * k * 0.5f;
            s.softness = shadow * k;
            list.quad(s);
        }
    }
    list.quad(q);
    if (focused && focus_ring > 0.0f && q.fill_method == kUiFillNone) {
        const float k = scale > 0.0f ? scale : 1.0f;
        const float gap = (focus_ring + 4.0f) * k;
        UiQuad ring;
        ring.rect = {q.rect.x - gap, q.rect.y - gap, q.rect.z + 2.0f * gap, q.rect.w + 2.0f * gap};
        ring.color = focus_color.with_alpha(focus_color.a * alpha);
        ring.clip = clip;
        // Growing the radius by the same gap keeps the ring's corners parallel to the image's.
        ring.corner_radius = q.corner_radius + gap;
        ring.outline = focus_ring * k;
        list.quad(ring);
    }
}

Image::Look Image::look() const
{
    Look l;
    l.base = base_look();
    l.sprite = sprite.get();
    // The size is kept beside the pointer so that a resize of the same texture object also counts
    // as a change.
    l.sprite_w = sprite ? sprite->width : 0;
    l.sprite_h = sprite ? sprite->height : 0;
    l.type = type;
    l.fill_method = fill_method;
    l.fill_origin = fill_origin;
    l.fill_clockwise = fill_clockwise;
    l.fill_amount = fill_amount;
    l.preserve_aspect = preserve_aspect;
    l.corner_radius = corner_radius;
    l.shadow = shadow;
    l.outline = outline;
    l.focus_ring = focus_ring;
    l.focus_color = focus_color;
    return l;
}

bool Image::take_look_change()
{
    const Look now = look();
    if (seen_once_ && now == seen_) {
        return false;
    }
    seen_once_ = true;
    seen_ = now;
    return true;
}

} // namespace hm
