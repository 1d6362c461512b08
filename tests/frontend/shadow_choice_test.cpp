#include "frontend/shadow_choice.hpp"

#include <gtest/gtest.h>

namespace {

using frontend::ShadowChoice;
using hm::ShadowQuality;

/// Frames at a steady rate for a while, returning the quality after them.
ShadowQuality run(ShadowChoice& c, int setting, double fps, double seconds, bool phone)
{
    ShadowQuality q = c.quality();
    for (double t = 0.0; t < seconds; t += 1.0 / fps) {
        q = c.update(setting, 1.0 / fps, phone);
    }
    return q;
}

TEST(ShadowChoice, ASettingFixesTheQualityWhateverTheFrameRate)
{
    const struct {
        int setting;
        ShadowQuality want;
    } cases[] = {{ShadowChoice::Off, ShadowQuality::Off},
                 {ShadowChoice::Low, ShadowQuality::Low},
                 {ShadowChoice::High, ShadowQuality::High}};
    for (const auto& c : cases) {
        ShadowChoice choice;
        EXPECT_EQ(run(choice, c.setting, 12.0, 10.0, true), c.want) << c.setting;
    }
}

TEST(ShadowChoice, AutomaticStartsByTheDeviceAndStepsDownWhileFramesAreSlow)
{
    ShadowChoice desktop;
    EXPECT_EQ(run(desktop, ShadowChoice::Automatic, 60.0, 10.0, false), ShadowQuality::High);
    ShadowChoice phone;
    EXPECT_EQ(run(phone, ShadowChoice::Automatic, 60.0, 10.0, true), ShadowQuality::Low);

    // 30 frames a second: down a step each judged stretch, to off, and no further.
    ShadowChoice slow;
    slow.update(ShadowChoice::Automatic, 0.0, false);
    EXPECT_EQ(run(slow, ShadowChoice::Automatic, 30.0, 2.1, false), ShadowQuality::Low);
    EXPECT_EQ(run(slow, ShadowChoice::Automatic, 30.0, 2.1, false), ShadowQuality::Off);
    EXPECT_EQ(run(slow, ShadowChoice::Automatic, 30.0, 5.0, false), ShadowQuality::Off);
    // Fast again, it stays off (no stutter from trying again); going back to automatic from
    // another setting chooses from the top.
    EXPECT_EQ(run(slow, ShadowChoice::Automatic, 60.0, 10.0, false), ShadowQuality::Off);
    run(slow, ShadowChoice::Off, 60.0, 0.1, false);
    EXPECT_EQ(run(slow, ShadowChoice::Automatic, 60.0, 3.0, false), ShadowQuality::High);
}

TEST(ShadowChoice, APauseIsNotASlowFrame)
{
    ShadowChoice c;
    run(c, ShadowChoice::Automatic, 60.0, 1.0, false);
    for (int i = 0; i < 5; ++i) {
        c.update(ShadowChoice::Automatic, 3.0, false); // a load, the window hidden
    }
    EXPECT_EQ(run(c, ShadowChoice::Automatic, 60.0, 3.0, false), ShadowQuality::High);
}

TEST(ShadowChoice, TheButtonGoesRoundEveryChoiceAndNamesIt)
{
    int s = ShadowChoice::Automatic;
    const char* seen[5];
    for (const char*& label : seen) {
        label = ShadowChoice::label(s);
        s = ShadowChoice::next(s);
    }
    EXPECT_STREQ(seen[0], "SHADOWS: AUTO");
    EXPECT_STREQ(seen[1], "SHADOWS: HIGH");
    EXPECT_STREQ(seen[2], "SHADOWS: LOW");
    EXPECT_STREQ(seen[3], "SHADOWS: OFF");
    EXPECT_STREQ(seen[4], "SHADOWS: AUTO");
    EXPECT_STREQ(ShadowChoice::label(42), "SHADOWS: AUTO") << "an unknown value is automatic";
    EXPECT_EQ(ShadowChoice::next(42), ShadowChoice::High);
}

} // namespace
