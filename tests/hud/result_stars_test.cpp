// The stars on the success dialog: earned from the run's time against the par, the best count
// kept across runs of the level and shown with the rule.

#include <gtest/gtest.h>

#include "frontend/StarRow.hpp"
#include "hud/result_stars.hpp"
#include "hud/run_record.hpp"
#include "platform/ui/icons.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui_builder.hpp"
#include "support/test_world.hpp"

namespace {

TEST(ResultStars, EachRunShowsItsOwnStarsAndTheDialogTellsTheBestKept)
{
    hm::test::TestWorld world;
    world.prefs().set_int("lvl_lockstate8", 1); // level 7 not won before
    auto& canvas = hm::ui::canvas(world.scene(), "Canvas");
    hm::GameObject& dialog = hm::ui::panel(canvas, "DiaSuccess");
    hm::GameObject& row_obj = hm::ui::panel(dialog, "EarnedStars");
    auto& row = row_obj.add<StarRow>();
    for (int s = 0; s < 3; ++s) {
        row.icons.push_back(
            &hm::ui::text(row_obj, "Star" + std::to_string(s + 1), "", 40, hm::ui::fill()));
    }
    hm::Text& caption = hm::ui::text(dialog, "StarsText", "", 28, hm::ui::fill());
    auto& record = world.create("Hud").add<hud::RunRecord>(); // no tractor: its clock stands
    auto& stars = world.create("Stars").add<hud::ResultStars>();
    stars.level = 7;
    stars.par_seconds = 120.0f;
    stars.record = &record;
    stars.success_dialog = &dialog;
    stars.row = &row;
    stars.caption = &caption;
    dialog.set_active(false);
    world.frames(3);
    EXPECT_EQ(stars.earned(), 0) << "nothing is decided before the dialog opens";
    EXPECT_EQ(world.prefs().get_int("game.level_stars7", -1), -1);

    const struct {
        float seconds;
        int earned, best;
        const char* caption;
    } runs[] = {
        {200.0f, 1, 1, "Par 2:00 for three stars, 3:00 for two   Best: 1 star"},
        {150.0f, 2, 2, "Par 2:00 for three stars, 3:00 for two   Best: 2 stars"},
        {400.0f, 1, 2, "Par 2:00 for three stars, 3:00 for two   Best: 2 stars"},
    };
    for (const auto& run : runs) {
        record.seconds = run.seconds;
        dialog.set_active(true);
        world.frame();
        EXPECT_EQ(stars.earned(), run.earned) << run.seconds;
        EXPECT_EQ(row.shown(), run.earned) << run.seconds;
        EXPECT_EQ(row.icons[0]->text, hm::icon_text(hm::Icon::Star));
        EXPECT_EQ(row.icons[2]->text,
                  hm::icon_text(run.earned == 3 ? hm::Icon::Star : hm::Icon::StarOutline));
        EXPECT_EQ(caption.text, run.caption);
        EXPECT_EQ(world.prefs().get_int("game.level_stars7", -1), run.best) << run.seconds;
        // The dialog staying open decides nothing again, however long the player waits.
        record.seconds = 10.0f;
        world.frames(5);
        EXPECT_EQ(stars.earned(), run.earned);
        dialog.set_active(false);
        world.frame();
    }
}

} // namespace
