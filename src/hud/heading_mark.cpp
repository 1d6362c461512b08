#include "hud/heading_mark.hpp"

#include <array>
#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/game_object.hpp"
#include "platform/render/texture.hpp"
#include "platform/ui/image.hpp"

namespace hud {

namespace {

int step_of(float degrees)
{
    const float step = 360.0f / static_cast<float>(kHeadingSteps);
    const int s = static_cast<int>(std::lround(degrees / step)) % kHeadingSteps;
    return s < 0 ? s + kHeadingSteps : s;
}

/// An arrowhead with a notched tail, white on clear, pointing `degrees` clockwise from up.
std::shared_ptr<hm::Texture> paint_arrow(float degrees)
{
    constexpr int kSize = 32;
    const float a = glm::radians(degrees);
    const float c = std::cos(a), s = std::sin(a);
    return hm::Texture::make(kSize, kSize, [c, s](int x, int y) {
        // Into the arrow's own frame: u across, v along it (v grows toward the tip).
        const float px = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
        const float py = 1.0f - (static_cast<float>(y) + 0.5f) / kSize * 2.0f; // rows from the top
        const float u = px * c - py * s;
        const float v = px * s + py * c;
        // Tip at v 0.9, base corners at v -0.7, u +-0.7, the notch back to v -0.3 at u 0.
        const float half = 0.7f * (0.9f - v) / 1.6f;
        const float notch = -0.3f - 0.4f * std::fabs(u) / 0.7f;
        const bool inside = v <= 0.9f && v >= notch && std::fabs(u) <= half;
        return inside ? hm::Color::white() : hm::Color(1.0f, 1.0f, 1.0f, 0.0f);
    });
}

} // namespace

float heading_of(const hm::GameObject& obj)
{
    const glm::vec3 f = obj.rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
    const float d = glm::degrees(std::atan2(f.x, f.z));
    return d < 0.0f ? d + 360.0f : d;
}

std::shared_ptr<hm::Texture> heading_picture(float degrees)
{
    static std::array<std::shared_ptr<hm::Texture>, kHeadingSteps> pictures;
    const int s = step_of(degrees);
    auto& p = pictures[static_cast<size_t>(s)];
    if (!p) {
        const int degrees = s * 360 / kHeadingSteps;
        p = paint_arrow(static_cast<float>(degrees));
        p->name = "heading-" + std::to_string(degrees); // scenarios and --list-ui name pictures
    }
    return p;
}

void HeadingMark::on_late_update()
{
    if (!image) {
        return;
    }
    for (const hm::GameObject* tractor : tractors) {
        if (!tractor || !tractor->active_in_hierarchy()) {
            continue;
        }
        const float heading = heading_of(*tractor);
        const int s = step_of(heading);
        if (s != shown_) {
            shown_ = s;
            image->sprite = heading_picture(heading);
        }
        return;
    }
}

} // namespace hud
