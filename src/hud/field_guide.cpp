/*
 * Splits the field's patches among the planned passes at start, then counts each pass down as its
 * patches are worked. Each late update finds the nearest pass with work left, lights its line, and
 * from that same pass drives the headland marker, the offset readout and the neighbours' numbers.
 * The plan and the patches must be filled in before on_start, because the per-pass tables are
 * sized there and later indexed by the plan's passes. Switching guidance off hides everything at
 * once, as the late update then does nothing.
 */
#include "hud/field_guide.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/geometric.hpp>

#include "hud/tractor_list.hpp"
#include "platform/core/engine.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/text.hpp"
#include "progress/campaign.hpp"
#include "progress/keys.hpp"

namespace hud {

namespace {

/// Metres ahead of the tractor, along the lines, where their numbers stand: far enough up the
/// screen to clear the tractor and its implement.
constexpr float kNumbersAhead = 22.0f;
/// Below this the readout says the tractor is on its line.
constexpr float kOnLine = 0.05f;

glm::vec2 flat(const glm::vec3& p)
{
    return {p.x, p.z};
}

} // namespace

bool FieldGuide::default_on(int level)
{
    const int slot = campaign::slot_of(level);
    return slot == 0 || slot == 1;
}

void FieldGuide::format_offset(float across, char* out, size_t size)
{
    // Rounded as shown, so "< 0.0 m" never shows: under a twentieth the tractor is on line.
    const float metres = std::round(std::fabs(across) * 10.0f) / 10.0f;
    if (std::fabs(across) < kOnLine || metres < 0.05f) {
        std::snprintf(out, size, "0.0 m");
    } else if (across > 0.0f) {
        // Right of the line: steer left.
        std::snprintf(out, size, "< %.1f m", static_cast<double>(metres));
    } else {
        std::snprintf(out, size, "%.1f m >", static_cast<double>(metres));
    }
}

void FieldGuide::on_start()
{
    hm::take_instance(instance, *this, hm::InstanceRule::Latest);
    const size_t n = plan.passes.size();
    todo_.assign(n, 0);
    // -1 marks a patch without a pass, which remains only if the plan has none; patch_worked
    // ignores such patches.
    pass_of_.assign(patches.size(), -1);
    for (size_t i = 0; i < patches.size(); ++i) {
        const glm::vec2 at = flat(patches[i]->position());
        float best = 1e9f;
        for (size_t k = 0; k < n; ++k) {
            const float across = std::fabs(route::offset_from(plan.passes[k], at).across);
            // Strict, so a patch midway between two lines goes to the earlier pass and is counted
            // once.
            if (across < best) {
                best = across;
                pass_of_[i] = static_cast<int>(k);
            }
        }
        if (pass_of_[i] >= 0) {
            ++todo_[static_cast<size_t>(pass_of_[i])];
        }
    }
    // Neighbours across the field: passes sorted by where their lines lie.
    order_across_.resize(n);
    for (size_t k = 0; k < n; ++k) {
        order_across_[k] = static_cast<int>(k);
    }
    const bool along_x = plan.along_x;
    std::sort(order_across_.begin(), order_across_.end(), [&](int a, int b) {
        const glm::vec2 pa = plan.passes[static_cast<size_t>(a)].from;
        const glm::vec2 pb = plan.passes[static_cast<size_t>(b)].from;
        // Lines running along x differ in their second coordinate (world z), the others in x.
        return along_x ? pa.y < pb.y : pa.x < pb.x;
    });
    // The inverse of order_across_: an order of {2, 0, 1} gives ranks {1, 2, 0}, so a pass finds
    // its neighbours without a search.
    rank_.assign(n, 0);
    for (size_t r = 0; r < n; ++r) {
        rank_[static_cast<size_t>(order_across_[r])] = static_cast<int>(r);
    }
    const int chosen = kGuidance.get();
    // A negative value means the player has not chosen yet, so the level decides; Toggle stores 0
    // or 1, which then overrides the default on every level.
    on_ = chosen < 0 ? default_on(level) : chosen != 0;
    lit_ = -1;
    shown_offset_ = 1e9f;
    show(on_);
}

void FieldGuide::show(bool visible)
{
    if (lines_root && lines_root->active_self() != visible) {
        lines_root->set_active(visible);
    }
    if (switch_text) {
        switch_text->text = visible ? "GUIDANCE: ON" : "GUIDANCE: OFF";
    }
    // The late update returns early while guidance is off, so the readout and numbers have to be
    // hidden here or they would stay frozen on screen. Turning it on leaves them to the next late
    // update, which knows whether the tractor is working.
    if (!visible) {
        if (readout_panel && readout_panel->active_self()) {
            readout_panel->set_active(false);
        }
        for (hm::Text* t : numbers) {
            if (t->go().active_self()) {
                t->go().set_active(false);
            }
        }
    }
}

void FieldGuide::Toggle()
{
    on_ = !on_;
    kGuidance.set(on_ ? 1 : 0);
    show(on_);
}

// Every call takes one off the pass, so a patch should be reported once. The floor at zero keeps a
// surplus call from driving the count negative.
void FieldGuide::patch_worked(size_t index)
{
    if (index >= pass_of_.size() || pass_of_[index] < 0) {
        return;
    }
    int& left = todo_[static_cast<size_t>(pass_of_[index])];
    left = std::max(0, left - 1);
}

void FieldGuide::light(int pass)
{
    if (pass == lit_) {
        return;
    }
    for (int k : {lit_, pass}) {
        if (k < 0 || static_cast<size_t>(k) >= lines.size()) {
            continue;
        }
        if (auto* look = lines[static_cast<size_t>(k)]->get<hm::MeshRenderer>()) {
            look->set_material(k == pass ? lit : faint);
        }
    }
    lit_ = pass;
    if (!headland) {
        return;
    }
    // The next turn: at the lit pass's end, pointing across to the pass that follows it.
    const size_t next = static_cast<size_t>(pass) + 1;
    // The test for a negative pass is needed on its own: -1 wraps round to next = 0, which would
    // pass the size check.
    if (pass < 0 || next >= plan.passes.size()) {
        headland->set_active(false);
        return;
    }
    const route::Pass& here = plan.passes[static_cast<size_t>(pass)];
    const route::Pass& then = plan.passes[next];
    // The tiny nudge keeps normalize from dividing by zero when a pass starts and ends at one
    // point.
    const glm::vec2 way = glm::normalize(here.to - here.from + glm::vec2(1e-6f, 0.0f));
    const glm::vec2 at = here.to + way * plan.turn_radius;
    const glm::vec2 across = then.from - here.to;
    headland->set_position({at.x, 0.35f, at.y});
    // Yaw measured from +z toward +x: a next pass lying straight along +x gives 90 degrees, one
    // along +z gives 0.
    headland->set_euler_angles({0.0f, glm::degrees(std::atan2(across.x, across.y)), 0.0f});
    headland->set_active(true);
}

// Reads lit_, so light() has to run first in the frame. The three labels stand for the ranks just
// below, at and just above the lit pass; at rank 0 the first has no neighbour and is hidden.
void FieldGuide::place_numbers(glm::vec2 tractor, glm::vec2 heading)
{
    const hm::Camera* cam = hm::Camera::main();
    if (numbers.size() < 3 || !cam || !canvas || lit_ < 0) {
        return;
    }
    const float scale = std::max(canvas->scale_factor(), 1e-4f);
    const int rank = rank_[static_cast<size_t>(lit_)];
    for (int i = 0; i < 3; ++i) {
        hm::Text& label = *numbers[static_cast<size_t>(i)];
        const int r = rank + i - 1;
        // The lit line's own number would stand over the tractor, which drives along it.
        bool visible = i != 1 && r >= 0 && r < static_cast<int>(order_across_.size());
        if (visible) {
            const int k = order_across_[static_cast<size_t>(r)];
            const route::Pass& p = plan.passes[static_cast<size_t>(k)];
            // Ahead of the tractor along the line, kept on the line's stretch.
            const glm::vec2 way = p.to - p.from;
            const float len = glm::length(way);
            const glm::vec2 dir = len > 1e-4f ? way / len : glm::vec2(0.0f, 1.0f);
            const route::Offset o = route::offset_from(p, tractor);
            // Ahead the way the tractor faces, whichever way this pass is driven.
            const float ahead = glm::dot(heading, dir) < 0.0f ? -kNumbersAhead : kNumbersAhead;
            // On an 80 m line, a tractor at 70 facing along it gets 92, held to 80; at 10 facing
            // back it gets -12, held to 0.
            const float along = std::clamp(o.along + ahead, 0.0f, std::max(len, 0.0f));
            const glm::vec2 at = p.from + dir * along;
            const glm::vec3 px = cam->world_to_screen({at.x, 0.3f, at.y});
            visible = px.z > 0.5f;
            if (visible) {
                char buf[16];
                // The number is the pass's place in the driving order, counted from 1, so
                // neighbours across the field need not have consecutive numbers.
                std::snprintf(buf, sizeof buf, "%d", k + 1);
                if (label.text != buf) {
                    label.text = buf;
                }
                if (auto* rt = label.go().get<hm::RectTransform>()) {
                    // Window pixels to canvas units, with y negated: at scale 2, pixel (640, 360)
                    // becomes (320, -180).
                    rt->anchored_position = {px.x / scale, -px.y / scale};
                }
            }
        }
        if (label.go().active_self() != visible) {
            label.go().set_active(visible);
        }
    }
}

void FieldGuide::on_late_update()
{
    if (!on_ || plan.empty()) {
        return;
    }
    const int index = active_index(tractors);
    if (index < 0) {
        return;
    }
    const hm::GameObject& tractor = *tractors[static_cast<size_t>(index)];
    const glm::vec2 at = flat(tractor.position());
    // The nearest pass still to work, across: the one the tractor is on or turning into.
    int nearest = -1;
    float best = 1e9f;
    for (size_t k = 0; k < plan.passes.size(); ++k) {
        // A pass that was given no patches also counts as finished and is never lit.
        if (todo_[k] <= 0) {
            continue;
        }
        const float d = std::fabs(route::offset_from(plan.passes[k], at).across);
        if (d < best) {
            best = d;
            nearest = static_cast<int>(k);
        }
    }
    light(nearest);

    hm::GameObject* implement = static_cast<size_t>(index) < implements.size()
                                    ? implements[static_cast<size_t>(index)]
                                    : nullptr;
    // Requiring a pass here is what makes indexing the plan with nearest valid below.
    const bool working = implement && implement->active_in_hierarchy() && nearest >= 0;
    if (readout_panel && readout_panel->active_self() != working) {
        readout_panel->set_active(working);
        // Forces the text to be rewritten when the panel reappears, however close the new offset
        // is to the last one shown.
        shown_offset_ = 1e9f;
    }
    if (working && readout) {
        const float across =
            route::offset_from(plan.passes[static_cast<size_t>(nearest)], at).across;
        // Half of the displayed tenth, so small wobbles do not flicker the text: after 0.30, an
        // offset of 0.33 changes nothing and 0.36 shows 0.4.
        if (std::fabs(across - shown_offset_) >= 0.05f) {
            shown_offset_ = across;
            char buf[16];
            format_offset(across, buf, sizeof buf);
            if (readout->text != buf) {
                readout->text = buf;
            }
        }
    }
    if (working) {
        place_numbers(at, flat(tractor.forward()));
    } else {
        for (hm::Text* t : numbers) {
            if (t->go().active_self()) {
                t->go().set_active(false);
            }
        }
    }
}

} // namespace hud
