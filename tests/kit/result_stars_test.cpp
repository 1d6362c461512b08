// The stars of a kit win: from the time left when LEVEL COMPLETE opens, one star only once the
// clock has run out, and the level's best kept.

#include <gtest/gtest.h>

#include "kit/KitResultStars.hpp"
#include "kit/TimerScript.hpp"
#include "kit_rig.hpp"

namespace {

using hm::test::TestWorld;
using kit_test::KitLevelRig;
using kit_test::LevelSpec;

TEST(KitResultStars, TheTimeLeftDecidesAndARunOutClockGivesOneStar)
{
    const struct {
        const char* what;
        float left;
        bool ran_out; ///< the offer showed and extra time was taken
        int earned;
    } cases[] = {
        {"more than half left", 55.0f, false, 3},
        {"a third left", 33.0f, false, 2},
        {"a tenth left", 10.0f, false, 1},
        {"plenty left after extra time", 60.0f, true, 1},
    };
    for (const auto& c : cases) {
        TestWorld world;
        KitLevelRig rig(world, 1, LevelSpec{.loading = 0.1f, .timed = true, .time = 100.0f});
        int shown = -1;
        int best = -1;
        auto& stars = world.create("Stars").add<KitResultStars>();
        stars.handler = rig.gsh;
        stars.complete_dialog = rig.complete;
        stars.offer = rig.offer;
        stars.on_result = [&](int e, int b) {
            shown = e;
            best = b;
        };
        rig.start();
        world.frames(2);
        if (c.ran_out) {
            rig.timer().time = 0.5f;
            world.frames(3);
            ASSERT_TRUE(rig.offer->active_self()) << c.what;
            rig.gsh->VideoRewarded();
        }
        rig.timer().time = c.left;
        world.frame();
        EXPECT_EQ(shown, -1) << c.what << ": nothing before the dialog";
        rig.gsh->levelFail_CompleteStatusEvent(true);
        world.seconds(3.0f);
        ASSERT_TRUE(rig.complete->active_self()) << c.what;
        EXPECT_EQ(shown, c.earned) << c.what;
        EXPECT_EQ(best, c.earned) << c.what;
        EXPECT_EQ(world.prefs().get_int("game.kit_level_stars0", -1), c.earned) << c.what;
    }
}

} // namespace
