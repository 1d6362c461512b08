// The level HUD (timer, minimap, run record) wired to the level objects and tractors.
#include "scenes/gameplay_parts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <tuple>

#include "art/art.hpp"
#include "frontend/Sensitivity.hpp"
#include "hud/field_entry.hpp"
#include "hud/heading_mark.hpp"
#include "hud/hover_above.hpp"
#include "hud/hud_keys.hpp"
#include "hud/hud_layout.hpp"
#include "hud/last_patches.hpp"
#include "hud/minimap.hpp"
#include "hud/nearest_mark.hpp"
#include "hud/run_record.hpp"
#include "hud/step_list.hpp"
#include "hud/touch_drive.hpp"
#include "missions/BtnsController.hpp"
#include "missions/DirectionArrow.hpp"
#include "missions/EnableRespectiveMachine.hpp"
#include "missions/FieldAreaProgress.hpp"
#include "missions/Manager.hpp"
#include "missions/PatchTrigger.hpp"
#include "missions/TransportManager.hpp"
#include "missions/UIScript.hpp"
#include "missions/Water.hpp"
#include "platform/anim/particle_system.hpp"
#include "platform/anim/tween.hpp"
#include "platform/audio/audio_clip.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/chase_camera.hpp"
#include "platform/physics/collider.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/physics/vehicle.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/ui/scroll_rect.hpp"
#include "platform/ui/text.hpp"
#include "progress/General.hpp"
#include "progress/campaign.hpp"
#include "rewards/AdsScript.hpp"
#include "scenes/campaign_data.hpp"
#include "scenes/scene_parts.hpp"
#include "scenes/themed_ui.hpp"

