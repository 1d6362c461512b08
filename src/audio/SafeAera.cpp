/*
 * Fits this object's rectangle to the screen's safe area by turning pixel corners into fractional
 * anchors.
 */
#include "audio/SafeAera.hpp"

#include "platform/core/engine.hpp"
#include "platform/ui/rect_transform.hpp"

void SafeAera::_SafeAera()
{
    rectTransform = get<hm::RectTransform>();
    if (!rectTransform) {
        return;
    }
    const hm::Screen& screen = hm::screen();
    safeArea = screen.safe_area;
    minAnchor = {safeArea.x, safeArea.y};
    // z and w are extents: x = 50, z = 900 on a 1000-pixel width gives anchors 0.05 and 0.95.
    maxAnchor = {safeArea.x + safeArea.z, safeArea.y + safeArea.w};
    const auto width = static_cast<float>(screen.width);
    const auto height = static_cast<float>(screen.height);
    minAnchor.x /= width;
    minAnchor.y /= height;
    maxAnchor.x /= width;
    maxAnchor.y /= height;
    rectTransform->anchor_min = minAnchor;
    rectTransform->anchor_max = maxAnchor;
}
