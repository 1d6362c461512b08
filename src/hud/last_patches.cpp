/*
 * Counts the patches still to work and, once few enough are left, lights them on the field and the
 * minimap and keeps pointers over them. Reports come in through patch_worked, which lowers the
 * count and then either lights the rest or, once lit, drops the patch from the lit list. Each late
 * update places the pointers from that list, so they move on as patches are worked.
 */
#include "hud/last_patches.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "hud/minimap.hpp"
#include "platform/core/game_object.hpp"
#include "platform/render/mesh_renderer.hpp"

namespace hud {

size_t LastPatches::lit_below(size_t total)
{
    // Rounded up: 170 patches give 3.4 and so 4, while 40 give 1, which the minimum below raises
    // to 3.
    const auto share = static_cast<size_t>(std::ceil(0.02 * static_cast<double>(total)));
    return std::max<size_t>(3, share);
}

void LastPatches::on_start()
{
    count_from_start();
}

void LastPatches::count_from_start()
{
    // Refills only when the sizes differ, so the call from on_start keeps reports that came
    // earlier.
    if (worked_.size() != patches.size()) {
        worked_.assign(patches.size(), false);
        left_ = patches.size();
    }
}

void LastPatches::patch_worked(size_t index)
{
    count_from_start(); // a report may come before the first frame
    // Repeated reports stop here too, so left_ drops once per patch and cannot wrap below zero.
    if (index >= worked_.size() || worked_[index]) {
        return;
    }
    worked_[index] = true;
    --left_;
    if (on_) {
        lit_.erase(std::remove(lit_.begin(), lit_.end(), index), lit_.end());
    } else if (left_ <= lit_below(patches.size())) {
        light_up();
    }
}

void LastPatches::light_up()
{
    on_ = true;
    for (size_t i = 0; i < patches.size(); ++i) {
        if (worked_[i]) {
            continue;
        }
        lit_.push_back(i);
        if (i < todo_marks.size() && lit_material) {
            if (auto* look = todo_marks[i]->get<hm::MeshRenderer>()) {
                look->set_material(lit_material);
            }
        }
        if (minimap && minimap->marks && i < minimap->marks->size()) {
            MapMarks::Mark m = minimap->marks->mark(i);
            const float grown = m.size * 1.6f;
            // A mark is placed by its corner, so it moves back by half its growth to keep its
            // centre: size 6 becomes 9.6 and shifts by 1.8.
            m.at -= glm::vec2((grown - m.size) * 0.5f);
            m.size = grown;
            m.hollow = false;
            m.color = lit_color;
            minimap->marks->set(i, m);
        }
    }
}

void LastPatches::place_pointers()
{
    const hm::GameObject* tractor = nullptr;
    for (const hm::GameObject* t : tractors) {
        if (t && t->active_in_hierarchy()) {
            tractor = t;
            break;
        }
    }
    // Sorting a copy leaves lit_ in patch order, which is also the order used when no tractor is
    // active.
    std::vector<size_t> order = lit_;
    if (tractor) {
        const glm::vec3 at = tractor->position();
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return glm::distance(patches[a]->position(), at) <
                   glm::distance(patches[b]->position(), at);
        });
    }
    for (size_t k = 0; k < pointers.size(); ++k) {
        hm::GameObject* pointer = pointers[k];
        if (!pointer) {
            continue;
        }
        const bool shown = k < order.size();
        if (pointer->active_self() != shown) {
            pointer->set_active(shown);
        }
        if (shown) {
            pointer->set_position(patches[order[k]]->position() +
                                  glm::vec3(0.0f, pointer_height, 0.0f));
        }
    }
}

void LastPatches::on_late_update()
{
    if (on_) {
        place_pointers();
    }
}

} // namespace hud
