#include "hud/minimap.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "art/palette.hpp"
#include "hud/tractor_list.hpp"
#include "missions/BtnsController.hpp"
#include "missions/DirectionArrow.hpp"
#include "missions/TransportManager.hpp"
#include "platform/core/checked_cast.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/chase_camera.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/vehicle.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/render/texture.hpp"
#include "platform/render/ui_draw_list.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui_system.hpp"

namespace hud {

glm::vec2 Minimap::to_map(const glm::vec3& world) const
{
    // North (+z) up, east (+x) right; the map's origin is its bottom-left corner.
    const glm::vec2 rel = (glm::vec2(world.x, world.z) - world_center) / world_size + 0.5f;
    return rel * map_size;
}

namespace {

uint8_t to_byte(float v)
{
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

} // namespace

void MapMarks::resize(size_t n, const Mark& fill)
{
    marks_.assign(n, fill);
    dirty_all_ = true;
    filed_ = false;
}

void MapMarks::set(size_t i, const Mark& mark)
{
    if (i >= marks_.size() || marks_[i] == mark) {
        return;
    }
    dirty(marks_[i]); // where it was is painted again without it
    marks_[i] = mark;
    dirty(mark);
    if (filed_ && i < home_.size()) {
        // Still inside the cells it was filed under (a worked patch's smaller square), or the
        // marks are filed again before the next repaint.
        const hm::Texture::Region now = cells_of(mark);
        const hm::Texture::Region& home = home_[i];
        filed_ = now.x0 >= home.x0 && now.y0 >= home.y0 && now.x1 <= home.x1 && now.y1 <= home.y1;
    }
}

glm::vec4 MapMarks::pixel_rect(const Mark& m) const
{
    const float k = painted_scale_;
    const float h = static_cast<float>(picture_->height);
    return {m.at.x * k, h - (m.at.y + m.size) * k, (m.at.x + m.size) * k, h - m.at.y * k};
}

void MapMarks::dirty(const Mark& m)
{
    if (!picture_ || dirty_all_ || !m.shown) {
        return;
    }
    const glm::vec4 p = pixel_rect(m);
    const hm::Texture::Region r{std::max(0, hm::floor_to_int(p.x)),
                                std::max(0, hm::floor_to_int(p.y)),
                                std::min(picture_->width, static_cast<int>(std::ceil(p.z))),
                                std::min(picture_->height, static_cast<int>(std::ceil(p.w)))};
    if (r.x1 <= r.x0 || r.y1 <= r.y0) {
        return;
    }
    if (dirty_.size() < kMostRegions) {
        dirty_.push_back(r);
        return;
    }
    // Many marks changed at once (a bale load moves them all): one region holds them.
    hm::Texture::Region& u = dirty_.back();
    u = {std::min(u.x0, r.x0), std::min(u.y0, r.y0), std::max(u.x1, r.x1), std::max(u.y1, r.y1)};
}

void MapMarks::paint_all()
{
    const float k = scale > 0.0f ? scale : 1.0f;
    const int w = std::max(1, static_cast<int>(std::ceil(extent.x * k)));
    const int h = std::max(1, static_cast<int>(std::ceil(extent.y * k)));
    if (!picture_ || picture_->width != w || picture_->height != h) {
        picture_ = std::make_shared<hm::Texture>(w, h);
        picture_->repeat = false;
        picture_->smooth = false; // one texel a window pixel: nothing to filter
        picture_->name = "minimap marks";
    }
    painted_scale_ = k;
    // Pixels per map unit, and so the cells, may have changed: the marks are filed now, with
    // the whole picture, so the first worked patch's repaint finds its buffers ready.
    repaint({0, 0, w, h});
    file_marks();
    picture_->mark_modified();
    dirty_.clear();
    dirty_.reserve(kMostRegions);
    dirty_all_ = false;
}

hm::Texture::Region MapMarks::mark_pixels(const Mark& m) const
{
    // Edges on whole pixels, so a square is as crisp as a sprite drawn pixel for pixel.
    const glm::vec4 p = pixel_rect(m);
    return {hm::round_to_int(p.x), hm::round_to_int(p.y), hm::round_to_int(p.z),
            hm::round_to_int(p.w)};
}

hm::Texture::Region MapMarks::cells_of(const Mark& m) const
{
    const hm::Texture::Region px = mark_pixels(m);
    auto cell = [](int v, int n) { return std::clamp(v / kCell, 0, n - 1); };
    return {cell(std::max(px.x0, 0), grid_w_), cell(std::max(px.y0, 0), grid_h_),
            cell(std::max(px.x1 - 1, 0), grid_w_) + 1, cell(std::max(px.y1 - 1, 0), grid_h_) + 1};
}

void MapMarks::file_marks()
{
    // Each mark is filed under the cells of kCell pixels it covers, so painting a few pixels
    // again looks at the marks there, not at every patch of the field.
    grid_w_ = (picture_->width + kCell - 1) / kCell;
    grid_h_ = (picture_->height + kCell - 1) / kCell;
    cell_start_.assign(static_cast<size_t>(grid_w_ * grid_h_) + 1, 0);
    home_.resize(marks_.size());
    for (size_t i = 0; i < marks_.size(); ++i) {
        home_[i] = cells_of(marks_[i]);
        const hm::Texture::Region& c = home_[i];
        for (int y = c.y0; y < c.y1; ++y) {
            for (int x = c.x0; x < c.x1; ++x) {
                ++cell_start_[static_cast<size_t>(y * grid_w_ + x) + 1];
            }
        }
    }
    for (size_t k = 1; k < cell_start_.size(); ++k) {
        cell_start_[k] += cell_start_[k - 1];
    }
    cell_marks_.resize(cell_start_.back());
    std::vector<uint32_t>& next = found_; // the fill position of each cell, for now
    next.assign(cell_start_.begin(), cell_start_.end() - 1);
    for (size_t i = 0; i < marks_.size(); ++i) {
        const hm::Texture::Region& c = home_[i];
        for (int y = c.y0; y < c.y1; ++y) {
            for (int x = c.x0; x < c.x1; ++x) {
                cell_marks_[next[static_cast<size_t>(y * grid_w_ + x)]++] =
                    static_cast<uint32_t>(i);
            }
        }
    }
    found_.clear();
    found_.reserve(marks_.size());
    filed_ = true;
}

void MapMarks::repaint(const hm::Texture::Region& r)
{
    const size_t stride = static_cast<size_t>(picture_->width) * 4;
    uint8_t* pixels = picture_->pixels.data();
    for (int y = r.y0; y < r.y1; ++y) {
        std::fill_n(pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(r.x0) * 4,
                    static_cast<size_t>(r.x1 - r.x0) * 4, uint8_t{0});
    }
    const bool whole =
        r.x0 == 0 && r.y0 == 0 && r.x1 == picture_->width && r.y1 == picture_->height;
    if (whole) {
        for (const Mark& m : marks_) {
            paint(m, r);
        }
        return;
    }
    if (!filed_) {
        file_marks();
    }
    // The marks of the cells the region touches, in the order drawn.
    found_.clear();
    for (int y = r.y0 / kCell; y <= std::min((r.y1 - 1) / kCell, grid_h_ - 1); ++y) {
        for (int x = r.x0 / kCell; x <= std::min((r.x1 - 1) / kCell, grid_w_ - 1); ++x) {
            const size_t c = static_cast<size_t>(y * grid_w_ + x);
            found_.insert(found_.end(), cell_marks_.begin() + cell_start_[c],
                          cell_marks_.begin() + cell_start_[c + 1]);
        }
    }
    std::sort(found_.begin(), found_.end());
    found_.erase(std::unique(found_.begin(), found_.end()), found_.end());
    for (uint32_t i : found_) {
        paint(marks_[i], r);
    }
}

void MapMarks::paint(const Mark& m, const hm::Texture::Region& r)
{
    // Over the marks before it; a hollow one leaves out its inside.
    if (!m.shown || m.color.a <= 0.0f) {
        return;
    }
    const hm::Texture::Region px = mark_pixels(m);
    const int left = px.x0, top = px.y0, right = px.x1, bottom = px.y1;
    // The outline is a quarter of the width; a pixel half inside it is half covered, as a
    // sprite sampled at the pixel's centre would be.
    const float ring = static_cast<float>(right - left) * 0.25f;
    const int x0 = std::max(r.x0, left);
    const int y0 = std::max(r.y0, top);
    const int x1 = std::min(r.x1, right);
    const int y1 = std::min(r.y1, bottom);
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    const size_t stride = static_cast<size_t>(picture_->width) * 4;
    uint8_t* pixels = picture_->pixels.data();
    const float src[3] = {m.color.r, m.color.g, m.color.b};
    for (int y = y0; y < y1; ++y) {
        const int from_y = std::min(y - top, bottom - 1 - y);
        uint8_t* row = pixels + static_cast<size_t>(y) * stride;
        for (int x = x0; x < x1; ++x) {
            const int from_edge = std::min({x - left, right - 1 - x, from_y});
            const float cover =
                m.hollow ? std::clamp(ring - static_cast<float>(from_edge), 0.0f, 1.0f) : 1.0f;
            const float a = m.color.a * cover;
            if (a <= 0.0f) {
                continue;
            }
            uint8_t* p = row + static_cast<size_t>(x) * 4;
            const float da = static_cast<float>(p[3]) / 255.0f;
            const float keep = da * (1.0f - a);
            const float out = a + keep;
            for (int c = 0; c < 3; ++c) {
                const float d = static_cast<float>(p[c]) / 255.0f;
                p[c] = to_byte((src[c] * a + d * keep) / out);
            }
            p[3] = to_byte(out);
        }
    }
}

void MapMarks::emit(hm::UiDrawList& list, const glm::vec4& rect, float alpha) const
{
    if (!picture_) {
        return;
    }
    // Pixel for pixel, its bottom row on the layer's lower edge, as the marks lie.
    const float w = static_cast<float>(picture_->width);
    const float h = static_cast<float>(picture_->height);
    hm::UiQuad q;
    q.rect = {rect.x, rect.y + rect.w - h, w, h};
    const hm::Color base = drawn_color();
    q.color = base.with_alpha(base.a * alpha);
    q.texture = picture_.get();
    q.clip = clip;
    list.quad(q);
}

bool MapMarks::take_look_change()
{
    const float k = scale > 0.0f ? scale : 1.0f;
    const hm::Texture* before = picture_.get();
    if (dirty_all_ || painted_scale_ != k) {
        paint_all();
    } else if (!dirty_.empty()) {
        for (const hm::Texture::Region& r : dirty_) {
            repaint(r);
            picture_->mark_modified(r);
        }
        dirty_.clear();
    }
    // New pixels in the same picture reach the screen by its version; the quad itself changes
    // only with the picture's size or the graphic's colour.
    const bool changed =
        !seen_once_ || seen_base_ != base_look() || seen_scale_ != k || picture_.get() != before;
    seen_once_ = true;
    seen_base_ = base_look();
    seen_scale_ = k;
    return changed;
}

void Minimap::show_patch(size_t i)
{
    if (!marks || i >= patches.size() || i >= marks->size()) {
        return;
    }
    // Patches to do are hollow squares, worked ones filled and smaller: shape as well as colour.
    const bool todo = !worked(*patches[i]);
    MapMarks::Mark m;
    m.hollow = todo;
    m.color = todo ? todo_color : done_color;
    m.size = todo ? dot_size : dot_size * 0.7f;
    m.at = to_map(patches[i]->position()) - glm::vec2(m.size * 0.5f);
    marks->set(i, m);
}

void Minimap::show_bales()
{
    // Bales still on the field are hollow squares; loaded ones vanish.
    for (size_t b = 0; b < bales.size(); ++b) {
        const size_t i = patches.size() + b;
        if (!marks || i >= marks->size()) {
            break;
        }
        MapMarks::Mark m = marks->mark(i);
        m.shown = bales[b]->active_self();
        if (m.shown) {
            m.size = dot_size;
            m.at = to_map(bales[b]->position()) - glm::vec2(m.size * 0.5f);
        }
        marks->set(i, m);
    }
}

void Minimap::patch_worked(size_t index)
{
    show_patch(index);
}

void Minimap::on_start()
{
    for (size_t i = 0; i < patches.size(); ++i) {
        show_patch(i);
    }
    show_bales();
    bales_seen_ = counter ? counter->bundlesCollected : -1;
}

void Minimap::on_update()
{
    // Slide the layer just enough that the tractor stays inside the frame.
    if (hm::GameObject* t = active_of(tractors); t && tractor_dot) {
        const glm::vec2 at = to_map(t->position());
        const glm::vec2 lo = glm::vec2(margin) - at;            // slide that puts it at the
        const glm::vec2 hi = glm::vec2(map_size - margin) - at; // near and far edge
        slide_ = glm::clamp(glm::vec2(0.0f), lo, hi);
        tractor_dot->anchored_position = at - tractor_dot->size_delta * 0.5f;
    }
    if (content && content->anchored_position != slide_) {
        content->anchored_position = slide_;
    }
    if (target_dot && destination_of) {
        if (auto* arrow = destination_of->get<DirectionArrow>(); arrow && arrow->target) {
            // Beyond the frame it waits at the edge, in the direction to go.
            const glm::vec2 in_frame = glm::clamp(to_map(arrow->target->position()) + slide_,
                                                  glm::vec2(6.0f), glm::vec2(map_size - 6.0f));
            target_dot->anchored_position = in_frame - slide_ - target_dot->size_delta * 0.5f;
        }
    }
    if (implement_dot) {
        const bool waiting = implement && implement->active_in_hierarchy();
        if (implement_dot->go().active_self() != waiting) {
            implement_dot->go().set_active(waiting);
        }
        if (waiting) {
            const glm::vec2 in_frame = glm::clamp(to_map(implement->position()) + slide_,
                                                  glm::vec2(8.0f), glm::vec2(map_size - 8.0f));
            implement_dot->anchored_position = in_frame - slide_ - implement_dot->size_delta * 0.5f;
        }
    }
    if (counter && counter->bundlesCollected != bales_seen_) {
        bales_seen_ = counter->bundlesCollected;
        show_bales();
    }
}

} // namespace hud
