#include "scenes/scene_parts.hpp"

#include "art/sounds.hpp"
#include "platform/audio/audio_clip.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/render/light.hpp"
#include "platform/render/mesh_renderer.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/image.hpp"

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
}

hm::GameObject& themed_button(const art::Theme& theme, hm::GameObject& parent, std::string name,
                              std::string label, const hm::ui::Place& place,
                              std::function<void()> on_click, hm::Color background,
                              float label_size)
{
    hm::GameObject& b =
        hm::ui::button(parent, std::move(name), std::move(label), place, std::move(on_click),
                       background, hm::Color::white(), label_size);
    auto* face = b.get<hm::Image>();
    face->corner_radius = theme.button_radius;
    face->shadow = theme.button_shadow;
    auto* button = b.get<hm::Button>();
    // The face rests a little below full brightness, so hovering can light it up.
    button->colors.normal = hm::Color(0.88f, 0.88f, 0.88f, 1.0f);
    button->colors.highlighted = hm::Color::white();
    button->colors.selected = hm::Color::white();
    button->colors.pressed = hm::Color(0.66f, 0.66f, 0.66f, 1.0f);
    button->colors.disabled = hm::Color(0.45f, 0.45f, 0.45f, 0.55f);
    if (auto* t = b.get_in_children<hm::Text>(true)) {
        t->style = hm::FontStyle::Bold;
    }
    // Drawn just outside the face, so it never covers the label.
    face->focus_ring = 5.0f;
    face->focus_color = theme.focus;
    return b;
}

hm::GameObject& themed_dialog(const art::Theme& theme, hm::GameObject& parent, std::string name,
                              std::string title, float width, float height, hm::Color card,
                              hm::ModalLayer layer)
{
    hm::GameObject& d = hm::ui::panel(parent, std::move(name), hm::ui::fill(), theme.backdrop);
    d.add<hm::Modal>(layer);
    hm::GameObject& c =
        hm::ui::panel(d, "Card", hm::ui::center(0, 0, width, height), card.with_alpha(1.0f));
    auto* face = c.get<hm::Image>();
    face->corner_radius = theme.card_radius;
    face->shadow = theme.card_shadow;
    hm::ui::text(c, "Title", std::move(title), theme.type.heading,
                 hm::ui::top(0, -30, width - 60, 90), hm::TextAnchor::MiddleCenter, theme.title)
        .style = hm::FontStyle::Bold;
    return d;
}

hm::Text& add_icon(hm::GameObject& button, hm::Icon icon, float size)
{
    // The label moves right to leave the icon its room.
    if (auto* label = button.get_in_children<hm::Text>(true)) {
        hm::RectTransform& r = hm::ui::place(label->go(), hm::ui::fill());
        r.set_offset_min({size * 1.1f, 0.0f});
        r.set_offset_max({-size * 0.2f, 0.0f});
    }
    return hm::ui::icon(button, "Icon", icon, size, hm::ui::left(size * 0.3f, 0, size, size));
}

void icon_only(hm::GameObject& button, hm::Icon icon, float size)
{
    if (auto* label = button.get_in_children<hm::Text>(true)) {
        label->text = hm::icon_text(icon);
        label->style = hm::FontStyle::Icon;
        label->font_size = size;
        label->wrap = false;
    }
}

} // namespace scenes