namespace scenes::gameplay {

namespace ui = hm::ui;

/// The minimap's marks, the success picture and the overlap count learn the level's patches
/// and bales once they exist.
void wire_level_hud(Parts& p)
{
    const LevelSpec& spec = p.data->levels[static_cast<size_t>(p.level)];
    const FieldLayout& field = p.data->fields[static_cast<size_t>(p.mode)];
    hud::Minimap& map = *p.minimap;
    map.patches = p.patches;
    map.bales = p.bales;
    // Zoomed to the level: its patches or bales, the implement area and (bale levels) the
    // storage point.
    glm::vec2 lo{1e9f}, hi{-1e9f};
    auto take = [&lo, &hi](glm::vec2 q) {
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    };
    for (const GameObject* o : p.patches) {
        take({o->position().x, o->position().z});
    }
    for (const GameObject* o : p.bales) {
        take({o->position().x, o->position().z});
    }
    take(spec.implement_area);
    if (p.slot == campaign::kBaleSlot) {
        take(field.storage);
    }
    map.world_center = (lo + hi) * 0.5f;
    map.world_size = std::max(hi.x - lo.x, hi.y - lo.y) + 24.0f;
    map.dot_size = std::clamp(map.map_size / map.world_size * p.data->patch_size, 4.0f, 16.0f);
    map.counter = p.counter;
    map.implement = p.waiting_implement;
    // The marks lie on a layer that slides to keep the tractor in the frame; the frame clips.
    map.go().add<hm::RectClip>();
    GameObject& map_obj =
        ui::panel(map.go(), "Layer", ui::bottom_left(0, 0, map.map_size, map.map_size),
                  Color(0.0f, 0.0f, 0.0f, 0.0f)); // no picture of its own
    map.content = map_obj.get<hm::RectTransform>();
    // The field's soil under the marks.
    {
        const glm::vec2 a = map.to_map(xz(field.center - field.size * 0.5f));
        const glm::vec2 b = map.to_map(xz(field.center + field.size * 0.5f));
        ui::image(map_obj, "Soil", ui::bottom_left(a.x, a.y, b.x - a.x, b.y - a.y),
                  Color(0.36f, 0.26f, 0.18f, 1.0f))
            .raycast_target = false;
    }
    // The field's fence, three sides of it, with the gap toward the yard where the tractor
    // drives in: the map shows the way in as the field does.
    {
        const glm::vec2 half = field.size * 0.5f + glm::vec2(kFenceSide, kFenceEnd);
        const glm::vec2 sides[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const glm::vec2 side : sides) {
            if (fence_side_open(field.center, side)) {
                continue;
            }
            const glm::vec2 across{std::abs(side.y), std::abs(side.x)};
            const glm::vec2 a = map.to_map(xz(field.center + side * half - across * half));
            const glm::vec2 b = map.to_map(xz(field.center + side * half + across * half));
            const glm::vec2 lo = glm::min(a, b) - glm::vec2(1.5f);
            const glm::vec2 size = glm::abs(b - a) + glm::vec2(3.0f);
            ui::image(map_obj, "Fence", ui::bottom_left(lo.x, lo.y, size.x, size.y),
                      Color(0.78f, 0.62f, 0.4f, 1.0f))
                .raycast_target = false;
        }
    }
    // Every patch's and bale's mark, on one graphic filling the layer.
    {
        GameObject& marks = ui::panel(map_obj, "Marks");
        map.marks = &marks.add<hud::MapMarks>();
        map.marks->extent = glm::vec2(map.map_size);
        hud::MapMarks::Mark todo;
        todo.size = map.dot_size;
        todo.color = map.todo_color;
        map.marks->resize(p.patches.size() + p.bales.size(), todo);
    }
    // The tractor and the target come last: drawn over the patch marks.
    map.done_color = kDoneColor;
    map.target_dot = ui::image(map_obj, "Target", ui::bottom_left(0, 0, 18, 18), palette::kRed)
                         .go()
                         .get<hm::RectTransform>();
    if (p.waiting_implement) {
        hm::Image& mark =
            ui::image(map_obj, "Implement", ui::bottom_left(0, 0, 20, 20), palette::kGold);
        mark.sprite = art::hollow_square();
        mark.raycast_target = false;
        map.implement_dot = mark.go().get<hm::RectTransform>();
    }
    // The tractor's dot is an arrow along its heading, north up as the map is.
    hm::Image& you = ui::image(map_obj, "Tractor", ui::bottom_left(0, 0, 26, 26), kYouColor);
    you.sprite = hud::heading_picture(0.0f);
    auto& heading = you.go().add<hud::HeadingMark>();
    heading.tractors.assign(p.tractors.begin(), p.tractors.end());
    heading.image = &you;
    map.tractor_dot = you.go().get<hm::RectTransform>();

    // A worked patch: its to-do mark on the field goes and its minimap mark fills.
    if (p.manager) {
        p.manager->patch_listeners.push_back([marks = p.todo_marks, &map](size_t i) {
            if (i < marks.size() && marks[i]->active_self()) {
                marks[i]->set_active(false);
            }
            map.patch_worked(i);
        });
    }

    // Near the end the patches left light up on the field and the map, a pointer over each.
    if (p.manager && !p.patches.empty()) {
        auto& last = p.hud->scene().create("LastPatches").add<hud::LastPatches>();
        last.patches = p.patches;
        last.todo_marks = p.todo_marks;
        last.minimap = &map;
        last.tractors.assign(p.tractors.begin(), p.tractors.end());
        static const std::shared_ptr<hm::Material> lit = [] {
            auto m = hm::Material::colored(palette::kGold);
            m->name = "last-patch";
            return m;
        }();
        last.lit_material = lit;
        for (int k = 0; k < 6; ++k) {
            GameObject& pointer = prop(p.hud->scene(), "LastPatchPointer", art::bale_pointer(),
                                       art::painted(), vec3(0.0f), 0, &last.go(), false);
            pointer.set_active(false);
            last.pointers.push_back(&pointer);
        }
        p.manager->patch_listeners.push_back([&last](size_t i) { last.patch_worked(i); });
    }

    // From the implement to the field: a beacon at the field's open side once it is hitched.
    if (p.slot != campaign::kBaleSlot) {
        auto& entry = p.hud->scene().create("FieldEntry").add<hud::FieldEntry>();
        entry.tractors.assign(p.tractors.begin(), p.tractors.end());
        for (int v = 0; v < kTractors; ++v) {
            entry.implements.push_back(
                p.machines[static_cast<size_t>(v)][static_cast<size_t>(p.slot)]);
        }
        entry.field_center = field.center;
        entry.field_size = field.size;
        const glm::vec2 at = hud::field_entry_of(field.center, field.size, 4.0f);
        entry.beacon = &prop(p.hud->scene(), "Beacon", art::beacon(), art::painted(), xz(at), 0,
                             &entry.go(), false);
        entry.beacon->set_active(false);
    }

    // The steps of the job, by the top-right buttons.
    {
        auto& steps = p.hud->add<hud::StepList>();
        steps.bales = p.slot == campaign::kBaleSlot;
        const std::array<const char*, 4> names = {"plough", "seeder", "sprayer", "harvester"};
        if (!steps.bales) {
            steps.implement_name = names[static_cast<size_t>(p.slot)];
            for (int v = 0; v < kTractors; ++v) {
                steps.implements.push_back(
                    p.machines[static_cast<size_t>(v)][static_cast<size_t>(p.slot)]);
            }
            steps.updown = p.btns_controllers[static_cast<size_t>(p.slot)];
        }
        steps.tractors.assign(p.tractors.begin(), p.tractors.end());
        steps.attach_button = p.btn_attach;
        steps.manager = p.manager;
        steps.counter = p.counter;
        if (GameObject* area = p.areas[static_cast<size_t>(p.mode)]) {
            steps.field_marker = area->child(0);
        }
        const int n = steps.step_count();
        GameObject& box = ui::panel(
            *p.hud, "Steps", ui::top_right(-24, -198, 880, 20.0f + 48.0f * n), palette::kPanel);
        box.get<hm::Image>()->raycast_target = false;
        // Under the minimap's legend on a narrow HUD, where the field bar takes its place.
        hm::narrow_place(box, ui::top_left(24, -450, 880, 20.0f + 48.0f * n), kNarrowHud);
        for (int i = 0; i < n; ++i) {
            hm::Text& line = hud_caption(
                label(art::kCampaignTheme, box, "Step" + std::to_string(i + 1), "", Type::Caption,
                      ui::top_left(14, -10.0f - 48.0f * i, 852, 48), hm::TextAnchor::MiddleLeft));
            line.raycast_target = false;
            steps.lines.push_back(&line);
        }
    }

    // Bale levels: a pointer over the nearest bale still to load.
    if (!p.bales.empty()) {
        GameObject& pointer = prop(p.hud->scene(), "BalePointer", art::bale_pointer(),
                                   art::painted(), p.bales.front()->position(), 0, nullptr, false);
        pointer.set_local_scale(vec3(1.4f));
        // Never left behind a panel, like the guide arrow: the player drives to it.
        auto& hover = pointer.add<hud::HoverAbove>();
        hover.hud = p.hud;
        hover.targets_to_come = p.bales.size();
        auto& nearest = pointer.scene().create("NearestBale").add<hud::NearestMark>();
        nearest.tractors.assign(p.tractors.begin(), p.tractors.end());
        nearest.targets = p.bales;
        nearest.pointer = &pointer;
    }

    hud::RunRecord& record = *p.record;
    record.patches = p.patches;
    if (p.manager) {
        p.manager->patch_listeners.push_back([&record](size_t i) { record.patch_worked(i); });
    }
    if (p.slot < 4) {
        for (int v = 0; v < kTractors; ++v) {
            record.implements.push_back(
                p.machines[static_cast<size_t>(v)][static_cast<size_t>(p.slot)]);
        }
        record.updown = p.btns_controllers[static_cast<size_t>(p.slot)];
    }
    // The picture: one cell per patch, rows from the near end at the bottom.
    if (p.picture && !p.patches.empty()) {
        const float cell = std::min(440.0f / static_cast<float>(spec.cols),
                                    440.0f / static_cast<float>(spec.rows));
        const float w = cell * static_cast<float>(spec.cols),
                    h = cell * static_cast<float>(spec.rows);
        for (size_t i = 0; i < p.patches.size(); ++i) {
            const int c = static_cast<int>(i) % spec.cols, r = static_cast<int>(i) / spec.cols;
            const float x = (440.0f - w) * 0.5f + cell * static_cast<float>(c);
            const float y = (440.0f - h) * 0.5f + cell * static_cast<float>(r);
            hm::Image& img =
                ui::image(*p.picture, "Cell", ui::bottom_left(x, y, cell * 0.9f, cell * 0.9f),
                          record.todo_color);
            img.sprite = art::todo_texture();
            img.raycast_target = false;
            record.picture.push_back(&img);
        }
    } else if (p.picture) {
        p.picture->set_active(false);
        if (GameObject* key = p.picture->parent()->find_child("PictureKey")) {
            key->set_active(false);
        }
    }
}

} // namespace scenes::gameplay
