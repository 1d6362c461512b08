/*
 * Measures a label, finds the size at which it fits its rectangle, and writes it into a draw list
 * as one item. Sizes are worked out in canvas units and scaled only in emit(). take_look_change()
 * compares the fields with a remembered copy, so a caller can tell whether the label differs since
 * the last call.
 */
#include "platform/ui/text.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/render/font.hpp"
#include "platform/render/ui_draw_list.hpp"

namespace hm {

namespace {
const Font& font_for(FontStyle style)
{
    // Italic alone selects the same font as Normal, and BoldAndItalic the same as Bold.
    return Font::for_text(style == FontStyle::Bold || style == FontStyle::BoldAndItalic,
                          style == FontStyle::Icon);
}
} // namespace

glm::vec2 Text::measure(float size) const
{
    return font_for(style).measure(text, size);
}

float Text::fitted_size(const glm::vec2& rect_size) const
{
    if (!best_fit || text.empty() || rect_size.x <= 0.0f || rect_size.y <= 0.0f) {
        return font_size;
    }
    const Font& font = font_for(style);
    // A min_size above font_size must not enlarge the text, so the smaller of the two is the
    // limit.
    const float floor = std::min(min_size, font_size);
    // Goes down one unit at a time, and the first size that fits is the largest of those tried.
    // From 14 with a minimum of 6 it tries 14 to 7, then returns 6 without measuring, so the text
    // may still run over.
    for (float s = font_size; s > floor; s -= 1.0f) {
        if (wrap) {
            // Kept between calls: sizing a label does not reach for the heap.
            thread_local std::vector<std::string_view> lines;
            font.wrap_into(text, s, rect_size.x, lines);
            // Both directions count: the stacked lines must fit the height, and each line the
            // width.
            bool fits = lines.size() * font.line_height(s) <= rect_size.y;
            for (const auto& line : lines) {
                fits = fits && font.measure(line, s).x <= rect_size.x;
            }
            if (fits) {
                return s;
            }
        } else {
            const glm::vec2 m = font.measure(text, s);
            if (m.x <= rect_size.x && m.y <= rect_size.y) {
                return s;
            }
        }
    }
    return floor;
}

void Text::emit(UiDrawList& list, const glm::vec4& rect, float alpha) const
{
    if (text.empty()) {
        return;
    }
    // A scale of zero or less counts as 1, which keeps the divisions below valid.
    const float k = scale > 0.0f ? scale : 1.0f;
    UiText& t = list.new_text(); // its string keeps the buffer of the item that was there
    t.text.assign(text);
    t.rect = rect;
    // Fitted in unscaled units, then scaled back: at scale 2 a 200 by 40 rectangle is fitted as
    // 100 by 20, and size 14 is drawn at 28.
    t.size = fitted_size({rect.z / k, rect.w / k}) * k;
    const Color c = drawn_color();
    t.color = c.with_alpha(c.a * alpha);
    t.align = static_cast<int>(alignment);
    t.wrap = wrap;
    t.clip = clip;
    t.bold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
    t.icon = style == FontStyle::Icon;
}

void Text::make_room()
{
    seen_.text.reserve(std::max(text.size(), UiDrawList::kTextRoom));
}

bool Text::take_look_change()
{
    // seen_once_ makes the first call report a change even if the label equals the defaults in
    // seen_. A field added to this test must also be stored below, or its change would be reported
    // on every call.
    const bool same = seen_once_ && seen_.base == base_look() && seen_.text == text &&
                      seen_.font_size == font_size && seen_.alignment == alignment &&
                      seen_.best_fit == best_fit && seen_.min_size == min_size &&
                      seen_.style == style && seen_.wrap == wrap;
    if (same) {
        return false;
    }
    seen_once_ = true;
    seen_.base = base_look();
    seen_.text.assign(text); // in place: a label that counts keeps its buffer
    seen_.font_size = font_size;
    seen_.alignment = alignment;
    seen_.best_fit = best_fit;
    seen_.min_size = min_size;
    seen_.style = style;
    seen_.wrap = wrap;
    return true;
}

} // namespace hm
