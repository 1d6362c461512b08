// The campaign's road outside a level, headless, through the real components: boot, consent,
// splash, menu, garage, mission selection, a level loaded with the slider, and a leaving
// command that brings the menu back on the panel it chose.

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "platform/core/engine.hpp"
#include "progress/General.hpp"
#include "progress/keys.hpp"
#include "support/test_world.hpp"

namespace {

using hm::test::TestWorld;

template <class T> T* Find(std::string_view name)
{
    hm::GameObject* obj = hm::GameObject::find(name);
    return obj ? obj->get<T>() : nullptr;
}

TEST(FrontEndFlow, BootToLevelAndBackToTheChosenPanel)
{
    TestWorld world;
    fixtures::ResetStatics();
    auto& scenes = world.engine().scenes();
    scenes.add({"Boot", 0, {}, [](hm::Scene& s, const hm::PreparedScene&) {
                    fixtures::AddFade(s);
                    fixtures::AddBoot(s);
                }});
    scenes.add({"Menu", 1, {}, [](hm::Scene& s, const hm::PreparedScene&) {
                    fixtures::AddShared(s);
                    fixtures::AddMenu(s);
                }});
    scenes.add(
        {"GamePlay", 2, {}, [](hm::Scene& s, const hm::PreparedScene&) { s.create("Level"); }});
    world.load_now("Boot");
    Fade* fade = Fade::FadeInstance.get();
    ASSERT_NE(fade, nullptr);

    // Boot: consent, accept, splash, then "Menu".
    auto* consent = Find<ConsentScreen>("Boot");
    ASSERT_NE(consent, nullptr);
    EXPECT_TRUE(consent->consentScreen->active_self());
    world.frame();
    consent->ClickYes();
    world.seconds(7.8f);
    ASSERT_EQ(scenes.active_name(), "Menu");
    EXPECT_EQ(Fade::FadeInstance.get(), fade) << "the overlay lives on";

    // Menu: first run, main menu shown.
    world.frame();
    EXPECT_EQ(kFirstTime.get(), 1);
    EXPECT_EQ(kLevelLockState.get(1), 1);
    auto* menu = Find<Main_Menu>("Panels/MainMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(EnableRespectivePanel::menuPanelNum, 1);

    // Play: garage. Next on the free tractor: mission selection.
    menu->Play();
    world.seconds(0.7f);
    auto* garage = Find<Garrage>("Panels/Garage");
    ASSERT_NE(garage, nullptr);
    EXPECT_EQ(EnableRespectivePanel::menuPanelNum, 2);
    world.frames(2);
    garage->Next();
    world.seconds(0.7f);
    auto* selection = Find<MissionSelection>("Panels/MissionSelection");
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(EnableRespectivePanel::menuPanelNum, 3);
    EXPECT_EQ(kSelectedVehicle.get(), 0);
    world.frame();
    EXPECT_TRUE(selection->Buttons[0]->get<hm::Button>()->enabled());
    EXPECT_FALSE(selection->Buttons[1]->get<hm::Button>()->enabled()) << "locked by the defaults";

    // A level of wheat: the slider loader reaches "GamePlay".
    selection->ModeSelected(0);
    selection->LevelSelected(0);
    for (int i = 0; i < 200 && scenes.active_name() != "GamePlay"; ++i) {
        world.frame();
    }
    ASSERT_EQ(scenes.active_name(), "GamePlay");
    EXPECT_EQ(General::CurrentLevel, 0);

    // The level's "levels" command on a frozen result dialog: panel 3, then "Menu".
    world.time().set_time_scale(0.0f);
    EnableRespectivePanel::menuPanelNum = 3;
    scenes.load("Menu");
    world.frame();
    ASSERT_EQ(scenes.active_name(), "Menu");
    world.frame();
    EXPECT_EQ(world.time().time_scale(), 1.0f);
    EXPECT_FALSE(hm::GameObject::find("Panels/MainMenu"));
    EXPECT_FALSE(hm::GameObject::find("Panels/Garage"));
    EXPECT_TRUE(hm::GameObject::find("Panels/MissionSelection"));
    EXPECT_EQ(EnableRespectivePanel::menuPanelNum, 3);
    EXPECT_EQ(Fade::FadeInstance.get(), fade);
}

} // namespace
