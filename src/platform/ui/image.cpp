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
    list.quad(q);
}

} // namespace hm
