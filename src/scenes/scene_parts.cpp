#include "scenes/scene_parts.hpp"

#include "frontend/ConfirmDialog.hpp"
#include "frontend/Notice.hpp"
#include "platform/audio/audio_clip.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/render/light.hpp"
#include "platform/render/mesh_renderer.hpp"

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
    s.clip = hm::clips::get(clip);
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
}

hm::GameObject& game_button(hm::GameObject& parent, std::string name, std::string label,
                            const hm::ui::Place& place, std::function<void()> on_click,
                            hm::Color background, float label_size)
{
    hm::GameObject& b =
        hm::ui::button(parent, std::move(name), std::move(label), place, std::move(on_click),
                       background, hm::Color::white(), label_size);
    if (auto* t = b.get_in_children<hm::Text>(true)) {
        t->style = hm::FontStyle::Bold;
    }
    return b;
}

hm::GameObject& dialog(hm::GameObject& parent, std::string name, std::string title, float width,
                       float height, hm::Color card, hm::ModalLayer layer)
{
    hm::GameObject& d =
        hm::ui::panel(parent, std::move(name), hm::ui::fill(), hm::Color(0.0f, 0.0f, 0.0f, 0.55f));
    d.add<hm::Modal>(layer);
    hm::GameObject& c = hm::ui::panel(d, "Card", hm::ui::center(0, 0, width, height), card);
    hm::ui::text(c, "Title", std::move(title), 64, hm::ui::top(0, -30, width - 40, 90),
                 hm::TextAnchor::MiddleCenter, palette::kGold)
        .style = hm::FontStyle::Bold;
    return d;
}

ConfirmDialog& confirm_dialog(hm::GameObject& canvas)
{
    hm::GameObject& d =
        dialog(canvas, "ConfirmDialog", "", 1100, 500, palette::kPanel, hm::ModalLayer::Quit);
    auto& confirm = d.add<ConfirmDialog>();
    d.get<hm::Modal>()->on_back = [&confirm] { confirm.No(); };
    hm::GameObject& card = *d.child(0);
    confirm.title = card.child(0)->get<hm::Text>();
    confirm.message = &hm::ui::text(card, "Text", "", 40, hm::ui::center(0, 20, 1000, 120));
    confirm.yesBtn = &game_button(
        card, "BtnYes", "YES", hm::ui::bottom(-200, 50, 300, 110), [&confirm] { confirm.Yes(); },
        palette::kOrange);
    confirm.noBtn = &game_button(card, "BtnNo", "NO", hm::ui::bottom(200, 50, 300, 110),
                                 [&confirm] { confirm.No(); });
    d.set_active(false);
    return confirm;
}

Notice& notice(hm::GameObject& canvas)
{
    hm::GameObject& n =
        hm::ui::panel(canvas, "Notice", hm::ui::bottom(0, 180, 760, 90), palette::kPanel);
    n.get<hm::Image>()->raycast_target = false;
    n.add<hm::Modal>(hm::ModalLayer::Quit);
    auto& note = n.add<Notice>();
    note.label = &hm::ui::text(n, "Text", "", 40, hm::ui::fill(), hm::TextAnchor::MiddleCenter);
    n.set_active(false);
    return note;
}

} // namespace scenes
