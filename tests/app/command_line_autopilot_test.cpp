// `--autopilot` from the command line, with no scenario: the autopilot waits for the
// objective, presses its OK once it can be pressed, and wins the level.

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/game.hpp"
#include "app/options.hpp"
#include "support/temp_dir.hpp"

namespace {

TEST(CommandLineAutopilot, WinsTheFirstLevelStartedStraightFromTheLevelScene)
{
    hm::test::TempDir dir("cli-autopilot");
    const char* argv[] = {"harrowmere", "--headless", "--autopilot", "--scene",         "GamePlay",
                          "--frames",   "40000",      "--data-dir",  dir.path().c_str()};
    int exit_code = -1;
    auto options =
        app::parse_options(static_cast<int>(std::size(argv)), const_cast<char**>(argv), exit_code);
    ASSERT_TRUE(options);
    {
        app::Game game(*options);
        ASSERT_TRUE(game.startup_error().empty()) << game.startup_error();
        game.run();
    }
    std::ifstream in(dir.path() / "analytics.jsonl");
    std::stringstream events;
    events << in.rdbuf();
    EXPECT_NE(events.str().find(R"({"event":"lvl_start","params":{"lvl":1}})"), std::string::npos)
        << events.str();
    EXPECT_NE(events.str().find(R"({"event":"lvl_finish","params":{"lvl":1}})"), std::string::npos)
        << events.str();
}

} // namespace
