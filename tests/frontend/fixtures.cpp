/*
 * Builds the objects the front-end tests run against: the shared canvas and sounds, the fade
 * overlay, the boot screens and the three menu panels. The builders create named objects in the
 * scene they are given, set the fields that connect their components, and hand back plain pointers
 * or references, which own nothing. ResetStatics comes first in a test, because the chosen panel,
 * the current level and the listener volume are not part of a scene. AddShared belongs beside
 * AddMenu, since the screens look up its objects by name.
 */
#include "fixtures.hpp"

#include "support/test_clips.hpp"

#include "platform/audio/audio_clip.hpp"
#include "platform/audio/audio_listener.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/game_object.hpp"
#include "progress/General.hpp"
#include "rewards/AdsScript.hpp"

namespace fixtures {

// Panel number 0 opens the main menu, so a test that wants another panel sets menuPanelNum after
// this call and before the menu starts. The volume goes back to 1 because a menu with no saved
// sound level leaves the listener at 0 for whatever runs next.
void ResetStatics()
{
    EnableRespectivePanel::menuPanelNum = 0;
    General::CurrentLevel = 0;
    hm::AudioListener::set_volume(1.0f);
}

Shared AddShared(hm::Scene& scene)
{
    // Registration has to come before the two hm::clips::get lookups below.
    hm::test::register_test_clips();
    Shared s;
    s.canvas = &scene.create("Canvas").add<hm::Canvas>();
    auto& click = scene.create("ClickSound").add<hm::AudioSource>();
    click.clip = hm::clips::get("click");
    // The click does not play on its own, so play_count starts at 0 and a test can read it as the
    // number of clicks its own calls caused.
    click.play_on_enable = false;
    s.click = &click;
    auto& music = scene.create("AudioSource").add<hm::AudioSource>();
    music.clip = hm::clips::get("menu_music");
    music.loop = true;
    s.music = &music;
    scene.create("Ads").add<AdsScript>();
    return s;
}

Fade& AddFade(hm::Scene& scene)
{
    hm::GameObject& root = scene.create("Fade");
    auto& animator = root.add<hm::Animator>();
    animator.add_clip("FadeIn", hm::AnimClip::fade(0.0f, 1.0f, 0.6f));
    animator.add_clip("FadeOut", hm::AnimClip::fade(1.0f, 0.0f, 0.6f));
    animator.add_clip("Fade", hm::AnimClip::fade(0.0f, 1.0f, 1.0f));
    auto& fade = root.add<Fade>();
    hm::GameObject& image = scene.create("FadeImage", &root);
    image.add<hm::Image>();
    // Tests read this object's active flag to tell whether a fade has begun, so it has to start
    // hidden.
    image.set_active(false);
    fade.FadeImage = &image;
    return fade;
}

Boot AddBoot(hm::Scene& scene)
{
    Boot b;
    hm::GameObject& boot = scene.create("Boot");
    b.consentScreen = &scene.create("ConsentScreen", &boot);
    b.splashScreen = &scene.create("SplashScreen", &boot);
    // Off from the start, so that consent is the only boot screen showing until it is accepted.
    b.splashScreen->set_active(false);
    b.splash = &b.splashScreen->add<SplashScreen>();
    b.bar = &scene.create("Bar", b.splashScreen).add<hm::Slider>();
    b.splash->fillImage = b.bar;
    hm::GameObject& logo = scene.create("Logo", b.splashScreen);
    b.logo = &logo.add<hm::Animator>();
    b.logo->add_clip("Transition", hm::AnimClip::scale_to({0, 0, 0}, {1, 1, 1}, 0.5f));
    b.splash->logo = &logo;
    b.consent = &boot.add<ConsentScreen>();
    b.consent->consentScreen = b.consentScreen;
    b.consent->splashScreen = b.splashScreen;
    return b;
}

hm::GameObject& AddLevelButton(hm::Scene& scene, hm::GameObject* parent, int level)
{
    hm::GameObject& b = scene.create("Level" + std::to_string(level), parent);
    // Starting disabled means that an enabled button in a test was opened by the menu's own code,
    // from the saved lock state.
    b.add<hm::Button>().set_enabled(false);
    // Creation order gives the child indexes 0, 1 and 2, so a new child belongs after the lock.
    scene.create("Highlight", &b).set_active(false);
    scene.create("Number", &b);
    scene.create("Lock", &b);
    return b;
}

Menu AddMenu(hm::Scene& scene, int tractors)
{
    Menu m;
    hm::GameObject& panels = scene.create("Panels");
    // Main menu.
    m.menuPanel = &scene.create("MainMenu", &panels);
    m.menu = &m.menuPanel->add<Main_Menu>();
    m.menu->quitPanel = &scene.create("Quit", m.menuPanel);
    m.menu->quitPanel->set_active(false);
    m.menu->settingsPanel = &scene.create("Settings", m.menuPanel);
    m.menu->settingsPanel->set_active(false);
    m.menu->unlockallBtn = &scene.create("UnlockAll", m.menuPanel);
    m.menu->TotalEarning = &scene.create("Coins", m.menuPanel).add<hm::Text>();
    hm::GameObject& logo = scene.create("Logo", m.menuPanel);
    m.logo = &logo.add<hm::Animator>();
    m.logo->add_clip("Transition", hm::AnimClip::scale_to({0, 0, 0}, {1, 1, 1}, 0.5f));
    m.menu->logo = &logo;
    auto& sound = scene.create("SoundBar", m.menu->settingsPanel).add<hm::Image>();
    sound.type = hm::ImageType::Filled;
    m.menu->soundB = &sound;
    auto& musicBar = scene.create("MusicBar", m.menu->settingsPanel).add<hm::Image>();
    musicBar.type = hm::ImageType::Filled;
    m.menu->musicB = &musicBar;

    // Garage.
    m.garagePanel = &scene.create("Garage", &panels);
    m.garage = &m.garagePanel->add<Garrage>();
    // Model i and spec i are pushed together, so both lists keep the same length and index. With 0
    // tractors both stay empty, a case one garage test uses.
    for (int i = 0; i < tractors; ++i) {
        m.garage->tractors.push_back(&scene.create("Tractor" + std::to_string(i), m.garagePanel));
        m.garage->specs.push_back(&scene.create("Spec" + std::to_string(i), m.garagePanel));
    }
    m.garage->nextBtn = &scene.create("Next", m.garagePanel);
    m.garage->buyBtn = &scene.create("Buy", m.garagePanel);
    m.garage->unlockallBtn = &scene.create("UnlockAll", m.garagePanel);
    m.garage->lockPic = &scene.create("LockPic", m.garagePanel);
    m.garage->price = &scene.create("Price", m.garagePanel).add<hm::Text>();
    m.garage->TotalEarning = &scene.create("Coins", m.garagePanel).add<hm::Text>();
    m.garage->cashDialog = &scene.create("Cash", m.garagePanel);
    m.garage->cashDialog->set_active(false);

    // Mission selection.
    m.selectionPanel = &scene.create("MissionSelection", &panels);
    m.selection = &m.selectionPanel->add<MissionSelection>();
    m.selection->loadingUI = &scene.create("Loading", m.selectionPanel);
    m.selection->loadingUI->set_active(false);
    m.selection->loadingBar = &scene.create("LoadingBar", m.selection->loadingUI).add<hm::Slider>();
    m.selection->unlockallBtn = &scene.create("UnlockAll", m.selectionPanel);
    m.selection->TotalEarning = &scene.create("Coins", m.selectionPanel).add<hm::Text>();
    m.selection->rewardedDialogue = &scene.create("Dialog", m.selectionPanel);
    m.selection->rewardedDialogueText =
        &scene.create("Text", m.selection->rewardedDialogue).add<hm::Text>("message");
    m.modes = &scene.create("Modes", m.selectionPanel).add<ModeLockUnlock>();
    hm::GameObject& list = scene.create("LevelList", m.selectionPanel);
    m.scroll = &list.add<LevelsScrollbar>();
    m.scroll->sb = &scene.create("Scrollbar", &list).add<hm::Scrollbar>();
    for (int mode = 0; mode < 5; ++mode) {
        // Mode i gets a button under Modes and a panel under LevelList, and the same index reaches
        // both through Modes and panels.
        hm::GameObject& button = scene.create("Mode" + std::to_string(mode), &m.modes->go());
        button.add<hm::Button>();
        scene.create("Label", &button);
        scene.create("Lock", &button);
        m.modes->Modes.push_back(&button);
        m.modeButtons.push_back(&button);
        hm::GameObject& panel = scene.create("ModePanel" + std::to_string(mode), &list);
        panel.set_active(false);
        m.selection->panels.push_back(&panel);
        // Levels are numbered straight through the modes: mode 2 holds 10 to 14. Since they are
        // added in that order, Buttons[n] is level n, up to 24.
        for (int level = mode * 5; level < mode * 5 + 5; ++level) {
            m.selection->Buttons.push_back(&AddLevelButton(scene, &panel, level));
        }
    }

    // Going forward, the path is main menu, garage, mission selection. Both SelectionPanel fields
    // point at the garage: for the menu it is the next panel, for mission selection the one Back
    // returns to.
    m.menu->SelectionPanel = m.garagePanel;
    m.garage->MainMenuPanel = m.menuPanel;
    m.garage->MissionSelectionPanel = m.selectionPanel;
    m.selection->SelectionPanel = m.garagePanel;

    // All three panels start inactive: the chooser opens one, and only then does that panel's
    // component write its own number back.
    m.menuPanel->set_active(false);
    m.garagePanel->set_active(false);
    m.selectionPanel->set_active(false);
    // The chooser sits on the parent, which stays active; on one of the three panels it would be
    // switched off with it.
    m.chooser = &panels.add<EnableRespectivePanel>();
    m.chooser->MenuPanel = m.menuPanel;
    m.chooser->GunSelectionPanel = m.garagePanel;
    m.chooser->MissionSelectionPanel = m.selectionPanel;
    return m;
}

uint64_t Clicks()
{
    hm::GameObject* obj = hm::GameObject::find("ClickSound");
    // A missing object or source gives 0, the same as no clicks at all.
    auto* source = obj ? obj->get<hm::AudioSource>() : nullptr;
    return source ? source->play_count() : 0;
}

} // namespace fixtures
