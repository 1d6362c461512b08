#include "art/sounds.hpp"
#include "frontend/ConsentScreen.hpp"
#include "frontend/Fade.hpp"
#include "frontend/Links.hpp"
#include "frontend/SplashScreen.hpp"
#include "platform/anim/animator.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/render/camera.hpp"
#include "platform/ui/canvas_group.hpp"
#include "platform/ui/narrow_place.hpp"
#include "progress/keys.hpp"
#include "scenes/consent_parts.hpp"
#include "scenes/front_scenes.hpp"
#include "scenes/scene_parts.hpp"
#include "scenes/themed_ui.hpp"

namespace scenes {

namespace {

using hm::Color;
using hm::GameObject;
namespace ui = hm::ui;

/// The overlay that fades every front-end screen change; it outlives the boot scene.
void build_fade(hm::Scene& scene)
{
    GameObject& canvas = scenes::screen_canvas(scene, "FadeCanvas", 1000);
    auto& fade = canvas.add<Fade>();
    GameObject& image =
        ui::panel(canvas, "FadeImage", ui::fill(), Color(0.02f, 0.03f, 0.02f, 1.0f));
    image.add<hm::CanvasGroup>();
    image.set_active(false);
    fade.FadeImage = &image;
    auto& animator = canvas.add<hm::Animator>();
    animator.add_clip("FadeIn", hm::AnimClip::fade(0.0f, 1.0f, 0.6f, "FadeImage"));
    animator.add_clip("FadeOut", [] {
        hm::AnimClip c = hm::AnimClip::fade(1.0f, 0.0f, 0.6f, "FadeImage");
        return c;
    }());
    hm::AnimClip both;
    both.target = "FadeImage";
    both.alpha = {{0.0f, 0.0f}, {0.4f, 1.0f}, {0.6f, 1.0f}, {1.0f, 0.0f}};
    animator.add_clip("Fade", both);
}

} // namespace

void build_boot(hm::Scene& scene)
{
    GameObject& cam = scene.create("Camera");
    cam.add<hm::Camera>().background = Color::rgb8(30, 60, 35);
    sound(scene, "ClickSound", "click");
    build_fade(scene);

    const art::Theme& theme = art::kCampaignTheme;
    GameObject& canvas = screen_canvas(scene, "Canvas");
    GameObject& holder = scene.create("Consent");
    auto& consent = holder.add<ConsentScreen>();

    // The consent screen of the first start.
    consent_screen(theme, canvas, consent, Color(0.1f, 0.18f, 0.1f, 1.0f), palette::kGold);

    // The splash: logo, title and a bar that fills while the menu is made ready.
    GameObject& splash =
        ui::panel(canvas, "SplashScreen", ui::fill(), Color(0.14f, 0.3f, 0.16f, 1.0f));
    splash.set_active(false);
    // Its greeting plays each time it shows (at once, or once consent is given).
    auto& greeting = splash.add<hm::AudioSource>();
    greeting.clip = art::sound("chime");
    greeting.volume = 0.7f;
    auto& splash_ctl = splash.add<SplashScreen>();
    GameObject& logo = ui::panel(splash, "Logo", ui::center(0, 120, 1300, 300));
    logo.add<hm::CanvasGroup>().alpha = 0.0f; // the "Transition" brings it in
    game_name(theme, logo);
    hm::narrow_place(logo, ui::center(0, 120, 1000, 300), 1400.0f);
    label(theme, logo, "Tagline", "a tractor-farming game", Type::Body,
          ui::bottom(0, -60, 900, 60));
    auto& logo_anim = logo.add<hm::Animator>();
    logo_anim.add_clip("Transition",
                       hm::AnimClip::scale_to({0.6f, 0.6f, 1.0f}, {1.0f, 1.0f, 1.0f}, 0.8f));
    logo_anim.add_clip("Transition", hm::AnimClip::fade(0.0f, 1.0f, 0.8f));
    splash_ctl.logo = &logo;
    splash_ctl.fillImage = &ui::slider(splash, "LoadingBar", ui::bottom(0, 140, 1000, 36));
    hm::Text& hint = label(theme, splash, "Hint", "Drive with W A S D or the arrow keys",
                           Type::Body, ui::bottom(0, 60, 1200, 60));
    // A phone has no keys: its player is told of the controls a level shows, as chosen in the
    // pause dialog.
    auto& by_touch = hint.go().add<ByTouch>();
    by_touch.keys = hint.text;
    by_touch.touch = kHudControls.get() == 1
                         ? "Drive with the on-screen pad (GAS, REV, < >) and BRAKE"
                         : "Steer with the slider, drive with the GAS and BRAKE pedals";
    // On a phone upright the longer touch line takes two lines over the bar, clear of the
    // home bar at the bottom.
    hint.wrap = true;
    hm::narrow_place(hint.go(), ui::bottom(0, 200, 940, 120), 1400.0f);

    consent.splashScreen = &splash;
}

} // namespace scenes
