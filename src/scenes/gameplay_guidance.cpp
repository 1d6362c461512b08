// A field level's route plan and its guidance: the lines on the ground, the headland marker,
// the HUD's cross-track readout and pass numbers, and the route score on the result.
#include "scenes/gameplay_parts.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "art/art.hpp"
#include "art/palette.hpp"
#include "hud/field_guide.hpp"
#include "hud/minimap.hpp"
#include "hud/run_record.hpp"
#include "missions/Manager.hpp"
#include "platform/core/log.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/text.hpp"
#include "progress/keys.hpp"
#include "scenes/scene_parts.hpp"
#include "scenes/themed_ui.hpp"

namespace scenes::gameplay {

namespace ui = hm::ui;

namespace {

/// Track marks on the result's picture of the field.
constexpr size_t kTrackMarks = 1200;
/// Where the implement hangs behind the centre of tractor v (the tractors' scale grows 12 %
/// a model, the implement's place with it).
float implement_behind(int v)
{
    return 3.6f * (1.0f + 0.12f * static_cast<float>(v));
}

std::shared_ptr<hm::Material> line_material(hm::Color c, hm::Color glow, const char* name)
{
    auto m = hm::Material::colored(c);
    m->emission = glow;
    m->name = name;
    return m;
}

} // namespace

void build_guidance(hm::Scene& scene, Parts& p)
{
    if (p.slot == campaign::kBaleSlot || !p.manager) {
        if (p.guidance_switch) {
            p.guidance_switch->set_active(false);
        }
        return;
    }
    const CampaignData& d = *p.data;
    const LevelSpec& spec = d.levels[static_cast<size_t>(p.level)];
    const FieldLayout& field = d.fields[static_cast<size_t>(p.mode)];
    const int vehicle = std::clamp(kSelectedVehicle.get(), 0, kTractors - 1);

    GameObject& root = scene.create("Guidance");
    auto& guide = root.add<hud::FieldGuide>();
    guide.level = p.level;
    guide.grid = {field.center, spec.cols, spec.rows, d.patch_size};
    guide.implement.behind = implement_behind(vehicle);
    guide.plan_from = spec.implement_area;
    const float radius = route::turning_radius(tractor_physics(vehicle));
    guide.plan = route::plan_route(guide.grid, guide.implement, radius, guide.plan_from);
    // 0.8 m: the implement's volume must overlap a patch, not just meet its edge.
    guide.driven = route::plan_route(guide.grid, guide.implement, radius, guide.plan_from, 0.8f);
    hm::log_line(fmt::format("Route : {} passes, par {:.0f} m", guide.plan.passes.size(),
                             guide.plan.par_m()));
    guide.tractors.assign(p.tractors.begin(), p.tractors.end());
    for (int v = 0; v < kTractors; ++v) {
        guide.implements.push_back(p.machines[static_cast<size_t>(v)][static_cast<size_t>(p.slot)]);
    }
    guide.patches = p.patches;
    guide.faint =
        line_material(hm::Color(1.0f, 1.0f, 1.0f, 0.45f), hm::Color::black(), "GuideLine");
    guide.lit = line_material(hm::Color(0.35f, 0.95f, 1.0f, 0.95f),
                              hm::Color(0.1f, 0.35f, 0.4f, 1.0f), "GuideLineLit");

    // The lines over the whole field's length, just over the to-do marks.
    GameObject& lines = scene.create("Lines", &root);
    guide.lines_root = &lines;
    const float half_x = 0.5f * d.patch_size * static_cast<float>(spec.cols);
    const float half_z = 0.5f * d.patch_size * static_cast<float>(spec.rows);
    for (size_t k = 0; k < guide.plan.passes.size(); ++k) {
        const route::Pass& pass = guide.plan.passes[k];
        const bool along_x = guide.plan.along_x;
        const glm::vec2 mid = along_x ? glm::vec2(field.center.x, pass.from.y)
                                      : glm::vec2(pass.from.x, field.center.y);
        const auto mesh =
            along_x ? hm::Mesh::plane(2.0f * half_x, 0.3f) : hm::Mesh::plane(0.3f, 2.0f * half_z);
        GameObject& line = scene.create("Line" + std::to_string(k + 1), &lines);
        line.set_position(xz(mid, 0.1f));
        line.add<hm::MeshRenderer>(mesh, guide.faint);
        guide.lines.push_back(&line);
    }
    GameObject& headland =
        prop(scene, "Headland", art::arrow(), art::painted(), {0.0f, 0.35f, 0.0f}, 0, &lines);
    headland.set_local_scale(vec3(0.9f));
    headland.set_active(false);
    guide.headland = &headland;

    // The readout: the tractor's distance off the lit line.
    const art::Theme& theme = art::kCampaignTheme;
    // Under the field bar, clear of the step list beside it.
    GameObject& panel =
        ui::panel(*p.hud, "GuideReadout", ui::top(0, -96, 300, 76), palette::kPanel);
    panel.get<hm::Image>()->raycast_target = false;
    // On a narrow HUD, at the right under the step list (which stands 450 units down there,
    // 48 a line).
    hm::narrow_place(panel, ui::top_right(-24, -682, 250, 76), kNarrowHud);
    guide.readout = &label(theme, panel, "Text", "0.0 m", Type::Heading, ui::fill());
    guide.readout->raycast_target = false;
    panel.set_active(false);
    guide.readout_panel = &panel;
    GameObject& numbers = ui::panel(*p.canvas, "GuideNumbers");
    for (int i = 0; i < 3; ++i) {
        const ui::Place at{{0.0f, 1.0f}, {0.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {90.0f, 70.0f}};
        hm::Text& n = label(theme, numbers, "Number" + std::to_string(i + 1), "", Type::Heading, at,
                            hm::TextAnchor::MiddleCenter,
                            i == 1 ? hm::Color(0.35f, 0.95f, 1.0f, 1.0f) : hm::Color::white());
        n.raycast_target = false;
        n.go().set_active(false);
        guide.numbers.push_back(&n);
    }
    guide.canvas = p.canvas->get<hm::Canvas>();
    if (p.guidance_switch) {
        guide.switch_text = p.guidance_switch->get_in_children<hm::Text>(true);
    }
    p.manager->patch_listeners.push_back([&guide](size_t i) { guide.patch_worked(i); });

    // The route score on the result, and the track over the field's picture.
    hud::RunRecord& record = *p.record;
    record.guide = &guide;
    record.field = p.manager;
    record.level = p.level;
    record.field_centre = field.center;
    if (p.picture) {
        const float cell = std::min(440.0f / static_cast<float>(spec.cols),
                                    440.0f / static_cast<float>(spec.rows));
        record.picture_scale = cell / d.patch_size;
        // The cells are 0.9 of their pitch from their lower left: the field's centre lies
        // half a pitch short of the picture's middle, plus half a cell.
        record.picture_centre = glm::vec2(220.0f) - glm::vec2(0.05f * cell);
        GameObject& track = ui::panel(*p.picture, "Track");
        auto& marks = track.add<hud::MapMarks>();
        marks.extent = glm::vec2(440.0f);
        hud::MapMarks::Mark dot;
        dot.size = 5.0f;
        dot.hollow = false;
        dot.color = hm::Color(0.35f, 0.95f, 1.0f, 1.0f);
        dot.shown = false;
        marks.resize(kTrackMarks, dot);
        record.track_marks = &marks;
    }
}

} // namespace scenes::gameplay
