#pragma once
// Small scenes for the front-end tests, wired the way the real boot and menu scenes are.

#include <string>
#include <vector>

#include "frontend/ConsentScreen.hpp"
#include "frontend/EnableRespectivePanel.hpp"
#include "frontend/Fade.hpp"
#include "frontend/Garrage.hpp"
#include "frontend/LevelsScrollbar.hpp"
#include "frontend/Main_Menu.hpp"
#include "frontend/MissionSelection.hpp"
#include "frontend/ModeLockUnlock.hpp"
#include "frontend/SplashScreen.hpp"
#include "platform/anim/animator.hpp"
#include "platform/audio/audio_source.hpp"
#include "platform/core/scene.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/scrollbar.hpp"
#include "platform/ui/slider.hpp"
#include "platform/ui/text.hpp"

namespace fixtures {

/// Resets the game-wide statics that outlive a test world.
void ResetStatics();

/// The scene objects every front-end screen looks up by name: "Canvas", "ClickSound" and
/// "AudioSource" (the music).
struct Shared {
    hm::Canvas* canvas = nullptr;
    hm::AudioSource* click = nullptr;
    hm::AudioSource* music = nullptr;
};
Shared AddShared(hm::Scene& scene);

/// A root "Fade" object with its Animator and an inactive "FadeImage" child.
Fade& AddFade(hm::Scene& scene);

/// The boot scene: a consent screen and an inactive splash.
struct Boot {
    ConsentScreen* consent = nullptr;
    hm::GameObject* consentScreen = nullptr;
    hm::GameObject* splashScreen = nullptr;
    SplashScreen* splash = nullptr;
    hm::Slider* bar = nullptr;
    hm::Animator* logo = nullptr;
};
Boot AddBoot(hm::Scene& scene);

/// The menu scene's three panels and the panel chooser.
struct Menu {
    EnableRespectivePanel* chooser = nullptr;
    hm::GameObject* menuPanel = nullptr;
    hm::GameObject* garagePanel = nullptr;
    hm::GameObject* selectionPanel = nullptr;
    Main_Menu* menu = nullptr;
    Garrage* garage = nullptr;
    MissionSelection* selection = nullptr;
    ModeLockUnlock* modes = nullptr;
    LevelsScrollbar* scroll = nullptr;
    hm::Animator* logo = nullptr;
    std::vector<hm::GameObject*> modeButtons;
};
/// `tractors` garage tractors; 25 level buttons in five mode panels.
Menu AddMenu(hm::Scene& scene, int tractors = 4);

/// A level button as the scene builds it: Button disabled, highlight (child 0) hidden, a
/// spacer (child 1), lock icon (child 2) shown.
hm::GameObject& AddLevelButton(hm::Scene& scene, hm::GameObject* parent, int level);

/// How many times the click sound has started.
uint64_t Clicks();

} // namespace fixtures
