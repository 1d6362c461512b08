// Which step of the job the HUD marks as current.

#include <gtest/gtest.h>

#include "hud/step_list.hpp"

namespace {

TEST(StepList, TheCurrentStepFollowsTheJob)
{
    struct Field {
        bool at_implement, attached, lowered, done;
        int step;
    };
    const Field fields[] = {
        {false, false, false, false, 0},
        {true, false, false, false, 1},
        {true, true, false, false, 2},
        {false, true, false, false, 2},
        {false, true, true, false, 3},
        {false, true, true, true, 4},
        // Lowered but detached again: back to the implement.
        {false, false, true, false, 0},
    };
    for (const Field& c : fields) {
        EXPECT_EQ(hud::field_step(c.at_implement, c.attached, c.lowered, c.done), c.step)
            << c.at_implement << c.attached << c.lowered << c.done;
    }
    EXPECT_EQ(hud::bale_step(false, 0, false), 0);
    EXPECT_EQ(hud::bale_step(true, 0, false), 1);
    EXPECT_EQ(hud::bale_step(false, 2, false), 1); // a bale loaded before the field's edge
    EXPECT_EQ(hud::bale_step(true, 6, true), 2);
}

} // namespace
