// Every field level driven by the autopilot on the planned route, against the field's par: the
// par is a route the game's own tractor really drives (the first tractor, as a new player
// has), and the autopilot keeps within 1.15 of it. A whole-campaign run: labelled "long".

#include <cstdio>

#include <gtest/gtest.h>

#include "app/game.hpp"
#include "app/options.hpp"
#include "autopilot/autopilot.hpp"
#include "hud/run_record.hpp"
#include "missions/Manager.hpp"
#include "progress/campaign.hpp"
#include "support/temp_dir.hpp"

namespace {

TEST(EveryField, TheAutopilotDrivesEachWithinItsParAndScoresIt)
{
    int fields = 0;
    for (int n = 0; n < campaign::kLevels; ++n) {
        if (campaign::is_bale_level(n)) {
            continue;
        }
        ++fields;
        hm::test::TempDir dir("every-field");
        app::Options o;
        o.headless = true;
        o.data_dir = dir.path();
        o.scene = "GamePlay";
        o.level = n + 1;
        app::Game game(o);
        game.frame();
        game.autopilot().set_enabled(true);
        for (int f = 0; f < 40000 && !game.autopilot().level_over(); ++f) {
            game.frame();
        }
        ASSERT_TRUE(game.autopilot().level_over()) << "level " << n + 1 << " not finished";
        const Manager* field = Manager::instance.get();
        ASSERT_TRUE(field && field->areaCompleted) << "level " << n + 1;
        const auto& route = hm::GameObject::find("HUD")->get<hud::RunRecord>()->route;
        const float ratio = route.driven_m() / route.par_m();
        // Never far below par either: par is the best route, a few metres cut off the turns'
        // corners and the 99 % rule's last patches aside.
        EXPECT_GE(ratio, 0.95f) << "level " << n + 1 << ": " << route.driven_m() << " m";
        EXPECT_LE(ratio, 1.15f) << "level " << n + 1 << ": " << route.driven_m() << " m";
        // The planned passes, and at most one short run back for a patch a turn's end missed.
        EXPECT_GE(route.passes(), route.best_passes()) << "level " << n + 1;
        EXPECT_LE(route.passes(), route.best_passes() + 1) << "level " << n + 1;
        EXPECT_GE(route.percent(), 87) << "level " << n + 1;
    }
    EXPECT_EQ(fields, 20);
}

} // namespace
