/*
 * Runs late in the frame: it picks the active tractor, gathers the shown HUD panels as
 * window-pixel boxes, and searches a fixed grid of offsets for one where the projected mesh
 * touches none of them. The offset in use glides towards that choice, the object is placed, and
 * panels still over it are faded. The search projects imagined places, while the fading projects
 * the real one, so placing has to come first. The panel list is rebuilt each frame and shared by
 * the search, the fading and the restoring; tractor heights are measured once and kept.
 */
#include "hud/hover_above.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "hud/tractor_list.hpp"
#include "platform/core/engine.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/mesh.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/ui/canvas_group.hpp"
#include "platform/ui/ui_system.hpp"

namespace hud {

namespace {

/// The camera's right, level with the ground: "aside" moves across the view, never up.
glm::vec3 level_right(const hm::Camera& cam)
{
    glm::vec3 r = cam.go().rotation() * glm::vec3(1.0f, 0.0f, 0.0f);
    // Dropping y shortens the vector when the camera is rolled, hence the division by its length.
    // With the camera on its side almost nothing is left, and world x stands in.
    r.y = 0.0f;
    const float n = glm::length(r);
    return n > 1e-4f ? r / n : glm::vec3(1.0f, 0.0f, 0.0f);
}

/// The window-pixel box of a mesh's bounds placed at `at` with `rot` and `scale`; nullopt when
/// a corner is behind the camera.
std::optional<glm::vec4> project(const glm::mat4& view_proj, glm::vec2 window, const hm::Bounds& b,
                                 const glm::vec3& at, const glm::quat& rot, const glm::vec3& scale)
{
    // Starts inside out, so the first corner sets both ends.
    glm::vec2 lo{1e9f}, hi{-1e9f};
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: i = 5 (binary 101) takes max x, min y and max z.
        const glm::vec3 corner{i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y,
                               i & 4 ? b.max.z : b.min.z};
        const glm::vec4 clip = view_proj * glm::vec4(at + rot * (scale * corner), 1.0f);
        // Dividing by a w near zero or below would throw the corner far off or mirror it, so one
        // such corner rejects the whole box.
        if (clip.w <= 1e-3f) {
            return std::nullopt;
        }
        // Clip y points up and window y down, hence the opposite signs: in a 1280 by 720 window
        // the centre lands on (640, 360) and clip y = 1 on row 0.
        const glm::vec2 s{(clip.x / clip.w * 0.5f + 0.5f) * window.x,
                          (0.5f - clip.y / clip.w * 0.5f) * window.y};
        lo = glm::min(lo, s);
        hi = glm::max(hi, s);
    }
    return glm::vec4(lo, hi - lo);
}

// Overlap of two x, y, w, h boxes. (0, 0, 100, 50) and (80, 30, 60, 60) share 20 by 20, so 400.
// Both sides are tested because boxes apart on both axes would give two negatives and a positive
// product.
float shared_area(const glm::vec4& a, const glm::vec4& b)
{
    const float w = std::min(a.x + a.z, b.x + b.z) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.w, b.y + b.w) - std::max(a.y, b.y);
    return w > 0.0f && h > 0.0f ? w * h : 0.0f;
}

} // namespace

std::optional<glm::vec4> HoverAbove::screen_box() const
{
    const hm::Camera* cam = hm::Camera::main();
    const auto* renderer = go().get<hm::MeshRenderer>();
    if (!cam || !renderer || !renderer->mesh) {
        return std::nullopt;
    }
    const hm::Screen& screen = hm::Engine::current().screen();
    return project(cam->projection_matrix() * cam->view_matrix(),
                   {static_cast<float>(screen.width), static_cast<float>(screen.height)},
                   renderer->mesh->bounds, go().position(), go().rotation(), go().local_scale());
}

void HoverAbove::on_start()
{
    // Taken before place() first writes the scale. Shrinking is always computed from this value,
    // so it does not build up from frame to frame.
    scale_ = go().local_scale();
    // Everything a frame needs is made here, so following the tractor, or a marker going
    // from target to target, takes nothing from the heap in play.
    tops_.reserve(tractors.size() + targets_to_come);
    if (hud) {
        panels_.reserve(hud->children().size());
        for (hm::GameObject* p : hud->children()) {
            if (!p->get<hm::CanvasGroup>()) {
                p->add<hm::CanvasGroup>();
            }
        }
    }
}

// Searches the kept heights by address and measures on a miss. The height is that of the pose at
// the first call and does not follow later changes; a tractor without meshes gives 0.
float HoverAbove::top_of(const hm::GameObject& tractor)
{
    for (const auto& [t, top] : tops_) {
        if (t == &tractor) {
            return top;
        }
    }
    float top = 0.0f;
    tractor.for_each_in_children<hm::MeshRenderer>([&](const hm::MeshRenderer& r) {
        if (r.mesh) {
            top = std::max(top, r.world_bounds().max.y - tractor.position().y);
        }
    });
    tops_.emplace_back(&tractor, top);
    return top;
}

