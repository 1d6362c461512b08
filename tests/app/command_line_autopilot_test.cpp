// `--autopilot` from the command line, with no scenario: the autopilot waits for the
// objective, presses its OK once it can be pressed, and wins the level. The level's events are
// recorded only for a player who has accepted the consent screen.

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/game.hpp"
#include "app/options.hpp"
#include "platform/core/engine.hpp"
#include "platform/prefs/pref_store.hpp"
#include "support/temp_dir.hpp"

namespace {

std::optional<app::Options> options_of(const hm::test::TempDir& dir, const char* frames)
{
    const char* argv[] = {"harrowmere", "--headless", "--autopilot", "--scene",         "GamePlay",
                          "--frames",   frames,       "--data-dir",  dir.path().c_str()};
    int exit_code = -1;
    return app::parse_options(static_cast<int>(std::size(argv)), const_cast<char**>(argv),
                              exit_code);
}

/// Plays level 1 straight from the level scene; returns the analytics file's text. A player who
/// answered the consent screen did so in an earlier run.
std::string play_level_one(const hm::test::TempDir& dir, bool consent_answered)
{
    if (consent_answered) {
        auto options = options_of(dir, "1");
        EXPECT_TRUE(options);
        app::Game game(*options);
        game.engine().prefs().set_int("game.consent.answered", 1);
        game.run();
    }
    auto options = options_of(dir, "40000");
    EXPECT_TRUE(options);
    if (!options) {
        return {};
    }
    {
        app::Game game(*options);
        EXPECT_TRUE(game.startup_error().empty()) << game.startup_error();
        game.run();
    }
    std::ifstream in(dir.path() / "analytics.jsonl");
    std::stringstream events;
    events << in.rdbuf();
    return events.str();
}

TEST(CommandLineAutopilot, WinsTheFirstLevelStartedStraightFromTheLevelScene)
{
    hm::test::TempDir dir("cli-autopilot");
    const std::string events = play_level_one(dir, true);
    EXPECT_NE(events.find(R"({"event":"lvl_start","params":{"lvl":1}})"), std::string::npos)
        << events;
    EXPECT_NE(events.find(R"({"event":"lvl_finish","params":{"lvl":1}})"), std::string::npos)
        << events;
}

TEST(CommandLineAutopilot, AFirstStartStraightIntoALevelRecordsNothing)
{
    // No consent screen was answered on this road, so the won level leaves no trace.
    hm::test::TempDir dir("cli-autopilot-no-consent");
    EXPECT_EQ(play_level_one(dir, false), "");
}

} // namespace
