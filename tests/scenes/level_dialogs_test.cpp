// The level scene's dialogs as the builder makes them: which one is on top and takes the
// press, and the question before a restart that would throw work away.

#include <gtest/gtest.h>

#include "frontend/ConfirmDialog.hpp"
#include "missions/UIScript.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/ui_system.hpp"
#include "scenes/scenes.hpp"
#include "support/test_world.hpp"

namespace {

using hm::test::object_at;
using hm::test::TestWorld;

// The member order matters: `ui` is initialised from `world`, so `world` must be declared first.
struct LevelWorld {
    TestWorld world;
    hm::UiSystem& ui;
    UIScript* ctl = nullptr;

    LevelWorld() : ui(world.engine().add_system(std::make_unique<hm::UiSystem>()))
    {
        world.engine().screen().resize(1280, 720);
        std::string error;
        // gtest's ASSERT macros return from the function, which a constructor does not allow, so a
        // failed registration is only recorded here and the load below still runs.
        EXPECT_TRUE(scenes::register_all(world.engine().scenes(), error)) << error;
        world.load_now("GamePlay");
        world.seconds(1.0f);
        // Read only after the scene is loaded and has run for a second; each test checks it for
        // null before use.
        ctl = UIScript::instance.get();
    }
    /// The button a press at the centre of `path` lands on, by name ("" when none).
    std::string pressed_at(const char* path)
    {
        hm::GameObject* obj = object_at(path);
        if (!obj) {
            // Kept apart from "", so a wrong path does not read as a press that hit no button.
            return "missing";
        }
        const auto c = ui.center_of(*obj);
        hm::Button* b = c ? ui.hit_test(*c) : nullptr;
        // Skips the button's direct parent: Canvas/DiaPause/Card/BtnResume gives
        // "DiaPause/BtnResume". A hit button therefore needs at least two ancestors.
        return b ? b->go().parent()->parent()->name() + "/" + b->go().name() : "";
    }
};

TEST(LevelDialogs, TheBackKeyOnTheFailureDialogOpensAPressablePauseDialogOverIt)
{
    LevelWorld w;
    ASSERT_NE(w.ctl, nullptr);
    w.ctl->FailFunction();
    w.world.seconds(2.0f);
    ASSERT_TRUE(w.ctl->dia_failed->active_self());
    w.world.engine().input().tap(hm::Key::Escape);
    w.world.frames(2);
    ASSERT_TRUE(w.ctl->dia_pause->active_self());
    EXPECT_EQ(w.pressed_at("Canvas/DiaPause/Card/BtnResume"), "DiaPause/BtnResume");
    w.ctl->Btn_Resume();
    // The same kind of press on the dialog beneath, which was never reopened, shows that resuming
    // uncovers it.
    EXPECT_EQ(w.pressed_at("Canvas/DiaFailed/Card/BtnRestart"), "DiaFailed/BtnRestart")
        << "the failure dialog is on top again once the pause dialog goes";
}

TEST(LevelDialogs, RestartAsksOnlyWhenTheFieldHasProgress)
{
    for (const bool progress : {false, true}) {
        // A new world on each pass, so neither the fill nor an open dialog carries over.
        LevelWorld w;
        ASSERT_NE(w.ctl, nullptr);
        auto* confirm = object_at("Canvas/ConfirmDialog")->get<ConfirmDialog>();
        ASSERT_NE(confirm, nullptr);
        if (progress) {
            object_at("Canvas/HUD/ProgressBar/Fill")->get<hm::Image>()->fill_amount = 0.3f;
        }
        w.ctl->Btn_Paused();
        w.world.frame();
        object_at("Canvas/DiaPause/Card/BtnRestart")->get<hm::Button>()->click();
        w.world.frame();
        EXPECT_EQ(confirm->asking(), progress) << progress;
        // Exactly one of the two happens on the click: the question opens, or the loading screen
        // shows at once.
        EXPECT_EQ(w.ctl->loadingScreenBG->active_self(), !progress) << progress;
        if (progress) {
            confirm->No();
            EXPECT_FALSE(w.ctl->loadingScreenBG->active_self());
            EXPECT_TRUE(w.ctl->dia_pause->active_self()) << "NO keeps the game paused";
            // The question has to be asked afresh after NO, since YES answers this second click.
            object_at("Canvas/DiaPause/Card/BtnRestart")->get<hm::Button>()->click();
            confirm->Yes();
            EXPECT_TRUE(w.ctl->loadingScreenBG->active_self());
        }
    }
}

} // namespace
