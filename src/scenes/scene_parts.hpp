#pragma once
// Small pieces every scene builder uses: props with a mesh, sound objects and lights. The
// screens' labels, buttons and dialogs come from scenes/themed_ui.hpp.

#include <functional>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "art/palette.hpp"
#include "art/theme.hpp"
#include "platform/core/color.hpp"
#include "platform/core/scene.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"
#include "platform/ui/modal.hpp"
#include "platform/ui/ui_builder.hpp"

namespace hm {
class AudioSource;
class MeshRenderer;
} // namespace hm

namespace scenes {

/// An object with a mesh renderer; static props are batched by the renderer.
hm::GameObject& prop(hm::Scene& scene, std::string name, std::shared_ptr<hm::Mesh> mesh,
                     std::shared_ptr<hm::Material> material, glm::vec3 position,
                     float yaw_deg = 0.0f, hm::GameObject* parent = nullptr, bool is_static = true);

/// An object named `name` with an audio source playing a synthesised clip.
hm::AudioSource& sound(hm::Scene& scene, std::string name, std::string_view clip, bool loop = false,
                       bool play_on_enable = false, float volume = 1.0f);

/// The sun, the sky colour and fog of the farm.
void farm_lighting(hm::Scene& scene);

/// The game's colours.
namespace palette = art::palette;

/// A themed button: a rounded face with a small shadow, a bold label, state colours that show
/// hover, press and a switched-off button, and a focus ring while the keyboard has it.
hm::GameObject& themed_button(const art::Theme& theme, hm::GameObject& parent, std::string name,
                              std::string label, const hm::ui::Place& place,
                              std::function<void()> on_click, hm::Color background,
                              float label_size);

/// A themed dialog: the dimmed backdrop (in its modal layer) with a solid rounded card that
/// casts a soft shadow, and the title in the heading size. Returns the backdrop; child 0 is
/// the card, whose child 0 is the title.
hm::GameObject& themed_dialog(const art::Theme& theme, hm::GameObject& parent, std::string name,
                              std::string title, float width, float height, hm::Color card,
                              hm::ModalLayer layer);

/// Puts a pictogram at the left end of a button's face, `size` units high, before its label.
hm::Text& add_icon(hm::GameObject& button, hm::Icon icon, float size);
/// Turns a button's label into a pictogram (a button that is only its icon).
void icon_only(hm::GameObject& button, hm::Icon icon, float size);

} // namespace scenes
