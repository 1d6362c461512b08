// The kit's splash: makes the two kit objects that live for the whole run (the coin ledger and
// the sound manager), sets up the timed-rewards service, shows its picture and moves on.

#include <cmath>

#include "art/sounds.hpp"
#include "audio/SoundManager.hpp"
#include "frontend/ConsentScreen.hpp"
#include "kit/Splash.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/texture.hpp"
#include "progress/StoreScriptHandler.hpp"
#include "scenes/consent_parts.hpp"
#include "scenes/kit_builders.hpp"
#include "scenes/kit_parts.hpp"
#include "scenes/scene_parts.hpp"
#include "scenes/themed_ui.hpp"

namespace scenes::kit {

namespace {

/// Rolling fields under a low sun.
std::shared_ptr<hm::Texture> splash_picture()
{
    auto picture = hm::Texture::make(256, 144, [](int x, int y) {
        const float fx = static_cast<float>(x) / 256.0f;
        const float fy = static_cast<float>(y) / 144.0f;
        const float hill = 0.55f + 0.06f * std::sin(fx * 9.0f) + 0.03f * std::sin(fx * 23.0f);
        if (fy < hill) {
            const float glow =
                std::exp(-((fx - 0.7f) * (fx - 0.7f) + (fy - 0.45f) * (fy - 0.45f)) * 30.0f);
            return hm::Color(0.45f + 0.5f * glow, 0.65f + 0.3f * glow, 0.9f - 0.2f * glow, 1.0f);
        }
        const bool row = static_cast<int>((fy - hill) * 90.0f + fx * 6.0f) % 2 == 0;
        return row ? hm::Color(0.36f, 0.55f, 0.2f, 1.0f) : hm::Color(0.5f, 0.62f, 0.24f, 1.0f);
    });
    picture->name = "kit-splash";
    return picture;
}

hm::AudioSource& source(hm::Scene& scene, hm::GameObject& parent, const char* name)
{
    auto& s = scene.create(name, &parent).add<hm::AudioSource>();
    s.play_on_enable = false;
    return s;
}

} // namespace

void build_splash(hm::Scene& scene)
{
    const KitData& tables = data();
    hm::TimedRewards::instance().configure(tables.timed, tables.daily);

    // The ledger and the sound manager mark themselves to survive; copies made by a later
    // visit of this scene remove themselves at once.
    auto& ledger = scene.create("StoreScript").add<StoreScriptHandler>();
    for (const LevelDef& level : tables.levels) {
        ledger.rewardPerLevels.push_back(level.reward);
    }
    for (const PlayerDef& player : tables.players) {
        ledger.costOfProduct.push_back(player.price);
    }

    hm::GameObject& sound_obj = scene.create("SoundManager");
    auto& sound = sound_obj.add<SoundManager>();
    sound.mainMenuSound = art::sound("menu_music");
    sound.gamePlaySound = art::sound("level_music");
    sound.buttonClick = art::sound("click");
    sound.levelFailed = art::sound("failure");
    sound.levelComplete = art::sound("won");
    sound.musicSource = &source(scene, sound_obj, "Music");
    sound.sfxSource = &source(scene, sound_obj, "Sfx");
    sound.levelFail_CompleteSource = &source(scene, sound_obj, "Jingles");

    auto& camera = scene.create("Camera").add<hm::Camera>();
    camera.background = kSky;
    const art::Theme& theme = art::kKitTheme;
    hm::GameObject& canvas = screen_canvas(scene, "Canvas");
    // A first start at the kit asks for consent here, as the boot scene does: the splash (and
    // its move on to the menu) waits for the answer.
    auto& consent = scene.create("Consent").add<ConsentScreen>();
    hm::GameObject& screen = hm::ui::panel(canvas, "SplashScreen", hm::ui::fill());
    screen.set_active(false);
    // Its greeting plays each time it shows (at once, or once consent is given).
    auto& greeting = screen.add<hm::AudioSource>();
    greeting.clip = art::sound("chime");
    greeting.volume = 0.7f;
    auto& image = hm::ui::image(screen, "SplashImage", hm::ui::fill(), hm::Color::white());
    label(theme, screen, "Title", "HARROWMERE", Type::Display, hm::ui::center(0, 180, 1600, 200),
          hm::TextAnchor::MiddleCenter, hm::Color::white())
        .style = hm::FontStyle::Bold;
    label(theme, screen, "Subtitle", "LEVEL KIT", Type::Heading, hm::ui::center(0, 60, 1200, 100),
          hm::TextAnchor::MiddleCenter, theme.accent);
    auto& splash = scene.create("Splash", &screen).add<Splash>();
    splash.SplashImage = &image;
    splash.splashSprite = splash_picture();
    consent_screen(theme, canvas, consent, theme.card, theme.title);
    consent.splashScreen = &screen;
}

} // namespace scenes::kit
