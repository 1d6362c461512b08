// The garage panel: line-up, prices, ownership, buying and the moves out.

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "platform/anim/tween.hpp"
#include "platform/core/engine.hpp"
#include "progress/keys.hpp"
#include "support/test_world.hpp"

namespace {

using hm::test::TestWorld;

/// A menu scene opened on the garage, after the first-run defaults.
struct GarageWorld {
    // Declared first, so it exists before the constructor body writes any key, and it is destroyed
    // after the members below, which only point into its scene.
    TestWorld world;
    fixtures::Shared shared;
    Fade* fade = nullptr;
    fixtures::Menu m;

    // "FirstTime" is stored as 1, so the menu does not write its first-run defaults. The three
    // prices those defaults would have stored are therefore set here by hand. A test can change
    // any key between construction and Open().
    GarageWorld()
    {
        fixtures::ResetStatics();
        kFirstTime.set(1);
        kTractorPrice01.set(15000);
        kTractorPrice02.set(25000);
        kTractorPrice03.set(45000);
    }
    // The panel number has to be 2 before the menu scene is built and settled, or the chooser
    // would open another panel. The shared objects go in before the panels that look them up by
    // name.
    void Open()
    {
        EnableRespectivePanel::menuPanelNum = 2;
        shared = fixtures::AddShared(world.scene());
        fade = &fixtures::AddFade(world.scene());
        m = fixtures::AddMenu(world.scene());
        world.settle();
        world.frames(2); // the label reads the price kept from the frame before
    }
    Garrage& g() { return *m.garage; }
    /// The only active tractor's index, or -1.
    int Shown() const
    {
        int shown = -1;
        for (size_t i = 0; i < m.garage->tractors.size(); ++i) {
            if (m.garage->tractors[i]->active_self()) {
                if (shown != -1) {
                    // Two active models give -2, which no test expects, so an overlap fails even
                    // the checks for -1.
                    return -2;
                }
                shown = static_cast<int>(i);
            }
        }
        return shown;
    }
    // Jumps straight to tractor n without the arrows. Two frames are needed: the first works out
    // the new price, the second shows it on the label.
    void ShowTractor(int n)
    {
        g().Select_Sniper(n);
        world.frames(2);
    }
};

TEST(Garrage, FirstRunPricesAndButtons)
{
    struct Case {
        int tractor;
        const char* label;
        bool buy;
    };
    // Tractor 0 has no price key in this set-up and still counts as owned. The other labels are
    // the stored prices as plain digits. The buy flag also stands for the lock picture, and its
    // opposite for the Next button.
    const Case cases[] = {
        {0, "Owned", false},
        {1, "15000", true},
        {2, "25000", true},
        {3, "45000", true},
    };
    GarageWorld w;
    w.Open();
    EXPECT_EQ(w.shared.canvas->render_mode, hm::RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(EnableRespectivePanel::menuPanelNum, 2);
    for (const Case& c : cases) {
        w.ShowTractor(c.tractor);
        EXPECT_EQ(w.Shown(), c.tractor);
        EXPECT_EQ(w.g().price->text, c.label) << c.tractor;
        EXPECT_EQ(w.g().buyBtn->active_self(), c.buy) << c.tractor;
        EXPECT_EQ(w.g().lockPic->active_self(), c.buy) << c.tractor;
        EXPECT_EQ(w.g().nextBtn->active_self(), !c.buy) << c.tractor;
        for (size_t i = 0; i < w.g().specs.size(); ++i) {
            EXPECT_EQ(w.g().specs[i]->active_self(), static_cast<int>(i) == c.tractor);
        }
    }
    // No test step has stored a coin total, and an absent total reads as 0.
    EXPECT_EQ(w.g().TotalEarning->text, "0");
}

TEST(Garrage, LabelReadsTheLastFramesPrice)
{
    GarageWorld w;
    w.Open();
    w.g().RightArrow(); // tractor 1; the kept price is still tractor 0's
    w.world.frame();
    EXPECT_EQ(w.g().price->text, "Owned");
    EXPECT_TRUE(w.g().buyBtn->active_self()) << "the buttons use this frame's price";
    w.world.frame();
    EXPECT_EQ(w.g().price->text, "15000");
}

TEST(Garrage, BuyAtExactlyThePriceAndOneCoinShort)
{
    {
        GarageWorld w;
        // Exactly the price: 25000 - 25000 leaves 0, so the comparison has to accept equality. The
        // second block starts with 24999 and must be refused.
        kTotalScore.set(25000);
        w.Open();
        w.ShowTractor(2);
        w.g().Buy();
        EXPECT_EQ(kTotalScore.get(), 0);
        // Ownership is stored as the tractor's own number, here 2, not as a plain 1.
        EXPECT_EQ(kUnlocked.get(2), 2);
        EXPECT_EQ(w.g().TotalEarning->text, "0") << "the purchase shows at once";
        EXPECT_FALSE(w.g().cashDialog->active_self());
        // One frame is enough after a purchase, while a move to another tractor needs two before
        // the label is right.
        w.world.frame();
        EXPECT_EQ(w.g().price->text, "Owned");
        EXPECT_TRUE(w.g().nextBtn->active_self());
        EXPECT_FALSE(w.g().buyBtn->active_self());
        EXPECT_FALSE(w.g().lockPic->active_self());
    }
    {
        GarageWorld w;
        kTotalScore.set(24999);
        w.Open();
        w.ShowTractor(2);
        w.g().Buy();
        EXPECT_EQ(kTotalScore.get(), 24999) << "no coins change";
        EXPECT_EQ(kUnlocked.get(2), 0);
        EXPECT_TRUE(w.g().cashDialog->active_self());
        EXPECT_EQ(w.Shown(), -1) << "every model hidden under the dialog";
        // More frames run to show that the per-frame update does not bring a model back while the
        // dialog is open. Ok() then restores the tractor that was on show, number 2.
        w.world.frames(2);
        EXPECT_EQ(w.Shown(), -1);
        w.g().Ok();
        EXPECT_FALSE(w.g().cashDialog->active_self());
        EXPECT_EQ(w.Shown(), 2);
    }
}

TEST(Garrage, OwnershipNeedsTheTractorsOwnNumberOrAFreePrice)
{
    struct Case {
        int unlocked2; // stored under "Unlocked2"
        int price2;    // stored under "tractorPrice_02"
        bool owned;
    };
    // The first row shows that a stored 1 does not own tractor 2. The second holds its own number.
    // The third is owned through the zero price alone. In the last row neither another tractor's
    // number nor a price of 1 is enough.
    const Case cases[] = {{1, 25000, false}, {2, 25000, true}, {0, 0, true}, {3, 1, false}};
    for (const Case& c : cases) {
        GarageWorld w;
        kUnlocked.set(2, c.unlocked2);
        kTractorPrice02.set(c.price2);
        w.Open();
        w.ShowTractor(2);
        EXPECT_EQ(w.g().nextBtn->active_self(), c.owned) << c.unlocked2 << " " << c.price2;
        EXPECT_EQ(w.g().price->text == "Owned", c.owned) << c.unlocked2 << " " << c.price2;
    }
}

TEST(Garrage, UnlockAllHiddenOnlyWhenEveryPriceIsZero)
{
    // Two prices stay at 0 and only the third varies, so one remaining price must keep the button
    // visible.
    for (int p3 : {0, 45000}) {
        GarageWorld w;
        kTractorPrice01.set(0);
        kTractorPrice02.set(0);
        kTractorPrice03.set(p3);
        w.Open();
        EXPECT_EQ(w.g().unlockallBtn->active_self(), p3 != 0) << p3;
    }
}

TEST(Garrage, ArrowsWrapAroundTheLineUp)
{
    GarageWorld w;
    w.Open();
    EXPECT_EQ(w.Shown(), 0);
    // The index goes 0 - 1 = -1, which wraps to 3, then 3 + 1 = 4, which wraps to 0. Two more
    // steps right end on 2. That makes four arrow calls and one click for each.
    w.g().LeftArrow();
    EXPECT_EQ(w.Shown(), 3);
    EXPECT_EQ(w.g().count, 3);
    w.g().RightArrow();
    EXPECT_EQ(w.Shown(), 0);
    w.g().RightArrow();
    w.g().RightArrow();
    EXPECT_EQ(w.Shown(), 2);
    EXPECT_EQ(fixtures::Clicks(), 4u);
}

TEST(Garrage, SelectedVehicleIsWrittenOnlyByNext)
{
    GarageWorld w;
    // A leftover choice of 3 makes the reset to 0 visible. Tractor 2 is marked as owned because
    // Next moves on only from an owned tractor.
    kSelectedVehicle.set(3);
    kUnlocked.set(2, 2);
    w.Open();
    EXPECT_EQ(kSelectedVehicle.get(), 0) << "reset once when the garage is created";
    w.g().RightArrow();
    w.g().RightArrow();
    w.world.frames(2);
    EXPECT_EQ(kSelectedVehicle.get(), 0) << "browsing writes nothing";
    w.g().Next();
    // At 0.02 s a frame, 29 frames are 0.58 s, and the next one reaches the 0.6 s at which the
    // panels change. The vehicle key is written at that moment, not at the press.
    w.world.frames(29);
    EXPECT_EQ(kSelectedVehicle.get(), 0);
    w.world.frames(1);
    EXPECT_EQ(kSelectedVehicle.get(), 2);
    EXPECT_EQ(EnableRespectivePanel::menuPanelNum, 3);
    EXPECT_FALSE(w.m.garagePanel->active_self());
    EXPECT_FALSE(w.g().enabled());
    EXPECT_EQ(w.Shown(), -1);
    EXPECT_TRUE(w.m.selectionPanel->active_self());
    EXPECT_TRUE(w.m.selection->enabled());
    EXPECT_EQ(w.shared.canvas->render_mode, hm::RenderMode::ScreenSpaceOverlay);

    // Back to the garage and out with Back: "SelectedVehicle" keeps 2, the garage restarts at 0.
    w.m.selection->Back();
    // Thirty frames complete the fade wait, and one more lets the panel that was just switched on
    // run.
    w.world.frames(31);
    EXPECT_TRUE(w.m.garagePanel->active_self());
    EXPECT_EQ(w.Shown(), 0);
    w.g().Back();
    w.world.frames(31);
    EXPECT_TRUE(w.m.menuPanel->active_self());
    EXPECT_TRUE(w.m.menu->enabled());
    // Coming back to the garage does not repeat the reset made at creation, and Back leaves the
    // key alone, so the choice of 2 is still there.
    EXPECT_EQ(kSelectedVehicle.get(), 2);
}

TEST(Garrage, NextOnATractorToBuyOnlyClicks)
{
    GarageWorld w;
    w.Open();
    w.ShowTractor(1);
    const uint64_t clicks = fixtures::Clicks();
    w.g().Next();
    EXPECT_EQ(fixtures::Clicks(), clicks + 1);
    EXPECT_FALSE(w.fade->FadeImage->active_self());
    // One second is longer than the 0.6 s fade wait, so a move that was only delayed would show up
    // here.
    w.world.seconds(1.0f);
    EXPECT_TRUE(w.m.garagePanel->active_self());
    EXPECT_EQ(kSelectedVehicle.get(), 0);
}

TEST(Garrage, BackKeyReturnsToTheMainMenuAtOnce)
{
    GarageWorld w;
    w.Open();
    w.world.engine().input().tap(hm::Key::Escape);
    // The key takes effect within this single frame, while the Back button waits for the fade.
    w.world.frame();
    EXPECT_FALSE(w.m.garagePanel->active_self());
    EXPECT_FALSE(w.g().enabled());
    EXPECT_EQ(w.Shown(), -1);
    EXPECT_TRUE(w.m.menuPanel->active_self());
    EXPECT_TRUE(w.m.menu->enabled());
    EXPECT_EQ(EnableRespectivePanel::menuPanelNum, 1);
    EXPECT_EQ(w.shared.canvas->render_mode, hm::RenderMode::ScreenSpaceOverlay);
    EXPECT_FALSE(w.fade->FadeImage->active_self());
}

TEST(Garrage, OddLineUpsDoNotCrash)
{
    // A line-up longer than the price list, a short price list, and an empty line-up.
    for (int tractors : {6, 0}) {
        TestWorld world;
        fixtures::ResetStatics();
        kFirstTime.set(1);
        EnableRespectivePanel::menuPanelNum = 2;
        fixtures::AddShared(world.scene());
        auto m = fixtures::AddMenu(world.scene(), tractors);
        // The list is cut to one entry before the scene settles, so the garage starts with it and
        // has to fill it up to four.
        m.garage->prices = {0};
        world.settle();
        world.frames(2);
        // With six tractors the step left wraps from 0 to 5, past the four prices. With none it
        // ends at -1. Buy() is then called on that index and has to cope with both.
        m.garage->LeftArrow();
        m.garage->Buy();
        world.frames(2);
        EXPECT_EQ(m.garage->prices.size(), 4u);
        // The wrap rule on an empty line-up leaves -1, with nothing shown.
        EXPECT_EQ(m.garage->count, tractors - 1);
    }
}

TEST(Garrage, OnDisableTweenRemovesOnlyTheFirstPositionTween)
{
    GarageWorld w;
    // Both tweens exist before the garage opens, and the one created first is the one expected to
    // go.
    hm::GameObject& a = w.world.create("TweenA");
    a.add<hm::TweenPosition>();
    hm::GameObject& b = w.world.create("TweenB");
    b.add<hm::TweenPosition>();
    w.Open();
    w.g().OnDisableTween();
    w.world.frame();
    EXPECT_EQ(a.get<hm::TweenPosition>(), nullptr);
    EXPECT_TRUE(a.active_self()) << "the object stays";
    EXPECT_NE(b.get<hm::TweenPosition>(), nullptr);
}

} // namespace
