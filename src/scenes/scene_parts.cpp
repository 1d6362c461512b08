/*
 * Builds common scene objects and supplies small components that keep UI in step with state held
 * elsewhere. The functions prop and sound return references to what they created, so a caller can
 * go on setting it up; farm_lighting also writes the shared fog and sky settings in
 * hm::Atmosphere. The components poll their source on each update and write only when the value
 * differs, except Turntable, which rotates every time.
 */
#include "scenes/scene_parts.hpp"

#include "art/sounds.hpp"
#include "platform/audio/audio_clip.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/core/engine.hpp"
#include "platform/render/light.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/rect_transform.hpp"
#include "platform/ui/text.hpp"

namespace scenes {

hm::GameObject& prop(hm::Scene& scene, std::string name, std::shared_ptr<hm::Mesh> mesh,
                     std::shared_ptr<hm::Material> material, glm::vec3 position, float yaw_deg,
                     hm::GameObject* parent, bool is_static)
{
    hm::GameObject& o = scene.create(std::move(name), parent);
    o.set_local_position(position);
    if (yaw_deg != 0.0f) {
        o.set_local_euler_angles({0.0f, yaw_deg, 0.0f});
    }
    o.add<hm::MeshRenderer>(std::move(mesh), std::move(material), is_static);
    return o;
}

hm::AudioSource& sound(hm::Scene& scene, std::string name, std::string_view clip, bool loop,
                       bool play_on_enable, float volume)
{
    hm::GameObject& o = scene.create(std::move(name));
    auto& s = o.add<hm::AudioSource>();
    s.clip = art::sound(clip);
    s.loop = loop;
    s.play_on_enable = play_on_enable;
    s.volume = volume;
    return s;
}

void farm_lighting(hm::Scene& scene)
{
    hm::GameObject& sun = scene.create("Directional Light");
    sun.set_euler_angles({50.0f, -30.0f, 0.0f});
    auto& light = sun.add<hm::Light>();
    light.color = hm::Color(1.0f, 0.96f, 0.88f);
    light.intensity = 1.05f;
    light.ambient = hm::Color(0.45f, 0.48f, 0.55f);
    hm::Atmosphere::fog = true;
    hm::Atmosphere::fog_color = hm::Color(0.72f, 0.8f, 0.88f);
    hm::Atmosphere::fog_start = 90.0f;
    hm::Atmosphere::fog_end = 420.0f;
    hm::Atmosphere::sky = true;
}

void ShowWith::on_late_update()
{
    // With no shown_with set, the parts are hidden. The parts themselves are not null-checked, so
    // the list must hold valid objects.
    const bool on = shown_with && shown_with->active_in_hierarchy();
    for (hm::GameObject* p : parts) {
        // Compares each part's own flag, not its state in the hierarchy, since a hidden ancestor
        // would otherwise cause a set_active call on every pass.
        if (p->active_self() != on) {
            p->set_active(on);
        }
    }
}

void ByTouch::on_update()
{
    auto* text = go().get<hm::Text>();
    const std::string& want = hm::input().plays_by_touch() ? touch : keys;
    if (text && text->text != want) {
        text->text = want;
    }
}

void CoverCanvas::on_late_update()
{
    auto* rt = go().get<hm::RectTransform>();
    const auto* parent = go().parent() ? go().parent()->get<hm::RectTransform>() : nullptr;
    const hm::Canvas* canvas = nullptr;
    // Stops at the nearest ancestor that carries a canvas.
    for (const hm::GameObject* o = go().parent(); o && !canvas; o = o->parent()) {
        canvas = o->get<hm::Canvas>();
    }
    if (!rt || !parent || !canvas) {
        return;
    }
    // The parent's anchors are fractions of the canvas (it sits right under it).
    const glm::vec2 size = canvas->size();
    // Offsets undo the parent's inset: on a 1000-wide canvas, parent anchors 0.05 to 0.95 give
    // lo.x = -50 and hi.x = 50. This relies on the object's own anchors spanning its parent.
    const glm::vec2 lo = -parent->anchor_min * size;
    const glm::vec2 hi = (glm::vec2(1.0f) - parent->anchor_max) * size;
    if (rt->offset_min() != lo || rt->offset_max() != hi) {
        rt->set_offset_min(lo);
        rt->set_offset_max(hi);
    }
}

void MarkChosen::on_late_update()
{
    // An index of -1 matches no face, so without a callback all of them get the normal colour.
    const int index = chosen ? chosen() : -1;
    for (size_t i = 0; i < faces.size(); ++i) {
        const hm::Color want = static_cast<int>(i) == index ? marked : normal;
        if (faces[i] && faces[i]->color != want) {
            faces[i]->color = want;
        }
    }
}

void Turntable::on_update()
{
    // Scaling by delta time keeps the speed independent of frame rate: 18 degrees per second over
    // 0.02 s turns 0.36 degrees.
    go().rotate({0.0f, degrees_per_second * hm::time().delta_time(), 0.0f});
}

} // namespace scenes