// Tries up to 3 x 3 x 7 = 63 offsets, varying the aside fastest, then the sink, then the scale.
// The first uncovered one wins; failing that, the least covered, with ties going to the earlier.
// If all are partly behind the camera, the default offset comes back.
HoverAbove::Offset HoverAbove::wanted(const glm::vec3& over, float max_sink) const
{
    const hm::Camera* cam = hm::Camera::main();
    const auto* renderer = go().get<hm::MeshRenderer>();
    if (!cam || !renderer || !renderer->mesh || panels_.empty()) {
        return {};
    }
    const hm::Screen& screen = hm::Engine::current().screen();
    const glm::vec2 window{static_cast<float>(screen.width), static_cast<float>(screen.height)};
    const glm::vec4 whole{0.0f, 0.0f, window};
    const glm::mat4 view_proj = cam->projection_matrix() * cam->view_matrix();
    const glm::vec3 right = level_right(*cam);
    const glm::quat rot = go().rotation();
    // From the least change to the most: moving aside reads better than sinking, and both
    // better than a smaller arrow.
    const std::array<float, 3> scales = {1.0f, (1.0f + min_scale) * 0.5f, min_scale};
    const std::array<float, 3> sinks = {0.0f, 0.5f, 1.0f};
    const std::array<float, 7> asides = {0.0f, -0.33f, 0.33f, -0.67f, 0.67f, -1.0f, 1.0f};
    Offset best;
    float least = INFINITY;
    for (float s : scales) {
        for (float k : sinks) {
            for (float a : asides) {
                const Offset o{k * max_sink, a * max_aside, s};
                const glm::vec3 at = over - glm::vec3(0.0f, o.sink, 0.0f) + right * o.aside;
                const auto box =
                    project(view_proj, window, renderer->mesh->bounds, at, rot, scale_ * o.scale);
                if (!box) {
                    continue;
                }
                // Covered: under a panel or off the window.
                float covered = box->z * box->w - shared_area(*box, whole);
                for (const Panel& p : panels_) {
                    covered += shared_area(*box, p.rect);
                }
                if (covered <= 0.0f) {
                    return o;
                }
                if (covered < least) {
                    least = covered;
                    best = o;
                }
            }
        }
    }
    return best;
}

void HoverAbove::place(const glm::vec3& over, const Offset& o)
{
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    if (const hm::Camera* cam = hm::Camera::main()) {
        right = level_right(*cam);
    }
    go().set_position(over - glm::vec3(0.0f, o.sink, 0.0f) + right * o.aside);
    go().set_local_scale(scale_ * o.scale);
}

void HoverAbove::on_late_update()
{
    hm::GameObject* t = active_of(tractors);
    if (!t) {
        return;
    }
    const glm::vec3 over = t->position() + glm::vec3(0.0f, height, 0.0f);
    if (!hud) {
        go().set_position(over);
        return;
    }
    panels_.clear();
    if (hm::UiSystem* ui = hm::UiSystem::current()) {
        for (hm::GameObject* p : hud->children()) {
            if (!p->active_in_hierarchy()) {
                continue;
            }
            // The margin goes on both sides: with 16, a panel 100 pixels wide counts as 132.
            if (const auto r = ui->last_rect_of(*p)) {
                panels_.push_back(
                    {p,
                     {r->x - margin, r->y - margin, r->z + 2.0f * margin, r->w + 2.0f * margin}});
            }
        }
    }
    // Its own half thickness as well, so even its underside stays over the cab.
    const auto* renderer = go().get<hm::MeshRenderer>();
    const float half =
        renderer && renderer->mesh ? renderer->mesh->bounds.extents().y * scale_.y : 0.0f;
    // For example, height 5, a top at 3, clearance 0.35 and half 0.4 leave 1.25 to sink. A tall
    // tractor could make this negative, which would lift the object, so it stops at 0.
    const float max_sink = std::max(0.0f, height - top_of(*t) - clearance - half);
    const Offset want = wanted(over, max_sink);
    // A quick glide, so a change of place reads as a move and not a jump.
    const float k = std::min(1.0f, hm::time().unscaled_delta_time() * 12.0f);
    now_.sink += (want.sink - now_.sink) * k;
    now_.aside += (want.aside - now_.aside) * k;
    now_.scale += (want.scale - now_.scale) * k;
    place(over, now_);
    see_through_covering();
}

void HoverAbove::restore_panels()
{
    // Works on the list from the last late update, so it must run before that list is rebuilt
    // without the faded panels.
    for (const Panel& p : panels_) {
        if (auto* group = p.obj->get<hm::CanvasGroup>(); group && group->alpha != 1.0f) {
            group->alpha = 1.0f;
        }
    }
}

void HoverAbove::see_through_covering()
{
    // Without a box nothing counts as covered, so the listed panels return to full alpha.
    const auto box = screen_box();
    for (const Panel& p : panels_) {
        const bool covers = box && shared_area(*box, p.rect) > 0.0f;
        auto* group = p.obj->get<hm::CanvasGroup>();
        // Covers panels that joined the HUD after on_start gave its children their groups.
        if (covers && !group) {
            group = &p.obj->add<hm::CanvasGroup>();
        }
        const float alpha = covers ? see_through : 1.0f;
        if (group && group->alpha != alpha) {
            group->alpha = alpha;
        }
    }
}

} // namespace hud
