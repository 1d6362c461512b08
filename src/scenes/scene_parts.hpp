#pragma once
// Small pieces every scene builder uses: props with a mesh, sound objects, lights and the
// turntable that shows a tractor off. The
// screens' labels, buttons and dialogs come from scenes/themed_ui.hpp.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "art/palette.hpp"
#include "platform/core/color.hpp"
#include "platform/core/component.hpp"
#include "platform/core/scene.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"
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

/// Spins its object slowly about the vertical axis, in scaled time so a paused game holds it:
/// the stand under the tractors in the garage and in the kit's store.
class Turntable : public hm::Component {
  public:
    float degrees_per_second = 18.0f;

  protected:
    void on_update() override;
};

/// Keeps its parts shown exactly while another object is shown: the garage's platform with its
/// panel, a kit level's padlock with the button's lock mark.
class ShowWith : public hm::Component {
  public:
    hm::GameObject* shown_with = nullptr;
    std::vector<hm::GameObject*> parts;

  protected:
    void on_start() override { on_late_update(); }
    void on_late_update() override;
};

/// Stretches its UI object over the whole canvas although its parent keeps to the safe area:
/// a panel's shade covers the strips beside a phone's cut-outs too.
class CoverCanvas : public hm::Component {
  protected:
    void on_late_update() override;
};

/// Paints the face of the button whose index `chosen` gives in the accent colour and the
/// others in their own: the garage's tractor numbers show which tractor is on show.
class MarkChosen : public hm::Component {
  public:
    std::function<int()> chosen;
    std::vector<hm::Image*> faces;
    hm::Color normal = art::palette::kGrey;
    hm::Color marked = art::palette::kGold;

  protected:
    void on_late_update() override;
};

/// Tells a player what they play with: its label shows `keys` to one at a keyboard and `touch`
/// to one who plays by touch (a phone's browser, or a finger seen in this run), and changes
/// as soon as the first finger touches.
class ByTouch : public hm::Component {
  public:
    std::string keys;
    std::string touch;

  protected:
    void on_enable() override { on_update(); }
    void on_update() override;
};

/// The game's colours.
namespace palette = art::palette;

} // namespace scenes
