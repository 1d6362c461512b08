// The sound controls as the builders make them: the campaign's sound and music lines show a
// sound on or off pictogram by their level, and the kit's switch swaps its two pictograms.

#include <utility>

#include <gtest/gtest.h>

#include "frontend/EnableRespectivePanel.hpp"
#include "frontend/Main_Menu.hpp"
#include "frontend/SoundIcon.hpp"
#include "kit/MainMenu_Manager.hpp"
#include "platform/render/texture.hpp"
#include "platform/ui/icons.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui_system.hpp"
#include "scenes/scenes.hpp"
#include "support/test_world.hpp"

namespace {

using hm::test::object_at;
using hm::test::TestWorld;

// Drives the sound controls of three built scenes and checks which pictogram each one shows. Game
// builds a fresh world with the UI system and the scenes registered, loads the named scene and
// runs two frames. The tests then set a bar's level or call a menu's methods. Where the pictogram
// follows a bar, a frame has to run before the icon's text is read; the kit's switch is checked
// right after the call.
struct Game {
    TestWorld world;
    explicit Game(const char* scene)
    {
        world.engine().add_system(std::make_unique<hm::UiSystem>());
        std::string error;
        EXPECT_TRUE(scenes::register_all(world.engine().scenes(), error)) << error;
        // Static, so a value left by an earlier test in the process would carry over; it is set
        // before the scene loads.
        EnableRespectivePanel::menuPanelNum = 0; // the menu opens on its main panel
        world.load_now(scene);
        world.frames(2);
    }
};

TEST(SoundControls, TheMenuLinesShowSoundOffOnlyOnceTheirLevelIsDownToNothing)
{
    Game game("Menu");
    Main_Menu* menu = object_at("Canvas/MainMenu")->get<Main_Menu>();
    ASSERT_NE(menu, nullptr);
    object_at("Canvas/SettingsPanel")->set_active(true);
    hm::Text* music = object_at("Canvas/SettingsPanel/Card/Music/Icon")->get<hm::Text>();
    hm::Text* sound = object_at("Canvas/SettingsPanel/Card/Sound/Icon")->get<hm::Text>();
    ASSERT_NE(music, nullptr);
    ASSERT_NE(sound, nullptr);
    const std::string on = hm::icon_text(hm::Icon::SoundOn);
    const std::string off = hm::icon_text(hm::Icon::SoundOff);
    // Starts from a full bar so that the count of steps below holds.
    menu->musicB->fill_amount = 1.0f;
    game.world.frames(1);
    EXPECT_EQ(music->text, on);
    // Five steps down leave about 3e-8, which no one hears; four leave a level that is heard.
    for (int step = 1; step <= 5; ++step) {
        menu->DecMusic();
        game.world.frames(1);
        EXPECT_EQ(music->text, step < 5 ? on : off) << "after " << step << " steps down";
    }
    // The bar is still above zero here, so the off pictogram can't depend on the level being
    // exactly 0.
    EXPECT_GT(static_cast<float>(menu->musicB->fill_amount), 0.0f);
    EXPECT_EQ(sound->text, on) << "the other line keeps its own level";
    menu->IncMusic();
    game.world.frames(1);
    EXPECT_EQ(music->text, on);
}

TEST(SoundControls, TheLevelPauseDialogLinesShowTheLevelTheSameWay)
{
    Game game("GamePlay");
    object_at("Canvas/DiaPause")->set_active(true);
    game.world.frames(1);
    hm::Image* bar = object_at("Canvas/DiaPause/Card/Sound/Bar")->get<hm::Image>();
    hm::Text* icon = object_at("Canvas/DiaPause/Card/Sound/Icon")->get<hm::Text>();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(icon, nullptr);
    // Off sits between two audible levels, so the icon has to change both ways: on at 0.6, off at
    // 0, on again at 0.2.
    for (const auto& [level, shown] :
         {std::pair{0.6f, hm::Icon::SoundOn}, std::pair{0.0f, hm::Icon::SoundOff},
          std::pair{0.2f, hm::Icon::SoundOn}}) {
        bar->fill_amount = level;
        game.world.frames(1);
        EXPECT_EQ(icon->text, hm::icon_text(shown)) << "at level " << level;
    }
}

TEST(SoundControls, TheKitSwitchSwapsTheSoundOnAndOffPictograms)
{
    Game game("KitMenu");
    MainMenu_Manager* menu = object_at("Canvas/MainMenu")->get<MainMenu_Manager>();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->soundOn, nullptr);
    ASSERT_NE(menu->SoundOff, nullptr);
    // The checks below only tell which sprite is set; this one makes sure the two pictures differ,
    // so a swap can be seen.
    EXPECT_NE(menu->soundOn->pixels, menu->SoundOff->pixels);
    EXPECT_EQ(menu->soundButton->sprite, menu->soundOn);
    menu->SoundToggle();
    EXPECT_EQ(menu->soundButton->sprite, menu->SoundOff);
    menu->SoundToggle();
    EXPECT_EQ(menu->soundButton->sprite, menu->soundOn);
}

} // namespace
