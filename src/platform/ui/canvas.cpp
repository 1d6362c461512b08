#include "platform/ui/canvas.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/ui/ui_layout.hpp"

namespace hm {

namespace {
std::vector<Handle<Canvas>>& registry()
{
    static std::vector<Handle<Canvas>> canvases;
    return canvases;
}
uint64_t next_order = 0;
} // namespace

Canvas::Canvas() : order_(++next_order)
{
    auto& r = registry();
    std::erase_if(r, [](const Handle<Canvas>& h) { return !h; });
    r.emplace_back(this);
}

Canvas::~Canvas()
{
    std::erase_if(registry(), [this](const Handle<Canvas>& h) { return !h || h.get() == this; });
}

const std::vector<Handle<Canvas>>& Canvas::all()
{
    return registry();
}

float Canvas::scale_factor(const glm::vec2& window) const
{
    if (scale_mode == ScaleMode::ConstantPixelSize || reference_resolution.x <= 0.0f ||
        reference_resolution.y <= 0.0f || window.x <= 0.0f || window.y <= 0.0f) {
        return scale_factor_constant > 0.0f ? scale_factor_constant : 1.0f;
    }
    if (scale_mode == ScaleMode::Expand) {
        // The reference is turned to the window's orientation: a phone held upright gets the
        // reference's short side across, so its text and buttons keep the size they have on
        // the same phone held sideways, instead of shrinking to fit the long side across.
        glm::vec2 ref = reference_resolution;
        if ((window.y > window.x) != (ref.y > ref.x)) {
            ref = {ref.y, ref.x};
        }
        return std::min(window.x / ref.x, window.y / ref.y);
    }
    // Blending in log space keeps a 2x wider and 2x lower window at scale 1 with match 0.5.
    const float m = std::clamp(match, 0.0f, 1.0f);
    const float lw = std::log2(window.x / reference_resolution.x);
    const float lh = std::log2(window.y / reference_resolution.y);
    return std::exp2(lw + (lh - lw) * m);
}

glm::vec2 Canvas::size(const glm::vec2& window) const
{
    return window / scale_factor(window);
}

static glm::vec2 window_size()
{
    const Screen& s = engine().screen();
    return {static_cast<float>(s.width), static_cast<float>(s.height)};
}

float Canvas::scale_factor() const
{
    return scale_factor(window_size());
}
glm::vec2 Canvas::size() const
{
    return size(window_size());
}

bool Canvas::is_root() const
{
    return ui_layout::root_canvas(go()) == this;
}

} // namespace hm
